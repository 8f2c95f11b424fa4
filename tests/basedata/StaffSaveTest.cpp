// Storing staff members through the save engine: inserts with a typed or a
// generated code, updates of changed columns only, and the rights rows sent
// with the record in the same request.
#include <gtest/gtest.h>

#include "DepartmentFixture.h"
#include "basedata/StaffRightMarks.h"
#include "basedata/StaffSave.h"
#include "core/QueryToMemTable.h"
#include "platform/dataset/MemTable.h"

namespace {

using basedata::StaffSaveRequest;
using basedata::StaffValues;

// These tests call the save functions without any form. Each one fills a StaffSaveRequest, from
// Shown for a new member or from LoadedRow for an existing one, passes it to SaveStaffRecord and
// reads the tables back. The update tests start with shown equal to loaded and change single
// values, since the difference between the two decides what is written. Rights travel as a table
// whose changes StaffRightMarks has staged beforehand.
class StaffSaveTest : public deptest::BaseDataTest {
 protected:
  void SetUp() override {
    BaseDataTest::SetUp();
    // Member 2 has an old time and operator, so a new stamp is visible. The counters make 4 the
    // next staff key and 3 the next rights key.
    Exec(
        {"insert into aa_staff "
         "(staffid,tablecode,name,namecode,phone,birthday,useflag,loginflag,jbr_flag,gly_flag,"
         "updatetime,updateop) values (2,'YG002','张三','ZS','139','1990-05-06',0,1,1,0,'2020-01-01 "
         "08:00:00','旧人')",
         "insert into aa_staff (staffid,tablecode,name,useflag,loginflag,jbr_flag,gly_flag) values "
         "(3,'YG003','李四',0,1,0,0)",
         "insert into xt_authoritydetail (authoritydetailid,staffid,tablecode) values (1,2,'0100502'),"
         "(2,2,'0100302')",
         "update xt_tablekey set maxkey=3 where tablename='aa_staff'",
         "insert or replace into xt_tablekey (tablename,maxkey) values ('xt_authoritydetail',2)"});
  }
  // Values are texts, flags included, as the editor would show them. Columns left out here, such
  // as phone or gly_flag, count as not filled.
  static StaffValues Shown(const QString& name, const QString& code = QString()) {
    StaffValues v;
    v.insert("name", name);
    v.insert("tablecode", code);
    v.insert("loginflag", "1");
    v.insert("jbr_flag", "1");
    return v;
  }
  // The rights table of a staff member as the editor loads it.
  void LoadRights(plat::db::MemTable& rights, int staffId) {
    core::OpenQueryToMemTable(&rights, "xt_authoritydetail", "*", "tablecode asc", "authoritydetailid",
                              "staffid=" + QString::number(staffId));
  }
  // Reads the row afresh, so loaded matches what the database holds at the time of the call.
  StaffValues LoadedRow(int staffId) {
    plat::db::MemTable row;
    core::OpenQueryToMemTable(&row, "aa_staff a", "*", "staffid asc", "staffid",
                              "staffid=" + QString::number(staffId));
    return basedata::LoadedStaffValues(row);
  }
};

TEST_F(StaffSaveTest, InsertWritesOnlyFilledColumnsAndGeneratesTheCode) {
  plat::db::MemTable rights;
  // No member has key 0, so this gives an empty rights table with the right columns, ready for the
  // rows of a member who has no key yet.
  LoadRights(rights, 0);
  basedata::StaffRightMarks marks;
  // The marks were never loaded and start empty, so both count as granted: row 5, column 2 becomes
  // 0100502, and row 3, column 3 becomes 0100303.
  marks.Set(5, 2, true);
  marks.Set(3, 3, true);
  marks.StageRightChanges(rights);
  StaffSaveRequest request;
  request.shown = Shown(QStringLiteral("  王'五"));
  request.operatorName = QStringLiteral("O'Neil");
  int id = 0;
  EXPECT_EQ(basedata::SaveStaffRecord(request, &rights, &id), QString());
  EXPECT_EQ(id, 4);
  // The leading blanks and both quotes are stored as typed. The missing flags are stored as 0, and
  // the start date is the day of the save. The literal times hold only because the test clock
  // stands still.
  EXPECT_EQ(Rows("select staffid,tablecode,name,namecode,phone,birthday,useflag,loginflag,jbr_flag,gly_flag,"
                 "startdate,updatetime,updateop from aa_staff where staffid=4"),
            QStringList({"4,YG004,  王'五,,,,0,1,1,0,2024-03-05,2024-03-05 14:07:31,O'Neil"}));
  // The rights carry key 4, which was assigned during the save and was unknown when they were
  // staged.
  EXPECT_EQ(Rows("select staffid,tablecode from xt_authoritydetail where staffid=4 order by tablecode"),
            QStringList({"4,0100303", "4,0100502"}));
}

TEST_F(StaffSaveTest, CodeChecksOnInsert) {
  struct Case {
    const char* name;
    QString code;
    QString expected;
    QString storedCode;
  };
  // Another row holding an empty code is no duplicate of a code still to be generated.
  Exec({"update aa_staff set tablecode='' where staffid=3"});
  // The generated code is YG003 although the new key is 4: it follows the codes in use, and member
  // 3 has just lost his. The last case shows that duplicates are found regardless of case.
  const Case cases[] = {
      {"empty code box", "", "", "YG003"},
      {"typed free code", "X-1", "", "X-1"},
      {"typed code of another row", "yg002", "员工编号重复！", ""},
  };
  for (const Case& c : cases) {
    StaffSaveRequest request;
    request.shown = Shown(QStringLiteral("新人"), c.code);
    // Starts at -1 so that a refused save can be seen to leave it alone.
    int id = -1;
    EXPECT_EQ(basedata::SaveStaffRecord(request, nullptr, &id), c.expected) << c.name;
    if (c.expected.isEmpty()) {
      EXPECT_EQ(Rows("select tablecode from aa_staff where staffid=" + QString::number(id)),
                QStringList({c.storedCode}))
          << c.name;
      // Removes the row and turns the counter back, so each case starts from the same three
      // members and the same next key.
      Exec({"delete from aa_staff where staffid=" + QString::number(id),
            "update xt_tablekey set maxkey=3 where tablename='aa_staff'"});
    } else {
      EXPECT_EQ(id, -1) << c.name;
      EXPECT_EQ(Rows("select count(*) from aa_staff"), QStringList({"3"})) << c.name;
    }
  }
}

TEST_F(StaffSaveTest, UpdateWritesChangedColumnsAndAlwaysTheStamp) {
  // Nothing changed: only the stamp.
  StaffSaveRequest same;
  // Mode 2 updates the row named by staffId; the requests that leave saveMode alone insert.
  same.saveMode = 2;
  same.staffId = 2;
  same.loaded = LoadedRow(2);
  same.shown = same.loaded;
  // An empty date box reads 0000-00-00, while the loaded value of these two dates is empty. The
  // texts differ, so both columns are written, as null, although nobody touched them.
  same.shown["entrydate"] = "0000-00-00";
  same.shown["leavedate"] = "0000-00-00";
  same.operatorName = QStringLiteral("管理员");
  // Built without being sent, to look at the column list itself. With the code unchanged, the
  // duplicate check becomes staffid<0, a condition that matches none of the members here.
  const QJsonObject request = basedata::BuildStaffSaveRequest(same, nullptr);
  EXPECT_EQ(request.value("m_content").toString(),
            "entrydate=null,leavedate=null,updatetime='2024-03-05 14:07:31',updateop='管理员'");
  EXPECT_EQ(request.value("m_checkfld").toString(), "staffid<0");
  int id = 0;
  EXPECT_EQ(basedata::SaveStaffRecord(same, nullptr, &id), QString());
  EXPECT_EQ(id, 2);
  EXPECT_EQ(Rows("select name,phone,birthday,updatetime,updateop from aa_staff where staffid=2"),
            QStringList({"张三,139,1990-05-06,2024-03-05 14:07:31,管理员"}));

  // A cleared date becomes null, flags and texts change, the code keeps its check.
  StaffSaveRequest changed = same;
  // Loaded again because the first save has already changed the stamp. Mode, key and operator come
  // along from the copied request.
  changed.loaded = LoadedRow(2);
  changed.shown = changed.loaded;
  changed.shown["birthday"] = "0000-00-00";
  changed.shown["phone"] = "";
  changed.shown["gly_flag"] = "1";
  changed.shown["jbr_flag"] = "0";
  changed.shown["remark"] = "a'b";
  EXPECT_EQ(basedata::SaveStaffRecord(changed, nullptr, &id), QString());
  // An emptied text is stored as an empty string, while an emptied date becomes null; ifnull keeps
  // the two apart in the result.
  EXPECT_EQ(
      Rows(
          "select tablecode,ifnull(phone,'-'),ifnull(birthday,'null'),gly_flag,jbr_flag,remark from aa_staff "
          "where staffid=2"),
      QStringList({"YG002,,null,1,0,a'b"}));
}

TEST_F(StaffSaveTest, ChangedCodeIsCheckedAgainstOtherRowsOnly) {
  const struct {
    const char* name;
    QString code;
    QString expected;
  } cases[] = {
      {"another row's code", "YG003", "员工编号重复！"},
      {"own code in another case", "yg002", ""},
      {"free code", "YG009", ""},
  };
  // The cases build on each other: the refused one leaves YG002, the second stores yg002, and the
  // third starts from that. A member's own row must not count as a duplicate, or changing only the
  // case would be refused.
  for (const auto& c : cases) {
    StaffSaveRequest request;
    request.saveMode = 2;
    request.staffId = 2;
    request.loaded = LoadedRow(2);
    request.shown = request.loaded;
    request.shown["tablecode"] = c.code;
    int id = 0;
    EXPECT_EQ(basedata::SaveStaffRecord(request, nullptr, &id), c.expected) << c.name;
  }
  EXPECT_EQ(Rows("select tablecode from aa_staff where staffid in (2,3) order by staffid"),
            QStringList({"YG009", "YG003"}));
}

TEST_F(StaffSaveTest, RevokedRightsAreDeletedAndGrantedOnesInsertedWithTheRecord) {
  plat::db::MemTable rights;
  LoadRights(rights, 2);
  basedata::StaffRightMarks marks;
  marks.Load(rights);
  marks.Set(5, 2, false);  // 0100502 revoked
  marks.Set(10, 5, true);  // 0101005 granted
  marks.StageRightChanges(rights);
  StaffSaveRequest request;
  request.saveMode = 2;
  request.staffId = 2;
  request.loaded = LoadedRow(2);
  // The record itself is unchanged, so the save shows that rights alone are enough to be written.
  request.shown = request.loaded;
  int id = 0;
  EXPECT_EQ(basedata::SaveStaffRecord(request, &rights, &id), QString());
  // Row 1 is gone, row 2 keeps its key because its mark never changed, and the new right takes key
  // 3, one above the counter.
  EXPECT_EQ(Rows("select authoritydetailid,staffid,tablecode from xt_authoritydetail order by 1"),
            QStringList({"2,2,0100302", "3,2,0101005"}));

  // A refused save writes neither the record nor the rights.
  marks.Set(1, 2, true);
  marks.StageRightChanges(rights);
  request.shown["tablecode"] = "YG003";
  // YG003 belongs to member 3. The newly staged 0100102 would make a third row, so the count of 2
  // shows that the refusal held back the rights as well.
  EXPECT_EQ(basedata::SaveStaffRecord(request, &rights, &id), QStringLiteral("员工编号重复！"));
  EXPECT_EQ(Rows("select count(*) from xt_authoritydetail"), QStringList({"2"}));
}

}  // namespace
