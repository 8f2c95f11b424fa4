// Quick ranges, and every statistics statement served by an index.
#include "StatsFixture.h"
#include "statements/CategoryStatement.h"
#include "statements/DimensionStatement.h"
#include "statements/LedgerStatement.h"
#include "statements/MonthStatement.h"
#include "statements/SummaryStatement.h"

namespace statstest {

TEST(QuickRanges, RangesOfEachCaption) {
  struct Case {
    const char* caption;
    QDate today, from, to;
  };
  const QVector<Case> cases = {
      {"今日", {2024, 3, 5}, {2024, 3, 5}, {2024, 3, 5}},
      {"昨日", {2024, 1, 1}, {2023, 12, 31}, {2023, 12, 31}},
      {"本周", {2024, 3, 10}, {2024, 3, 4}, {2024, 3, 10}},  // a Sunday
      {"本周", {2024, 3, 4}, {2024, 3, 4}, {2024, 3, 10}},   // a Monday: ends ahead
      {"上周", {2024, 1, 3}, {2023, 12, 25}, {2023, 12, 31}},
      {"本月", {2024, 2, 29}, {2024, 2, 1}, {2024, 2, 29}},
      {"上月", {2024, 3, 31}, {2024, 2, 1}, {2024, 2, 29}},
      {"上月", {2024, 1, 15}, {2023, 12, 1}, {2023, 12, 31}},
      {"本季", {2024, 5, 31}, {2024, 4, 1}, {2024, 6, 30}},
      {"上季", {2024, 2, 10}, {2023, 10, 1}, {2023, 12, 31}},
      {"今年", {2024, 3, 5}, {2024, 1, 1}, {2024, 3, 5}},
      {"去年", {2024, 3, 5}, {2023, 1, 1}, {2023, 12, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const auto span = reports::QuickDateRange(QString::fromUtf8(c.caption), c.today);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->from, c.from);
    EXPECT_EQ(span->to, c.to);
  }
  EXPECT_FALSE(reports::QuickDateRange("明年", QDate(2024, 3, 5)).has_value());
}

class StatsPlans : public StatsTest {
 protected:
  // The plan of a statement as it is run: the reading of each table of sums,
  // then the statement over the summed rows.
  QStringList Plan(const reports::ReportStatement& statement) {
    QStringList plan;
    for (const reports::BillSums& sums : statement.sums)
      plan << Rows("explain query plan " + sums.Rows(), "|");
    return plan + Ran(statement, "explain query plan %1", "|");
  }
};

TEST_F(StatsPlans, EveryStatementReadsBillsAndInvoicesThroughAnIndex) {
  const reports::DateSpan month{QDate(2024, 3, 1), QDate(2024, 3, 31)};
  reports::CategoryFilter category;
  category.period = {true, 1, month};
  reports::CategoryFilter categoryDays = category;
  categoryDays.byDay = true;
  categoryDays.period.dateType = 0;
  reports::LedgerFilter ledger;
  ledger.period = {true, 1, month};
  reports::LedgerFilter ledgerBillDate = ledger;
  ledgerBillDate.period.dateType = 0;
  reports::SummaryFilter summary;
  summary.period = {true, 1, month};
  reports::SummaryFilter summaryBillDate = summary;
  summaryBillDate.period.dateType = 0;
  const QVector<QPair<const char*, reports::ReportStatement>> statements = {
      {"category", reports::CategoryStatement(category)},
      {"category by day", reports::CategoryStatement(categoryDays)},
      {"drill-down", reports::DrillStatement(reports::CategoryDrillCondition(category, "其他", 1, {}))},
      {"ledger", reports::BillLedgerStatement(ledger)},
      {"ledger bill date", reports::BillLedgerStatement(ledgerBillDate)},
      {"invoice ledger", reports::InvoiceLedgerStatement(ledger)},
      {"first screen", reports::LedgerFirstRows(false, ledger, 100)},
      {"first screen by bill date", reports::LedgerFirstRows(false, ledgerBillDate, 100)},
      {"first screen of invoices", reports::LedgerFirstRows(true, ledger, 100)},
      {"summary", reports::SummaryStatement(summary)},
      {"summary bill date", reports::SummaryStatement(summaryBillDate)},
  };
  for (const auto& [name, statement] : statements) {
    SCOPED_TRACE(name);
    const QStringList plan = Plan(statement);
    bool touched = false;
    for (const QString& step : plan) {
      for (const char* table : {"ss_sale", "ss_invoicebill"}) {
        if (!step.contains(QStringLiteral("TABLE ") + table)) continue;
        touched = true;
        // Rows of a linked invoice are reached by its key; everything else through an index.
        EXPECT_TRUE(step.contains("USING INDEX") || step.contains("USING INTEGER PRIMARY KEY") ||
                    step.contains("USING COVERING INDEX"))
            << step.toStdString();
      }
    }
    EXPECT_TRUE(touched) << plan.join("\n").toStdString();
    // Every counterparty meets its four rows of sums through their indexes.
    if (QString::fromUtf8(name).startsWith("summary")) {
      for (const reports::BillSums& sums : statement.sums) {
        EXPECT_TRUE(plan.join("\n").contains("SEARCH TABLE sums_" + sums.name + " AS "))
            << plan.join("\n").toStdString();
      }
    }
    // A ledger reads its rows in key order: a year of a large book is never sorted as whole rows.
    if (QString::fromUtf8(name).contains("ledger")) {
      EXPECT_FALSE(plan.join("\n").contains("TEMP B-TREE")) << plan.join("\n").toStdString();
    }
    // The first screen picks its keys in date order from the period index:
    // at most the keys of one day are put in order, never the rows.
    if (QString::fromUtf8(name).startsWith("first screen")) {
      for (const QString& step : plan) {
        if (step.contains("TEMP B-TREE")) {
          EXPECT_TRUE(step.contains("RIGHT PART")) << plan.join("\n").toStdString();
        }
      }
    }
  }
}

// The statements of a period sum the valid bills of the period by category,
// account or month: they read those bills from the period index alone, in
// date order, never the bills' rows (a year of a large book is a quarter of
// the table), and sum them as they come: nothing is sorted.
TEST_F(StatsPlans, PeriodStatementsReadTheBillsFromTheirIndexAlone) {
  const reports::DateSpan year{QDate(2024, 1, 1), QDate(2024, 12, 31)};
  QVector<QPair<QString, reports::ReportStatement>> statements;
  for (const int dateType : {0, 1}) {
    const QString on =
        dateType == 0 ? QStringLiteral(" on the bill date") : QStringLiteral(" on the booking date");
    reports::CategoryFilter category;
    category.period = {true, dateType, year};
    statements.append({"category" + on, reports::CategoryStatement(category)});
    category.byDay = true;
    statements.append({"category by day" + on, reports::CategoryStatement(category)});
    reports::DimensionFilter account;
    account.period = {true, dateType, year};
    statements.append({"account" + on, reports::DimensionStatement(reports::Dimension::Account, account)});
    reports::MonthFilter month;
    month.year = 2024;
    month.dateType = dateType;
    statements.append({"month" + on, reports::MonthStatement(month)});
  }
  for (const auto& [name, statement] : statements) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(statement.sums.isEmpty());
    const QString period = Rows("explain query plan " + statement.sums[0].Rows(), "|").join("\n");
    EXPECT_TRUE(period.contains("COVERING INDEX ix_ss_sale_state_")) << period.toStdString();
    EXPECT_FALSE(period.contains("TEMP B-TREE")) << period.toStdString();
    const QString plan = Plan(statement).join("\n");
    for (const QString& step : plan.split("\n")) {
      if (step.contains("TABLE ss_sale")) {
        EXPECT_TRUE(step.contains("USING COVERING INDEX")) << step.toStdString();
      }
    }
  }
}

}  // namespace statstest
