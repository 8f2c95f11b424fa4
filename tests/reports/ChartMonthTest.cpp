// The monthly sums of 收支月度图 against independent sums over fixture rows,
// and the years the window offers.
#include "DimensionFixture.h"
#include "platform/dataset/MemTable.h"
#include "statements/MonthStatement.h"

namespace statstest {

// Adds bills to the base fixture that land differently by date type. The 70 counts in January by
// action date but in February by bill date; the 80.5 moves from December 2024 to January 2025. The
// void 1000 must not show up in any sum.
class ChartMonths : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    // Bills whose two dates fall in different months and years.
    AddDimBills({{0, 0, "2024-01-31", "2024-02-01", 70, "现金", "", "", "", "", 1},
                 {1, 0, "2024-12-31", "2025-01-01", 80.5, "现金", "", "", "", "", 2},
                 {1, 0, "2024-06-01", "2024-06-01", 90, "现金", "", "", "", "", 1},
                 {0, 2, "2024-06-02", "2024-06-02", 1000, "现金", "", "", "", "", 1}});
  }
};

TEST_F(ChartMonths, TwelveMonthsMatchIndependentSums) {
  struct Case {
    int year;
    int dateType;
    bool companyOn;
    QString companyText;
    qint64 companyId;
  };
  // Date type 1 goes by the action date, 0 by the bill date. With the text "随便" and key 0, the
  // expected sums hold just the bill stored with company 0, the 12.5 expense of March.
  const QVector<Case> cases = {
      {2024, 1, false, "", 0},         {2024, 0, false, "", 0},
      {2025, 0, false, "", 0},         {2023, 1, false, "", 0},
      {2024, 1, true, "华东贸易", 1},  {2024, 1, true, "", 1},  // the box empty: every counterparty
      {2024, 1, false, "华东贸易", 1},                          // not ticked: every counterparty
      {2024, 1, true, "随便", 0},                               // typed text left without a key: nothing
      {2019, 1, false, "", 0},                                  // a year without bills
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        QString("%1 %2 %3 %4").arg(c.year).arg(c.dateType).arg(c.companyOn).arg(c.companyText).toStdString());
    reports::MonthFilter filter{c.year, c.dateType, c.companyOn, c.companyText, c.companyId};
    std::array<reports::MonthFigures, 12> expected{};
    // The text only switches the filter on; the comparison itself uses the id.
    const bool byCompany = c.companyOn && !c.companyText.isEmpty();
    for (const DimBill& b : bills) {
      // An empty date parses as invalid, so a bill without a bill date drops out when date type 0
      // is chosen.
      const QDate d = QDate::fromString(c.dateType == 0 ? b.bill : b.act, "yyyy-MM-dd");
      if (b.state != 0 || !d.isValid() || d.year() != c.year || (byCompany && b.company != c.companyId))
        continue;
      reports::MonthFigures& m = expected[d.month() - 1];
      (b.type == 0 ? m.income : m.expense) += b.amount;
      m.balance += b.type == 0 ? b.amount : -b.amount;
    }
    plat::db::MemTable rows;
    const core::QueryCounts counts = reports::RunReportStatement(reports::MonthStatement(filter), &rows);
    ASSERT_TRUE(counts.loaded) << counts.error.toStdString();
    // Always twelve entries, so months without bills must come out as zeros, and 2019 as zeros
    // throughout.
    const std::array<reports::MonthFigures, 12> months = reports::TwelveMonths(rows);
    for (int m = 0; m < 12; ++m) {
      SCOPED_TRACE(m + 1);
      // The database may add the doubles in another order, hence a tolerance instead of equality.
      EXPECT_NEAR(months[m].income, expected[m].income, 1e-9);
      EXPECT_NEAR(months[m].expense, expected[m].expense, 1e-9);
      EXPECT_NEAR(months[m].balance, expected[m].balance, 1e-9);
    }
    // The month keys read as the year and the month without a leading zero.
    for (const QVariantMap& row : Read(rows)) {
      EXPECT_TRUE(row["by_s_t_name"].toString().startsWith(QString::number(c.year) + "-"))
          << row["by_s_t_name"].toString().toStdString();
      // March must read "2024-3": "2024-03" would fail here, while "2024-10" passes because a 1
      // follows the dash.
      EXPECT_FALSE(row["by_s_t_name"].toString().contains("-0"));
    }
  }
}

TEST(ChartYears, TheCurrentYearIsAlwaysOffered) {
  struct Case {
    int year;
    int count;
    QString first;
    QString last;
  };
  // The fixed list runs from 2010 to 2030, 21 years. A current year just outside it is added at
  // the matching end, which makes 22.
  const QVector<Case> cases = {
      {2026, 21, "2010", "2030"}, {2031, 22, "2010", "2031"}, {2009, 22, "2009", "2030"}};
  for (const Case& c : cases) {
    const QStringList years = reports::ChartYears(c.year);
    EXPECT_EQ(years.size(), c.count);
    EXPECT_EQ(years.first(), c.first);
    EXPECT_EQ(years.last(), c.last);
    EXPECT_TRUE(years.contains(QString::number(c.year)));
  }
  EXPECT_EQ(reports::MonthCaption(1), "一月");
  EXPECT_EQ(reports::MonthCaption(11), "十一月");
  // A month outside 1 to 12 gives an empty caption.
  EXPECT_EQ(reports::MonthCaption(13), "");
}

}  // namespace statstest
