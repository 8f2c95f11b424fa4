// The wizard's field lines, the pre-selection of sheet columns, the required
// check and the result lines of every kind; the cell conversions of a row.
#include <gtest/gtest.h>

#include "ImportFixture.h"
#include "platform/base/Clock.h"
#include "tools/ImportCells.h"
#include "tools/ImportFields.h"

namespace importtest {
namespace {

using namespace tools;

// Columns are tried in sheet order and the first that fits wins, whether it equals the key or
// holds it in brackets: {"(摘要)", "摘要"} gives "(摘要)". The column may lack the key's star, but
// bracketed text must match whole, so the blank in "[备注 ]" spoils the match.
TEST(ImportFields, PreSelectsTheFirstColumnThatNamesTheField) {
  struct Case {
    const char* name;
    QString key;
    QStringList columns;
    QString match;
  };
  const QList<Case> cases = {
      {"equal to the key", "单位名称", {"编号", "单位名称"}, "单位名称"},
      {"key without its star", "*单位名称", {"单位名称"}, "单位名称"},
      {"column with the star", "*单位名称", {"*单位名称"}, "*单位名称"},
      {"ascii parentheses", "*收入金额", {"金额(收入金额)"}, "金额(收入金额)"},
      {"full-width parentheses with star", "*收入金额", {"金额（*收入金额）"}, "金额（*收入金额）"},
      {"square brackets", "备注", {"说明[备注]"}, "说明[备注]"},
      {"lenticular brackets", "摘要", {"【摘要】内容"}, "【摘要】内容"},
      {"earlier bracket match wins over a later exact one", "摘要", {"(摘要)", "摘要"}, "(摘要)"},
      {"no brackets no match", "摘要", {"摘要说明", "说明"}, ""},
      {"case counts", "备注", {"[备注 ]"}, ""},
      {"no columns", "备注", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MatchSheetColumn(c.key, c.columns), c.match);
  }
}

TEST(ImportFields, BuildsTheLinesOfEachKindAndFindsTheFirstUnmappedRequiredLine) {
  const ImportMap companies = BuildImportMap(kImportCompanies, {"单位名称", "类别", "编号"});
  // Asserted, not expected: a shorter map ends the test here instead of being indexed past its end
  // below.
  ASSERT_EQ(companies.size(), 4);
  EXPECT_EQ(companies[0].key, QStringLiteral("*单位编号"));
  EXPECT_EQ(companies[0].column, QStringLiteral("tablecode"));
  EXPECT_EQ(companies[0].value, QString());
  EXPECT_EQ(companies[1].value, QStringLiteral("单位名称"));
  EXPECT_EQ(companies[2].column, QStringLiteral("companytypeid"));
  EXPECT_EQ(FirstUnmappedRequired(companies), 0);

  const ImportMap expense = BuildImportMap(kImportExpenseBills, {"支出金额", "支出类别", "支出账户"});
  ASSERT_EQ(expense.size(), 15);
  EXPECT_EQ(expense[3].key, QStringLiteral("*支出金额"));
  EXPECT_EQ(expense[14].key, QStringLiteral("退款标志"));
  EXPECT_EQ(FirstUnmappedRequired(expense), -1);
  EXPECT_EQ(ImportFieldLines(kImportProducts).size(), 15);
}

// Counterparties and products are reported by sheet row, bills by ordinal, so the first data row
// is 行(2) for one and 第(1)笔 for the other. The line prints n as given, and an empty reason adds
// nothing after it.
TEST(ImportFields, WritesResultLinesPerKind) {
  struct Case {
    int kind;
    bool failed;
    int n;
    QString reason;
    QString line;
  };
  const QList<Case> cases = {
      {kImportCompanies, true, 7, "单位编号重复！", "导入失败！行(7)单位编号重复！"},
      {kImportCompanies, false, 8, "", "导入成功！行(8)"},
      {kImportCompanies, true, 4, "", "导入失败！行(4)"},
      {kImportIncomeBills, false, 1, "", "导入成功！第(1)笔收入单！"},
      // A stored row's remark follows it: the new code of a bill whose code was held.
      {kImportIncomeBills, false, 3, "单据编号【SR-1】已存在，以新编号【SR-9】导入！",
       "导入成功！第(3)笔收入单！单据编号【SR-1】已存在，以新编号【SR-9】导入！"},
      {kImportExpenseBills, true, 2, "保存失败！", "导入失败！第(2)笔支出单！保存失败！"},
      {kImportProducts, true, 12, "产品编号重复！", "导入失败！行(12)产品编号重复！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    EXPECT_EQ(ImportResultLine(c.kind, c.failed, c.n, c.reason), c.line);
  }
}

// An empty cell is accepted and stays empty; a time alone passes with the day 1899-12-30.
// Impossible days, days without a year and bare numbers are refused.
TEST(ImportCells, NormalizesDatesAndRefusesTextThatIsNoDate) {
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
  struct Case {
    QString cell;
    bool ok;
    QString date;
  };
  const QList<Case> cases = {
      {"", true, ""},
      {"2024-03-05", true, "2024-03-05"},
      {"2024-3-5 14:30:00", true, "2024-03-05"},
      {"2024/03/05", true, "2024-03-05"},
      {"10:15:00", true, "1899-12-30"},
      // As the program shows a day (今天是2026年12月7日), with or without a time.
      {"2026年12月7日", true, "2026-12-07"},
      {"2026年12月7日 9:30", true, "2026-12-07"},
      {"2026年1月31日14:30:00", true, "2026-01-31"},
      {"2026年2月30日", false, ""},
      {"12月7日", false, ""},
      {"2026年12月", false, ""},
      {"abc", false, ""},
      {"2024-02-30", false, ""},
      {"45356", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell.toStdString());
    // The stale text shows that the output is overwritten on refusal too: a refused cell must
    // leave an empty date.
    QString date = QStringLiteral("stale");
    EXPECT_EQ(NormalizeImportDate(c.cell, date), c.ok);
    EXPECT_EQ(date, c.date);
  }
  // The fixed clock is process-wide and a plain TEST has no TearDown to put it back; the checks
  // above are EXPECTs, so a failed one still gets here.
  plat::Clock::Reset();
}

// Exponents are read, but a thousands separator or a unit refuses the cell: "1,234.50" becomes
// neither 1234.5 nor 1.
TEST(ImportCells, ReadsPlainAmountsOnly) {
  struct Case {
    QString cell;
    bool ok;
    double amount;
  };
  const QList<Case> cases = {
      {"", true, 0},     {"1234.5", true, 1234.5}, {"-50", true, -50}, {"1E3", true, 1000},
      {"abc", false, 0}, {"1,234.50", false, 0},   {"12元", false, 0}, {"nan", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell.toStdString());
    // No case expects 99, so empty and refused cells must both have set 0 themselves.
    double amount = 99;
    EXPECT_EQ(ParseImportAmount(c.cell, amount), c.ok);
    EXPECT_EQ(amount, c.amount);
  }
  // Blanks, tabs and line ends are cut from both ends, but the ideographic space U+3000 stays,
  // which QString::trimmed() would remove as well.
  EXPECT_EQ(ImportCellText(QStringLiteral(" \tK-01\r\n")), QStringLiteral("K-01"));
  EXPECT_EQ(ImportCellText(QStringLiteral("\u3000K\u3000")), QStringLiteral("\u3000K\u3000"));
}

}  // namespace
}  // namespace importtest
