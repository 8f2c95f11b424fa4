// The department save: insert with its key, update of the changed columns,
// the duplicate and existence refusals, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include "DepartmentFixture.h"
#include "basedata/DepartmentSave.h"
#include "platform/dataset/MemTable.h"

namespace {

using basedata::DepartmentSaveRequest;
using basedata::DepartmentValues;
using basedata::SaveDepartment;

// Starts each test with departments 12 and 13 and the key counter at 13, so the next insert is due
// key 14.
class DepartmentSaveTest : public deptest::BaseDataTest {
 protected:
  void SetUp() override {
    BaseDataTest::SetUp();
    Exec({QStringLiteral(
              "insert into aa_department (departmentid,name,namecode,controller,billmark,remark,useflag) "
              "values (12,'财务部','CWB','王','CW','',0)"),
          QStringLiteral(
              "insert into aa_department (departmentid,name,namecode,useflag) values (13,'销售部','XSB',0)"),
          QStringLiteral(
              "insert or replace into xt_tablekey (tablename,maxkey) values ('aa_department',13)")});
  }
  // Department 12 as SetUp stores it, with the values in the order of the insert's columns. Tests
  // pass it as the loaded state and change a copy, so the difference between the two is the
  // operator's edit.
  static DepartmentValues Finance() {
    return {QStringLiteral("财务部"), "CWB", QStringLiteral("王"), "CW", "", false};
  }
  // Reads the whole table as one list, so a comparison before and after a save reveals a change in
  // either row or an added one.
  QStringList Departments() {
    return Rows(
        QStringLiteral("select departmentid,name,namecode,controller,billmark,remark,useflag from "
                       "aa_department order by departmentid"));
  }
  QStringList Counter() {
    return Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_department'"));
  }
};

TEST_F(DepartmentSaveTest, InsertTakesTheNextKeyAndReadsTheStoredRowBack) {
  DepartmentSaveRequest request;
  request.saveMode = 1;
  // The apostrophe would end a plain SQL literal early, so the row arrives intact only if the save
  // quotes the name properly.
  request.values = {"O'Hara", "OH", "", "", "", true};
  plat::db::MemTable saved;
  EXPECT_EQ(SaveDepartment(request, &saved), QString());
  EXPECT_EQ(
      Rows("select departmentid,name,namecode,controller,useflag from aa_department where departmentid=14"),
      QStringList({"14,O'Hara,OH,,1"}));
  EXPECT_EQ(Counter(), QStringList({"14"}));
  ASSERT_EQ(saved.RecordCount(), 1);
  EXPECT_EQ(saved.FieldByName("departmentid").AsInteger(), 14);
  EXPECT_EQ(saved.FieldByName("name").AsString(), "O'Hara");

  // The first department of a table without a counter gets 1 and its counter row.
  Exec({"delete from xt_tablekey", "delete from aa_department"});
  // Only the name is replaced; the other values of the first request, such as the mnemonic OH, go
  // along again, and the query below therefore reads just key and name.
  request.values.name = QStringLiteral("行政部");
  EXPECT_EQ(SaveDepartment(request, &saved), QString());
  EXPECT_EQ(Rows("select departmentid,name from aa_department"), QStringList({"1,行政部"}));
  EXPECT_EQ(Counter(), QStringList({"1"}));
}

TEST_F(DepartmentSaveTest, UpdateWritesOnlyTheChangedColumns) {
  // Another session changed the remark after this editor loaded the row.
  Exec({"update aa_department set remark='总部' where departmentid=12"});
  DepartmentSaveRequest request;
  request.saveMode = 2;
  request.recordId = 12;
  // The loaded state still has the empty remark while the row already holds 总部. Loaded and new
  // remark are equal, so the column must stay out of the update; a save that wrote every column
  // would wipe the other session's text.
  request.loaded = Finance();
  request.values = Finance();
  request.values.disabled = true;
  request.values.controller = QStringLiteral("李");
  plat::db::MemTable saved;
  EXPECT_EQ(SaveDepartment(request, &saved), QString());
  EXPECT_EQ(Rows("select name,controller,remark,useflag from aa_department where departmentid=12"),
            QStringList({"财务部,李,总部,1"}));
  EXPECT_EQ(saved.FieldByName("remark").AsString(), QStringLiteral("总部"))
      << "the list shows the row as stored";

  // Controller and disabled are the two values that differ from the loaded state, and disabled =
  // true is written as useflag=1.
  EXPECT_EQ(basedata::DepartmentAssignments(request.values, request.loaded), "controller='李',useflag=1");
  DepartmentValues renamed = Finance();
  renamed.name = "O'Hara";
  // The apostrophe is doubled inside the literal, and the unchanged columns do not appear.
  EXPECT_EQ(basedata::DepartmentAssignments(renamed, Finance()), "name='O''Hara'");
}

TEST_F(DepartmentSaveTest, RefusalsAndFailuresWriteNothing) {
  struct Case {
    const char* what;
    int saveMode;
    int recordId;
    // Empty stands for "sales", filled in by the loop below.
    QString name;
    QString before;  // a statement run first
    QString result;
    // A refusal by the save's own checks logs nothing; a statement that the database rejects logs
    // one entry.
    int logLines;
  };
  const Case cases[] = {
      {"insert of a name that exists", 0, 0, QStringLiteral("销售部"), "", QStringLiteral("名称重复！"), 0},
      {"insert of a name that differs only in case", 1, 0, "",
       "update aa_department set name='Sales' where departmentid=13", QStringLiteral("名称重复！"), 0},
      {"rename to another department's name", 2, 12, QStringLiteral("销售部"), "",
       QStringLiteral("保存失败！名称重复！"), 0},
      {"rename whose text holds a column name", 2, 12, "xtablecodex",
       "update aa_department set name='xtablecodex' where departmentid=13",
       QStringLiteral("保存失败！名称重复！"), 0},
      {"update of a deleted row", 2, 12, QStringLiteral("行政部"),
       "delete from aa_department where departmentid=12", QStringLiteral("保存失败！该资料不存在！"), 0},
      {"insert while the key counter cannot move", 0, 0, QStringLiteral("行政部"),
       "create trigger t_lock before update on xt_tablekey begin select raise(abort,'counter locked'); end",
       QStringLiteral("保存失败！"), 1},
      {"update the database refuses", 2, 12, QStringLiteral("行政部"),
       "create trigger t_lock before update on aa_department begin select raise(abort,'row locked'); end",
       QStringLiteral("保存失败！"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuilds the fixture by hand for each case, so a trigger or changed row from one case cannot
    // reach the next. The framework's own SetUp and TearDown still enclose the whole loop.
    TearDown();
    SetUp();
    if (!c.before.isEmpty()) Exec({c.before});
    // Taken after the preparing statement, so that the change it makes, such as the deleted row
    // 12, is not mistaken for a write by the save.
    const QStringList before = Departments();
    DepartmentSaveRequest request;
    request.saveMode = c.saveMode;
    request.recordId = c.recordId;
    request.loaded = Finance();
    request.values = Finance();
    // For the case without a name, "sales" meets the stored 'Sales' of department 13 and must
    // count as a duplicate.
    request.values.name = c.name.isEmpty() ? QStringLiteral("sales") : c.name;
    plat::db::MemTable saved;
    EXPECT_EQ(SaveDepartment(request, &saved), c.result);
    EXPECT_EQ(Departments(), before);
    // A counter at 14 here would mean that a refused or failed insert had used up a key.
    EXPECT_EQ(Counter(), QStringList({"13"}));
    EXPECT_FALSE(saved.Active());
    const QStringList log = LogEntries();
    EXPECT_EQ(log.size(), c.logLines);
    if (c.logLines > 0) {
      // Modes 0 and 1 both insert and log A_10001; mode 2 updates and logs A_10002.
      EXPECT_TRUE(log.first().contains(c.saveMode > 1 ? "[A_10002]" : "[A_10001]"))
          << log.first().toStdString();
    }
  }
}

TEST_F(DepartmentSaveTest, AnEditThatChangesNothingTouchesNothing) {
  DepartmentSaveRequest request;
  request.saveMode = 2;
  request.recordId = 99;  // a row that does not exist: no statement may run
  request.loaded = Finance();
  request.values = Finance();
  plat::db::MemTable saved;
  // An update of a missing row is refused with its own message, so getting the unchanged result
  // for key 99 shows that the comparison comes before the look at the database.
  EXPECT_EQ(SaveDepartment(request, &saved), basedata::kDepartmentUnchanged);
  EXPECT_FALSE(saved.Active());
}

TEST_F(DepartmentSaveTest, RenameLeavesTheNameThatStaffAndBillsQuote) {
  // Staff and sales rows hold the department's name as text of their own rather than its key, so a
  // rename could reach them only through extra updates.
  Exec({"insert into aa_staff (staffid,name,department_name) values (5,'张三','财务部')",
        "insert into ss_sale (saleid,billcode,department_name) values (1,'SR-0001','财务部')"});
  DepartmentSaveRequest request;
  request.saveMode = 2;
  request.recordId = 12;
  request.loaded = Finance();
  request.values = Finance();
  request.values.name = QStringLiteral("财务中心");
  plat::db::MemTable saved;
  EXPECT_EQ(SaveDepartment(request, &saved), QString());
  EXPECT_EQ(Rows("select name from aa_department where departmentid=12"), QStringList({"财务中心"}));
  EXPECT_EQ(Rows("select department_name from aa_staff where staffid=5"), QStringList({"财务部"}));
  EXPECT_EQ(Rows("select department_name from ss_sale where saleid=1"), QStringList({"财务部"}));
}

}  // namespace
