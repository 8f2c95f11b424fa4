// The checks a settings row passes when posted: on/off values, the numbering
// method and start number, and the example code shown for a rule.
#include <gtest/gtest.h>

#include <QDate>

#include "SettingsFixture.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "tools/SettingsRowChecks.h"

namespace {

using namespace tools;
using plat::db::FieldDef;
using plat::db::FieldKind;
using plat::db::MemTable;

// A fixed day keeps the expected codes stable, and its one-digit month and day show the zero
// padding: 03 and 05.
const QDate kDay(2024, 3, 5);

TEST(SettingsNumberingExample, FollowsMethodSeparatorAndDateJoin) {
  // The separator stands between mark, date and number in either case; `joined` decides whether it
  // also stands between the date fields. For 年月 with "-", true gives AB-2024-03-0001 and false
  // gives AB-202403-0001.
  struct Case {
    const char* codetype;
    const char* separator;
    bool joined;
    const char* expected;
  };
  // The characters of the method set the order of the date fields, so 月年 puts 03 before 2024. A
  // lone 年 has nothing to join and reads the same under both flags, and 自定义 brings no date at all.
  const Case cases[] = {
      {"年", "-", false, "AB-2024-0001"},
      {"年", "-", true, "AB-2024-0001"},
      {"年月", "-", true, "AB-2024-03-0001"},
      {"年月", "-", false, "AB-202403-0001"},
      {"月年", "-", true, "AB-03-2024-0001"},
      {"年月日", "-", false, "AB-20240305-0001"},
      {"月日年", ".", true, "AB.03.05.2024.0001"},
      {"年月日", "", true, "AB202403050001"},
      {"自定义", "-", true, "AB-0001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberingExample("AB", c.codetype, c.separator, "0001", c.joined, kDay), QString(c.expected))
        << c.codetype << " [" << c.separator << "] " << c.joined;
  }
  EXPECT_EQ(NumberingExample("", "自定义", "", "0001", false, kDay), "0001");
}

// Builds a table with one loaded numbering row. The example starts as "old", so a check that
// failed to rewrite it would show up, and a null dateSeparator stands for a flag that was not set.
MemTable NumberingRow(const QString& codetype, const QString& startno, const QVariant& dateSeparator) {
  MemTable t;
  t.SetStructure({{"billconfigid", FieldKind::Integer},
                  {"billmark", FieldKind::String},
                  {"codetype", FieldKind::String},
                  {"separator", FieldKind::String},
                  {"startno", FieldKind::String},
                  {"dateseparator", FieldKind::Integer},
                  {"example", FieldKind::String}});
  t.AppendLoadedRow({4, QString("SR"), codetype, QString("-"), startno, dateSeparator, QString("old")});
  t.OpenLoaded();
  return t;
}

TEST(SettingsNumberingRow, InvalidMethodAndStartNumberFallBackAndTheExampleFollows) {
  // A method that does not match exactly, such as 年月日 with a trailing space, becomes 自定义 and keeps
  // its start number, here 01. A valid date method keeps its name, but the start numbers 1, 0002
  // and 000000001 all turn into 0001. The example is then built from the corrected values, not
  // from those entered.
  struct Case {
    QString codetype, startno;
    QString wantType, wantStart, wantExample;
  };
  const QList<Case> cases = {
      {"", "0001", "自定义", "0001", "SR-0001"},
      {"年月日 ", "01", "自定义", "01", "SR-01"},
      {"年月日期", "00000001", "自定义", "00000001", "SR-00000001"},
      {"年月日", "1", "年月日", "0001", "SR-20240305-0001"},
      {"年月", "0002", "年月", "0001", "SR-202403-0001"},
      {"年", "000000001", "年", "0001", "SR-2024-0001"},
  };
  for (const Case& c : cases) {
    MemTable t = NumberingRow(c.codetype, c.startno, QVariant());
    // The check runs inside Post, before the row is stored, so its corrections to method, start
    // number and example are part of what gets posted.
    t.BeforePost = [](MemTable& row) { CheckNumberingRow(row, kDay); };
    t.Edit();
    t.FieldByName("billmark").SetAsString("SR");
    t.Post();
    EXPECT_EQ(t.FieldByName("codetype").AsString(), c.wantType) << c.codetype.toStdString();
    EXPECT_EQ(t.FieldByName("startno").AsString(), c.wantStart) << c.startno.toStdString();
    EXPECT_EQ(t.FieldByName("example").AsString(), c.wantExample) << c.codetype.toStdString();
  }
}

TEST(SettingsNumberingRow, DateSeparatorFlagJoinsTheDateFields) {
  MemTable t = NumberingRow("年月日", "0001", 1);
  // The check is called directly here, without Post, so the row must already be in edit mode when
  // the check writes the example.
  t.Edit();
  CheckNumberingRow(t, kDay);
  EXPECT_EQ(t.FieldByName("example").AsString(), "SR-2024-03-05-0001");
}

TEST(SettingsOnOffRow, KeepsZeroOrOneOnlyWhereTheRemarkMarksAnOnOffSetting) {
  // Under the on/off remark only the exact text "0" stays 0; an empty value, "2", 是 and even " 0"
  // with a leading space become 1. A remark that merely resembles the marker, such as 1---是
  // 0---否, leaves the value as entered.
  struct Case {
    QString remark, value, expected;
  };
  const QString onOff = kOnOffRemark;
  const QList<Case> cases = {
      {onOff, "0", "0"},
      {onOff, "1", "1"},
      {onOff, "", "1"},
      {onOff, "2", "1"},
      {onOff, " 0", "1"},
      {onOff, "是", "1"},
      {"1---是  0---否", "abc", "abc"},
      {"列表每页行数", "", ""},
  };
  for (const Case& c : cases) {
    MemTable t;
    // This table has neither a cfgkey nor a name field, so CheckSettingRow must cope without them
    // and decide by the remark.
    t.SetStructure({{"accountsetid", FieldKind::Integer},
                    {"cfgvalues", FieldKind::String},
                    {"remark", FieldKind::String}});
    t.AppendLoadedRow({3, QString("0"), c.remark});
    t.OpenLoaded();
    t.BeforePost = [](MemTable& row) { CheckSettingRow(row); };
    t.Edit();
    t.FieldByName("cfgvalues").SetAsString(c.value);
    t.Post();
    EXPECT_EQ(t.FieldByName("cfgvalues").AsString(), c.expected)
        << c.remark.toStdString() << " / " << c.value.toStdString();
  }
}

TEST(SettingsNumericRow, RefusesWhatIsNoWholeNumberInRangeAndKeepsTheOldValue) {
  // The key selects the range. Signs, spaces, fractions and other extra characters are refused
  // along with values out of range, and 99999999999 does not fit a 32-bit integer. Text is
  // accepted for softname, which is not a numeric setting.
  struct Case {
    QString key, name, value;
    bool refused;
  };
  const QList<Case> cases = {
      {"pagesize", "列表每页行数", "50", false},
      {"pagesize", "列表每页行数", "abc", true},
      {"pagesize", "列表每页行数", "", true},
      {"pagesize", "列表每页行数", "0", true},
      {"pagesize", "列表每页行数", "1001", true},
      {"pagesize", "列表每页行数", " 50", true},
      {"pagesize", "列表每页行数", "$20", true},
      {"pagesize", "列表每页行数", "99999999999", true},
      {"point_amt", "金额小数位数", "0", false},
      {"point_amt", "金额小数位数", "2", false},
      {"point_amt", "金额小数位数", "3", true},  // amounts are kept to the cent
      {"point_amt", "金额小数位数", "-1", true},
      {"point_amt", "金额小数位数", "1.5", true},
      {"desk_grid_data_fontsize", "表格内容字号", "12", false},
      {"desk_grid_data_fontsize", "表格内容字号", "5", true},
      {"softname", "自定义软件标题", "abc", false},
  };
  for (const Case& c : cases) {
    MemTable t;
    t.SetStructure({{"cfgkey", FieldKind::String},
                    {"name", FieldKind::String},
                    {"cfgvalues", FieldKind::String},
                    {"remark", FieldKind::String}});
    // The loaded value 30 is what a refused row must show again at the end.
    t.AppendLoadedRow({c.key, c.name, QString("30"), QString("说明")});
    t.OpenLoaded();
    t.BeforePost = [](MemTable& row) { CheckSettingRow(row); };
    t.Edit();
    t.FieldByName("cfgvalues").SetAsString(c.value);
    QString message;
    // A refusal arrives as an exception out of Post and leaves the edit open. Cancel drops the
    // refused text; without it the comparison with 30 below would not be looking at the restored
    // row.
    try {
      t.Post();
    } catch (const plat::AppException& e) {
      message = e.Message();
      t.Cancel();
    }
    // An empty message means that Post went through, so an exception without text would count as
    // accepted.
    EXPECT_EQ(!message.isEmpty(), c.refused) << c.key.toStdString() << " / " << c.value.toStdString();
    EXPECT_EQ(t.FieldByName("cfgvalues").AsString(), c.refused ? QString("30") : c.value);
    if (c.refused) {
      EXPECT_TRUE(message.startsWith("【" + c.name + "】必须是")) << message.toStdString();
    }
  }
  // The return value tells whether the key has a numeric range, and `range` is read only after a
  // true result. The on/off key amtminus has none.
  SettingRange range;
  ASSERT_TRUE(NumericSettingRange("point_amt", range));
  EXPECT_EQ(range.max, 2);
  ASSERT_TRUE(NumericSettingRange("pagesize", range));
  EXPECT_EQ(range.min, 1);
  EXPECT_FALSE(NumericSettingRange("amtminus", range));
}

}  // namespace
