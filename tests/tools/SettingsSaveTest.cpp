// The writes behind the three settings dialogs: the system settings through
// the save engine (one request, one log row), the operator's preferences in
// his own staff row only, and the company record.
#include <climits>
#include <optional>

#include "SettingsFixture.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/dataset/MemTable.h"
#include "support/DbRows.h"
#include "tools/CompanyInfoSave.h"
#include "tools/OperatorPreferences.h"
#include "tools/SettingsRowChecks.h"
#include "tools/SystemSettingsSave.h"

namespace {

using namespace tools;
using plat::db::MemTable;
using settingstest::SettingsTest;

// Shared steps for the save tests: Load fills both tables and attaches the row checks, Set edits
// one row through them, and the tests then turn the edited tables into a request.
class SettingsSaveTest : public SettingsTest {
 protected:
  // The checks are attached after loading, so they act on later edits. The numbering check gets a
  // fixed day, which keeps the stored example predictable.
  void Load(MemTable& settings, MemTable& numbering) {
    core::OpenQueryToMemTable(&settings, "xt_accountset", "*", "remark asc,cfgkey asc", "accountsetid",
                              "typeflag=0");
    core::OpenQueryToMemTable(&numbering, "xt_billconfig", "*", "billconfigid asc", "billconfigid", "");
    settings.BeforePost = [](MemTable& row) { CheckSettingRow(row); };
    numbering.BeforePost = [](MemTable& row) { CheckNumberingRow(row, QDate(2024, 3, 5)); };
  }
  // The value that ends up in the row may differ from the one passed in, because Post runs the
  // attached check. A failed ASSERT_TRUE leaves only this helper, and the calling test goes on.
  static void Set(MemTable& t, const QString& keyField, int key, const QString& field,
                  const QVariant& value) {
    ASSERT_TRUE(t.Locate(keyField, key));
    t.Edit();
    t.FieldByName(field).SetValue(value);
    t.Post();
  }
  QStringList SettingsLog() { return Rows("select op_name,opcontent,billcode,billid,logflag from xt_log"); }
};

TEST_F(SettingsSaveTest, ChangesOfBothTabsAreStoredInOneRequestWithOneLogRow) {
  MemTable settings, numbering;
  Load(settings, numbering);
  ASSERT_EQ(settings.RecordCount(), 20);  // the data version row is not offered
  Set(settings, "accountsetid", 1, "cfgvalues", "50");
  Set(settings, "accountsetid", 3, "cfgvalues", "2");  // on/off: becomes 1
  // The check also rewrites the example of this row, yet the request counts rows, not fields:
  // editcnt1 is 1. The log text names the flag and leaves the derived example out.
  Set(numbering, "billconfigid", 4, "dateseparator", 1);

  const QJsonObject request = SystemSettingsRequest(&settings, &numbering);
  EXPECT_EQ(request.value("editcnt0").toInt(), 2);
  EXPECT_EQ(request.value("editcnt1").toInt(), 1);
  // An empty string means success; any other result is the message for the user.
  ASSERT_EQ(SaveSystemSettings(request), "");
  EXPECT_EQ(Rows("select cfgvalues from xt_accountset where accountsetid in (1,3) order by accountsetid"),
            QStringList({"50", "1"}));
  EXPECT_EQ(Rows("select dateseparator,example from xt_billconfig where billconfigid=4"),
            QStringList({"1,SR-2024-03-05-0001"}));
  // The row names each value changed, old and new.
  EXPECT_EQ(SettingsLog(), QStringList({"管理员,【修改】系统设置、编号设置：列表每页行数：30 → 50；"
                                        "允许负数金额：0 → 1；收入单 日期包含分隔符：否 → 是,,0,100"}));
}

TEST_F(SettingsSaveTest, NoChangeWritesNothingAndAFailureRollsEverythingBack) {
  MemTable settings, numbering;
  Load(settings, numbering);
  // Tables without edits still give a request that saves successfully, but no log row may appear.
  // Null tables are accepted in the same way.
  ASSERT_EQ(SaveSystemSettings(SystemSettingsRequest(&settings, &numbering)), "");
  EXPECT_TRUE(SettingsLog().isEmpty());
  EXPECT_EQ(SaveSystemSettings(SystemSettingsRequest(nullptr, nullptr)), "");

  Set(settings, "accountsetid", 1, "cfgvalues", "40");
  Set(numbering, "billconfigid", 5, "billmark", "ZZ");
  const QJsonObject request = SystemSettingsRequest(&settings, &numbering);
  // The trigger makes the database refuse updates of the numbering table only. The page size must
  // nevertheless stay 30 instead of becoming 40, which holds only if both tables and the log row
  // share one transaction.
  Exec(
      {"create trigger refuse_rule before update on xt_billconfig begin select raise(abort,'refused'); end"});
  EXPECT_EQ(SaveSystemSettings(request), "保存失败！");
  EXPECT_EQ(Rows("select cfgvalues from xt_accountset where accountsetid=1"), QStringList({"30"}));
  EXPECT_TRUE(SettingsLog().isEmpty());
}

TEST(SettingsIdleMinutes, WholeNumbersAreTakenAndTheBoxIsNormalised) {
  // `value` is empty when the text is no whole number or exceeds 32 bits: 2147483648 fails while
  // -2147483648 still parses. The box is stricter, so -3 parses but is shown as 0. Accepted text
  // stays as typed, so 007 and +4 are not rewritten.
  struct Case {
    QString text;
    std::optional<int> value;
    QString normalised;
  };
  const QList<Case> cases = {
      {"15", 15, "15"},
      {"007", 7, "007"},
      {"0", 0, "0"},
      {"-3", -3, "0"},
      {"abc", {}, "0"},
      {"", {}, "0"},
      {"12abc", {}, "0"},
      {" 5", {}, "0"},
      {"+4", 4, "+4"},
      {"2147483648", {}, "0"},
      {"-2147483648", INT_MIN, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text), c.value) << c.text.toStdString();
    EXPECT_EQ(NormalisedIdleText(c.text), c.normalised) << c.text.toStdString();
  }
  // The result is a list of SQL column assignments, with the two flags written as 1 or 0.
  EXPECT_EQ(PreferenceAssignments(10, true, false), "idlemin=10,printpreview=1,defaultprint=0");
}

TEST_F(SettingsSaveTest, PreferencesChangeOnlyTheOperatorsOwnRow) {
  // The second staff member has the same name as the operator, so an update that matched by name
  // instead of staffid would change both rows.
  Exec(
      {"insert into aa_staff(staffid,tablecode,name,idlemin,printpreview,defaultprint) "
       "values(7,'YG007','管理员',3,0,0)"});
  ASSERT_EQ(SaveOperatorPreferences(1, 15, true, true), "");
  EXPECT_EQ(Rows("select staffid,idlemin,printpreview,defaultprint from aa_staff order by staffid"),
            QStringList({"1,15,1,1", "7,3,0,0"}));
  // An id without a staff row must be reported as an error, since an update that matches no row is
  // not a failure in SQL.
  EXPECT_EQ(SaveOperatorPreferences(99, 5, false, false), "保存失败！该资料不存在！");

  Exec({"create trigger refuse_staff before update on aa_staff begin select raise(abort,'refused'); end"});
  EXPECT_EQ(SaveOperatorPreferences(1, 5, false, false), "保存失败！");
  EXPECT_EQ(Rows("select idlemin from aa_staff where staffid=1"), QStringList({"15"}));
  // Two saves have failed by now, the missing row and the refused update, but just one log entry
  // is expected.
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries()[0].contains("[A_10002]"));
}

TEST_F(SettingsSaveTest, CompanyRecordIsUpdatedOrAddedOnlyWhileTheTableIsEmpty) {
  // The apostrophes would end an SQL string early if they were not escaped or bound, and the line
  // break must come back unchanged from the database.
  const CompanyInfo info{"O'Neil's Shop", "", "010-1", "", "100000", "北京", "第一行\n第二行"};
  ASSERT_EQ(SaveCompanyInfo(info, 1), "");
  EXPECT_EQ(testsupport::QueryRows(m_dataDef, "select * from xt_userinfo", "|"),
            QStringList({"1|O'Neil's Shop||010-1||100000|北京|第一行\n第二行"}));
  // Id 0 asks for a new record, which is refused here because the company is already stored. Id 5
  // names a row that does not exist.
  EXPECT_EQ(SaveCompanyInfo(info, 0), "公司名称重复！");
  EXPECT_EQ(SaveCompanyInfo(info, 5), "保存失败！该资料不存在！");
  // With a second row in the table, even saving to the existing row 1 is refused.
  Exec({"insert into xt_userinfo(userinfoid,username) values(-1,'x')"});
  EXPECT_EQ(SaveCompanyInfo(info, 1), "保存失败！该资料已存在！");

  // The table's entry in xt_tablekey is removed together with its rows, and the record added next
  // is expected to get id 1.
  Exec({"delete from xt_userinfo", "delete from xt_tablekey where tablename='xt_userinfo'"});
  ASSERT_EQ(SaveCompanyInfo({"新公司", "", "", "", "", "", ""}, 0), "");
  EXPECT_EQ(Rows("select userinfoid,username from xt_userinfo"), QStringList({"1,新公司"}));
  EXPECT_TRUE(LogEntries().isEmpty());
}

}  // namespace
