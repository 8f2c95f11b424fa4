// The statements of the statistics against independent sums over fixture rows.
#include <QMap>
#include <QRegularExpression>
#include <cmath>

#include "StatsFixture.h"
#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"
#include "statements/CategoryStatement.h"
#include "statements/LedgerStatement.h"
#include "statements/MonthStatement.h"
#include "statements/ReportRun.h"
#include "statements/SummaryStatement.h"

namespace statstest {
namespace {

using reports::DateSpan;

// Both ends belong to the period. The fixtures place rows exactly on the 1st and the 31st and one
// day outside, so a comparison that drops an end changes a count.
const DateSpan kStatsMarch{QDate(2024, 3, 1), QDate(2024, 3, 31)};

// Bills around March 2024: edges of the period, voids, an audited bill, a
// category name used by both kinds, a name without category, a category out
// of use, cents that sum to a floating residue, refunds.
QVector<Bill> CategoryBills() {
  // Columns in order: kind (0 income, 1 expense), state (0 valid, 1 audited, 2 void), booking
  // date, bill date, category, amount, company, and the refund flag where given. Tests share these
  // rows and derive their expectations from them, so a new row must not disturb counts written out
  // by hand elsewhere.
  return {
      {0, 0, "2024-03-01", "2024-02-28", "其他", 100, 1},
      {1, 0, "2024-03-31", "2024-03-31", "其他", 50, 1},
      {0, 0, "2024-02-29", "2024-03-02", "其他", 7, 2},     // booked before the period
      {0, 0, "2024-04-01", "2024-03-30", "其他", 9, 2},     // booked after it
      {0, 2, "2024-03-10", "2024-03-10", "其他", 1000, 1},  // void
      {0, 1, "2024-03-10", "2024-03-10", "工资", 500, 1},   // audited
      {0, 0, "2024-03-15", "2024-03-15", "工资", 0.1, 2, 1},
      {0, 0, "2024-03-15", "2024-03-15", "工资", 0.2, 2},
      {1, 0, "2024-03-16", "2024-03-16", "工资", 0.3, 2},
      {0, 0, "2024-03-20", "2024-03-20", "无此类别", 33, 1},
      {1, 0, "2024-03-20", "2024-03-20", "停用", 44, 1},
      {0, 0, "2024-03-21", "2024-03-21", "O'Neil", 12.5, 1},
  };
}

// 其他 is registered once for income (typeflag 0) and once for expense (typeflag 1), while 工资 exists
// only as an income category although one of its bills is an expense. 停用 carries useflag 1, and
// 无此类别 is left out on purpose, so bills of both names must vanish from the category sums.
void AddCategories(StatsTest& t) {
  t.Exec({"insert into aa_chargetype (name,typeflag,useflag) values ('其他',0,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('其他',1,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('工资',0,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('停用',1,1)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('O''Neil',0,0)"});
}

// Expected sums for one name and kind: the s members take income, the f members expense. The zero
// defaults matter because QMap creates an entry on first access and the loop adds straight onto
// it.
struct Figures {
  int sCnt = 0;
  double sAmt = 0;
  int fCnt = 0;
  double fAmt = 0;
};

// Inclusive at both ends. An empty or malformed day parses to a null QDate, which sorts before
// real dates and so counts as outside the span.
bool InSpan(const QString& day, const DateSpan& span) {
  const QDate d = QDate::fromString(day, "yyyy-MM-dd");
  return d >= span.from && d <= span.to;
}

}  // namespace

class CategoryStats : public StatsTest {};

// Recomputes the sums in plain C++ for both date types and compares them with the statement. By
// booking date 其他 has an income of 100; by bill date that bill falls out (28 February) and the
// bills of 7 and 9 come in, giving 16. Either way five rows are expected: both kinds of 其他, both
// kinds of 工资, and the name with a quote.
TEST_F(CategoryStats, RowsMatchIndependentSumsPerNameAndKind) {
  AddCategories(*this);
  const QVector<Bill> bills = CategoryBills();
  AddBills(bills);
  const QStringList used = {"其他", "工资", "O'Neil"};  // names with a category in use

  for (int dateType : {0, 1}) {
    SCOPED_TRACE(dateType);
    reports::CategoryFilter filter;
    filter.period = {true, dateType, kStatsMarch};
    QMap<QString, Figures> expected;  // "name|kind"
    for (const Bill& b : bills) {
      // The audited bill of 500 is skipped along with the void one: only state 0 enters the
      // statistics. Date type 1 picks the booking date, 0 the bill date.
      if (b.state != 0 || !used.contains(b.category) || !InSpan(dateType ? b.act : b.bill, kStatsMarch))
        continue;
      Figures& f = expected[b.category + "|" + QString::number(b.type)];
      (b.type == 0 ? f.sCnt : f.fCnt) += 1;
      (b.type == 0 ? f.sAmt : f.fAmt) += b.amount;
    }
    const QStringList rows = Ran(reports::CategoryStatement(filter));
    // The loop below visits only the rows that came back, so a missing row would go unnoticed
    // without this count.
    ASSERT_EQ(rows.size(), expected.size()) << rows.join("\n").toStdString();
    for (const QString& row : rows) {
      const QStringList c = row.split('|');
      // A row holds figures of one kind only, so an income count of zero marks it as an expense
      // row. This is needed because the caption in c[1] does not tell the kind reliably.
      const int kind = c[3].toInt() != 0 ? 0 : 1;
      // Must come before the lookup below: operator[] on this map would insert a zeroed entry for
      // an unknown key and blur the cause of the failure.
      ASSERT_TRUE(expected.contains(c[0] + "|" + QString::number(kind))) << row.toStdString();
      const Figures f = expected[c[0] + "|" + QString::number(kind)];
      // The caption follows the registered category, not the bill. 工资 is registered as income
      // only, so its expense row still reads 收入; just the expense row of 其他 reads 支出.
      EXPECT_EQ(c[1], c[0] == "其他" && kind == 1 ? "支出" : "收入") << row.toStdString();
      EXPECT_NEAR(c[2].toDouble(), f.sAmt - f.fAmt, 1e-9);
      EXPECT_EQ(c[3].toInt(), f.sCnt);
      EXPECT_NEAR(c[4].toDouble(), f.sAmt, 1e-9);
      EXPECT_EQ(c[5].toInt(), f.fCnt);
      EXPECT_NEAR(c[6].toDouble(), f.fAmt, 1e-9);
    }
  }
}

// A join on the name alone would match 其他 twice and double its sums. The test checks that the name
// gives exactly two rows, then turns each result row into a drill-down condition and compares the
// bills found with the figures of that row.
TEST_F(CategoryStats, NameOfBothKindsCountedOncePerKindAndDrillDownSumsToItsRow) {
  AddCategories(*this);
  AddBills(CategoryBills());
  reports::CategoryFilter filter;
  filter.period = {true, 1, kStatsMarch};
  const QStringList rows = Ran(reports::CategoryStatement(filter));
  const QStringList other = rows.filter(QRegularExpression("^其他\\|"));
  ASSERT_EQ(other.size(), 2) << rows.join("\n").toStdString();
  for (const QString& row : rows) {
    const QStringList c = row.split('|');
    // The income count is what tells the condition which kind the row stands for: 1 for the income
    // row of 其他, 0 for its expense row. The name alone could not separate the two.
    const QString cond = reports::CategoryDrillCondition(filter, c[0], c[3].toInt(), QString());
    // The condition is a fragment that begins with "and", hence the "where 1=1" in front, and it
    // refers to the bill table as a, the alias set up by core::SaleListFrom.
    const QStringList drill =
        Rows("select count(1),round(sum(a.t_amt),6) from " + core::SaleListFrom + " where 1=1 " + cond);
    ASSERT_EQ(drill.size(), 1);
    const QStringList d = drill[0].split('|');
    // One of the two counts is zero in a row, so the sum is simply the count of the row's kind.
    // For the income row of 工资 that is 2 + 0, with the amounts 0.1 and 0.2.
    EXPECT_EQ(d[0].toInt(), c[3].toInt() + c[5].toInt()) << row.toStdString();
    EXPECT_NEAR(d[1].toDouble(), c[4].toDouble() + c[6].toDouble(), 1e-9) << row.toStdString();
  }
  // The statement the drill-down window runs lists the same bills.
  const QStringList first = rows[0].split('|');
  const QStringList listed = Rows(
      reports::DrillStatement(reports::CategoryDrillCondition(filter, first[0], first[3].toInt(), {})).Sql());
  EXPECT_EQ(listed.size(), first[3].toInt() + first[5].toInt());
}

TEST_F(CategoryStats, DaySplitCategoryChoiceAndResidueFreeZero) {
  AddCategories(*this);
  AddBills(CategoryBills());
  reports::CategoryFilter filter;
  filter.period = {true, 1, kStatsMarch};
  filter.byDay = true;
  filter.category = "工资";
  const QStringList rows = Ran(reports::CategoryStatement(filter));
  // 工资: income on the 15th (0.1 + 0.2), expense on the 16th (0.3).
  ASSERT_EQ(rows.size(), 2) << rows.join("\n").toStdString();
  // With the day split the date moves in as the second column, so the caption stands third here
  // and second without the split.
  EXPECT_TRUE(rows[0].startsWith("工资|2024-03-15|收入|")) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].startsWith("工资|2024-03-16|收入|")) << rows[1].toStdString();

  // Without the day split the difference is exactly zero, not a residue nor -0.
  filter.byDay = false;
  // by_c_t_amt of both rows: 0.3 and -0.3; their own figures have no residue.
  const QStringList sum =
      Ran(reports::CategoryStatement(filter), "select sum(by_c_t_amt), min(abs(by_s_t_amt-0.3)) from (%1)");
  ASSERT_EQ(sum.size(), 1);
  EXPECT_EQ(sum[0].split('|')[0].toDouble(), 0.0);
  // Needed beside the comparison above, since 0.0 == -0.0 holds and a negative zero would pass it.
  EXPECT_FALSE(std::signbit(sum[0].split('|')[0].toDouble()));
  // 0.1 + 0.2 in doubles is 0.30000000000000004, so an exact zero here means that the income sum
  // was rounded to 0.3. The expense row has an income of 0 and contributes 0.3 to the minimum,
  // which leaves the income row to decide it.
  EXPECT_EQ(sum[0].split('|')[1].toDouble(), 0.0);

  // A quote in the chosen name is a literal, not SQL.
  filter.category = "O'Neil";
  EXPECT_EQ(Ran(reports::CategoryStatement(filter)).size(), 1);
}

// Income of 0.1 + 0.2 and expense of 0.3 give rows whose differences must cancel. Unrounded, the
// total would be about 5.6e-17 instead of zero.
TEST_F(CategoryStats, ZeroDifferenceIsPositiveZero) {
  Exec({"insert into aa_chargetype (name,typeflag,useflag) values ('杂项',0,0)"});
  AddBills({{0, 0, "2024-03-02", "", "杂项", 0.1},
            {0, 0, "2024-03-02", "", "杂项", 0.2},
            {1, 0, "2024-03-02", "", "杂项", 0.3}});
  reports::CategoryFilter filter;
  filter.period = {true, 1, kStatsMarch};
  const QStringList rows = Ran(reports::CategoryStatement(filter), "select sum(by_c_t_amt) from (%1)");
  ASSERT_EQ(rows.size(), 1);
  // Looks at the text, since that is where a negative zero would show as a leading minus; the
  // numeric comparison below cannot tell it from zero.
  EXPECT_FALSE(rows[0].startsWith('-')) << rows[0].toStdString();
  EXPECT_EQ(rows[0].toDouble(), 0.0);
}

// The category sums and the summary as they are run equal the same sums as
// GROUP BY, row for row: by day or not, either date, and a period without bills.
TEST_F(CategoryStats, SummedRowsEqualTheirGroupBy) {
  AddCategories(*this);
  AddBills(CategoryBills());
  Exec({"insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values (1,'C01','甲',0,0)",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values (2,'C02','乙',0,0)"});
  // The first invoice lies one day before March and so falls into the opening figures of the
  // summary, the second on the last day of the period.
  AddInvoices({{1, 0, 0, "2024-02-29", 90.1, 0, 1}, {2, 1, 0, "2024-03-31", 0.7, 0, 2}});
  // January 2019 precedes the whole fixture, so neither the period nor the opening has anything to
  // sum.
  for (const DateSpan& span : {kStatsMarch, DateSpan{QDate(2019, 1, 1), QDate(2019, 1, 31)}}) {
    for (const int dateType : {0, 1}) {
      SCOPED_TRACE(QString("%1 %2").arg(span.from.year()).arg(dateType).toStdString());
      for (const bool byDay : {false, true}) {
        reports::CategoryFilter filter;
        filter.period = {true, dateType, span};
        filter.byDay = byDay;
        const reports::ReportStatement statement = reports::CategoryStatement(filter);
        // Ran and Rows take the same statement by two routes. The lists are compared unsorted, so
        // the order of the rows must agree as well as their figures.
        EXPECT_EQ(Ran(statement), Rows(statement.Sql())) << byDay;
      }
      reports::SummaryFilter summary;
      summary.period = {true, dateType, span};
      const reports::ReportStatement statement = reports::SummaryStatement(summary);
      const QStringList ran = Ran(statement);
      // Both companies are listed even for the empty period: a company without movements still
      // yields a row.
      EXPECT_EQ(ran.size(), 2);
      EXPECT_EQ(ran, Rows(statement.Sql()));
    }
  }
}

// Values the bill form never writes but an old or imported book may hold: a
// kind that is neither income nor expense, a kind or an amount stored as text,
// no category. The sums as they are read still equal the same sums as GROUP
// BY, by category (by day or not) and by month.
TEST_F(CategoryStats, OddStoredValuesSumAsTheirGroupBy) {
  AddCategories(*this);
  AddBills(CategoryBills());
  // The bills go in with ordinary values first because the fixture's fields are typed; the updates
  // below then plant the odd ones. Dates and amounts are chosen so that each update hits a single
  // bill: no shared fixture row is booked on 5 or 6 March or has an amount of 5.
  AddBills({{0, 0, "2024-03-05", "", "其他", 1.25},
            {1, 0, "2024-03-05", "", "其他", 2.5},
            {0, 0, "2024-03-06", "", "工资", 3},
            {1, 0, "2024-03-06", "", "工资", 4},
            {0, 0, "2024-03-07", "", "其他", 5}});
  // When SQLite turns text into a number it takes the longest numeric prefix, so '7.5元' counts as
  // 7.5 and '约3.25' as 0. Both routes have to treat such text alike.
  Exec({"update ss_sale set billtype=2 where actdate='2024-03-05' and billtype=0",
        "update ss_sale set billtype='一' where actdate='2024-03-05' and billtype=1",
        "update ss_sale set t_amt='约3.25' where actdate='2024-03-06' and billtype=0",
        "update ss_sale set t_amt='7.5元' where actdate='2024-03-06' and billtype=1",
        "update ss_sale set jsfs_name=NULL where t_amt=5"});
  // Proves that the columns kept the values as planted: one kind stored as text, two amounts as
  // text and one missing category make 4. The kind 2 is still an integer and is not counted.
  ASSERT_EQ(Rows("select count(*) from ss_sale where typeof(billtype)='text' or typeof(t_amt)='text' or "
                 "jsfs_name is null"),
            QStringList{"4"});
  for (const int dateType : {0, 1}) {
    for (const bool byDay : {false, true}) {
      SCOPED_TRACE(QString("date %1 by day %2").arg(dateType).arg(byDay).toStdString());
      reports::CategoryFilter filter;
      filter.period = {true, dateType, kStatsMarch};
      filter.byDay = byDay;
      // Rows of one name are in no set order among themselves (the odd kinds
      // meet both of its categories).
      const reports::ReportStatement statement = reports::CategoryStatement(filter);
      QStringList ran = Ran(statement);
      QStringList grouped = Rows(statement.Sql());
      ran.sort();
      grouped.sort();
      EXPECT_EQ(ran.join("\n").toStdString(), grouped.join("\n").toStdString());
    }
    reports::MonthFilter month;
    month.year = 2024;
    month.dateType = dateType;
    const reports::ReportStatement statement = reports::MonthStatement(month);
    const QStringList ran = Ran(statement);
    // Two empty lists would compare equal, so a minimum is required first. The fixture's valid
    // bills fall into February, March and April by booking date, and into February and March by
    // bill date.
    EXPECT_GE(ran.size(), 2);
    EXPECT_EQ(ran.join("\n").toStdString(), Rows(statement.Sql()).join("\n").toStdString());
  }
}

TEST_F(CategoryStats, FailingStatementReportsItsMessageAndLeavesNoRows) {
  Exec({"drop table ss_sale"});
  plat::db::MemTable table;
  reports::CategoryFilter filter;
  filter.period = {true, 1, kStatsMarch};
  // The failure is returned in the counts rather than thrown, which is how a caller gets a message
  // to show.
  const core::QueryCounts counts = reports::RunReportStatement(reports::CategoryStatement(filter), &table);
  EXPECT_FALSE(counts.loaded);
  EXPECT_TRUE(counts.error.contains("ss_sale")) << counts.error.toStdString();
  EXPECT_EQ(counts.rowCount, 0);
}

// A statistics run only reads: while its read transaction is open (the sums
// are in its temporary tables), a save on another connection commits at once
// instead of waiting for the window.
TEST_F(CategoryStats, ASaveCommitsWhileAStatementRuns) {
  AddCategories(*this);
  AddBills(CategoryBills());
  reports::CategoryFilter filter;
  filter.period = {true, 1, kStatsMarch};
  // Held in a named variable so that it lives until the end of the test. A temporary would be
  // destroyed at the end of this statement and the save below would meet no open reader.
  const reports::ReportRun run(reports::CategoryStatement(filter), m_def);

  plat::db::Connection writer(m_def);
  writer.Open();
  sqlite3_busy_timeout(writer.Handle(), 0);  // a lock held elsewhere fails the save at once
  // In SQLite's rollback journal mode an open reader blocks a commit; in WAL mode it does not. The
  // commit is therefore the step that matters here, not just the update.
  EXPECT_NO_THROW({
    plat::db::TransactionGuard save(writer);
    plat::db::ExecDirect(writer.Handle(),
                         "update ss_sale set m_remark='之后' where saleid=(select min(saleid) from ss_sale)");
    save.Commit();
  });
  EXPECT_EQ(Rows("select count(*) from ss_sale where m_remark='之后'"), QStringList{"1"});
}

class LedgerStats : public StatsTest {};

TEST_F(LedgerStats, BillLedgerFiltersAndTotals) {
  const QVector<Bill> bills = CategoryBills();
  AddBills(bills);
  // Pairs a filter with the rule, written in C++, for the fixture bills it must keep. The name
  // appears in the trace when a case fails.
  struct Case {
    const char* name;
    reports::LedgerFilter filter;
    std::function<bool(const Bill&)> keep;
  };
  reports::LedgerFilter base;
  base.period = {true, 1, kStatsMarch};
  auto in = [](const Bill& b) { return InSpan(b.act, kStatsMarch); };
  reports::LedgerFilter all = base;
  // Index 0 lifts the restriction on the state and 2 selects void bills. The untouched default
  // keeps state 0 only, as the first case below checks.
  all.billState.index = 0;
  reports::LedgerFilter voided = base;
  voided.billState.index = 2;
  reports::LedgerFilter income = base;
  // The choice is shifted by one against the stored kind: index 1 stands for bills of kind 0. The
  // refund choice below works alike, index 2 matching a stored flag of 1.
  income.billType.index = 1;
  reports::LedgerFilter refunded = base;
  refunded.refund.index = 2;
  reports::LedgerFilter company = base;
  company.companyOn = true;
  company.companyText = "X";
  company.companyId = 2;
  // The box stays ticked and the id 2 stays set, but with the text cleared the filter must not
  // apply, so the expectation equals that of the default case.
  reports::LedgerFilter companyEmptyText = company;
  companyEmptyText.companyText.clear();
  reports::LedgerFilter billDate = base;
  billDate.period.dateType = 0;
  // No categories are registered in this test, so the ledger has to list bills whatever their
  // category. By default that makes 8 bills: income 100 + 0.1 + 0.2 + 33 + 12.5 = 145.8, expense
  // 50 + 0.3 + 44 = 94.3. Lifting the state restriction adds the void and the audited bill, giving
  // 10.
  const QVector<Case> cases = {
      {"default", base, [&](const Bill& b) { return in(b) && b.state == 0; }},
      {"all states", all, [&](const Bill& b) { return in(b); }},
      {"void", voided, [&](const Bill& b) { return in(b) && b.state == 2; }},
      {"income", income, [&](const Bill& b) { return in(b) && b.state == 0 && b.type == 0; }},
      {"refunded", refunded, [&](const Bill& b) { return in(b) && b.state == 0 && b.refund == 1; }},
      {"company", company, [&](const Bill& b) { return in(b) && b.state == 0 && b.company == 2; }},
      {"company box empty", companyEmptyText, [&](const Bill& b) { return in(b) && b.state == 0; }},
      {"bill date", billDate,
       [&](const Bill& b) { return InSpan(b.bill.isEmpty() ? b.act : b.bill, kStatsMarch) && b.state == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int count = 0;
    double income = 0, expense = 0;
    for (const Bill& b : bills) {
      if (!c.keep(b)) continue;
      ++count;
      (b.type == 0 ? income : expense) += b.amount;
    }
    const QStringList rows = Rows("select count(1),sum(by_s_t_amt),sum(by_f_t_amt),sum(by_c_t_amt) from (" +
                                  reports::BillLedgerStatement(c.filter).Sql() + ")");
    const QStringList v = rows[0].split('|');
    EXPECT_EQ(v[0].toInt(), count);
    EXPECT_NEAR(v[1].toDouble(), income, 1e-9);
    EXPECT_NEAR(v[2].toDouble(), expense, 1e-9);
    EXPECT_NEAR(v[3].toDouble(), income - expense, 1e-9);
  }
}

TEST_F(LedgerStats, InvoiceLedgerTotalsWithSeveralSettlingBills) {
  // Only the first two invoices count: the third is void and the fourth is dated one day after the
  // period.
  AddInvoices({{1, 0, 0, "2024-03-01", 300, 250, 1},
               {2, 1, 0, "2024-03-31", 80, 0, 2},
               {3, 0, 2, "2024-03-05", 999, 0, 1},
               {4, 0, 0, "2024-04-01", 5, 0, 1}});
  // Invoice 1 is settled by two bills; the ledger lists it once.
  AddBills({{0, 0, "2024-03-02", "", "其他", 200, 1, 0, 1}, {0, 0, "2024-03-03", "", "其他", 50, 1, 0, 1}});
  reports::LedgerFilter filter;
  filter.period = {true, 1, kStatsMarch};
  const QStringList rows = Rows(
      "select count(1),sum(by_s_kp_amt),sum(by_f_kp_amt),sum(by_ys_amt),sum(by_ws_amt),sum(by_wf_amt) from "
      "(" +
      reports::InvoiceLedgerStatement(filter).Sql() + ")");
  // Two invoices, 300 issued and 80 received, 250 settled, leaving 300 - 250 = 50 to collect and
  // 80 - 0 = 80 to pay. A plain join to the two settling bills would list invoice 1 twice and make
  // the first figures 3 and 600.
  EXPECT_EQ(rows[0].toStdString(), "2|300|80|250|50|80");
  filter.billType.index = 2;
  EXPECT_EQ(Rows(reports::InvoiceLedgerStatement(filter).Sql()).size(), 1);
}

TEST_F(LedgerStats, LedgersReadTheLayoutsFieldsWithTheFiguresOfTheWholeRow) {
  AddInvoices({{1, 0, 0, "2024-03-01", 300, 250, 1}, {2, 1, 0, "2024-03-31", 80, 0, 2}});
  AddBills({{0, 0, "2024-03-02", "", "其他", 200, 1, 0, 1},
            {1, 0, "2024-03-03", "", "工资", 50.3, 2, 1, 0},
            {0, 2, "2024-03-04", "", "其他", 9, 1}});
  reports::LedgerFilter filter;
  filter.period = {true, 1, kStatsMarch};
  struct Case {
    const char* name;
    bool invoices;
    QStringList fields;
    int columns;      // read: the keys, the two dates and the fields, each once; 0: every column
    const char* sum;  // a figure of the ledger
  };
  // Four columns, the keys and the two dates, are read in any case, so two bill fields make 6. Six
  // bill fields make 9 rather than 10, because one of them is already among those four and must
  // not be read twice.
  const Case cases[] = {
      {"bill fields",
       false,
       {"billcode", "by_s_t_amt", "by_c_t_amt", "by_fp_billcode", "jszh_name", "BillType"},
       9,
       "by_c_t_amt"},
      {"bill fields with the computed invoice amount",
       false,
       {"by_fp_t_amt", "by_companyname"},
       6,
       "by_fp_t_amt"},
      {"invoice fields", true, {"fplb_no", "by_ys_amt", "by_tk_c_amt", "invoicebillid"}, 7, "by_ys_amt"},
      {"a field of someone's own layout", false, {"billcode", "no_such_field"}, 0, "by_c_t_amt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const reports::ReportStatement narrowed = c.invoices ? reports::InvoiceLedgerStatement(filter, c.fields)
                                                         : reports::BillLedgerStatement(filter, c.fields);
    const reports::ReportStatement whole =
        c.invoices ? reports::InvoiceLedgerStatement(filter) : reports::BillLedgerStatement(filter);
    // A field the ledger does not know makes it fall back to the full statement, so the two SQL
    // texts must be identical and there are no columns to count.
    if (c.columns == 0) {
      EXPECT_EQ(narrowed.Sql(), whole.Sql());
      continue;
    }
    const QStringList first = Rows("select * from (" + narrowed.Sql() + ") limit 1");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].count('|') + 1, c.columns) << first[0].toStdString();
    // group_concat strings the figure of the rows together one after another, so a changed row or
    // a different order shows up even where the total would stay the same.
    const QString figures = QStringLiteral("select count(1),group_concat(%1,';') from (").arg(c.sum);
    EXPECT_EQ(Rows(figures + narrowed.Sql() + ")"), Rows(figures + whole.Sql() + ")"));
  }
}

class SummaryStats : public StatsTest {};

TEST_F(SummaryStats, OpeningPeriodAndClosingMatchIndependentSums) {
  // Company 1 has a type with a name, company 2 a type id of 0 that matches no type, and company 3
  // is out of use. The third one has a bill of 70 but must not appear.
  Exec({"insert into aa_companytype (companytypeid,name) values (1,'客户')",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values (1,'C01','甲',1,0)",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values (2,'C02','乙',0,0)",
        "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values (3,'C03','停',0,1)"});
  const QVector<Bill> bills = {
      {0, 0, "2023-12-31", "", "其他", 100, 1},  // opening, across New Year
      {0, 0, "2024-01-01", "", "其他", 40, 1},
      {1, 0, "2024-01-31", "", "其他", 30, 1},
      {0, 2, "2024-01-10", "", "其他", 999, 1},  // void
      {0, 0, "2024-02-01", "", "其他", 5, 1},    // after the period
      {1, 0, "2023-06-01", "", "其他", 60, 2},
      {0, 0, "2024-01-15", "", "其他", 70, 3},  // counterparty out of use
  };
  const QVector<Invoice> invoices = {{1, 0, 0, "2023-11-30", 90, 0, 1},
                                     {2, 0, 0, "2024-01-31", 50, 0, 1},
                                     {3, 1, 0, "2024-01-02", 60, 0, 2},
                                     {4, 1, 2, "2024-01-02", 7, 0, 2}};
  AddBills(bills);
  AddInvoices(invoices);
  reports::SummaryFilter filter;
  filter.period = {true, 1, {QDate(2024, 1, 1), QDate(2024, 1, 31)}};
  const QStringList rows = Ran(reports::SummaryStatement(filter));
  ASSERT_EQ(rows.size(), 2) << rows.join("\n").toStdString();

  for (int company : {1, 2}) {
    SCOPED_TRACE(company);
    // Expected figures keyed like the result fields without their "by_" prefix, for example
    // "bq_sk_t_amt". The first part is qc for before the period, bq for within it and qm for the
    // closing; sk and fk are bills received and paid, kp and sp invoices issued and received.
    QMap<QString, double> e;
    for (const Bill& b : bills) {
      // Dates are compared as text, which works because yyyy-MM-dd sorts in calendar order.
      if (b.state != 0 || b.company != company || b.act > "2024-01-31") continue;
      const QString span = b.act < "2024-01-01" ? "qc" : "bq";
      const QString kind = b.type == 0 ? "sk" : "fk";
      e[span + "_" + kind + "_t_amt"] += b.amount;
      e[span + "_" + kind + "_cnt"] += 1;
    }
    for (const Invoice& i : invoices) {
      if (i.state != 0 || i.company != company || i.act > "2024-01-31") continue;
      const QString span = i.act < "2024-01-01" ? "qc" : "bq";
      const QString kind = i.type == 0 ? "kp" : "sp";
      e[span + "_" + kind + "_t_amt"] += i.amount;
      e[span + "_" + kind + "_cnt"] += 1;
    }
    // Closing is opening plus period: for company 1 the receipts are 100 + 40 = 140. Names that
    // had no movement are created as zero by the lookup.
    for (const QString f :
         {"sk_t_amt", "sk_cnt", "kp_t_amt", "kp_cnt", "fk_t_amt", "fk_cnt", "sp_t_amt", "sp_cnt"})
      e["qm_" + f] = e["qc_" + f] + e["bq_" + f];
    for (const QString p : {"qc", "bq", "qm"}) {
      e[p + "_sr_c_amt"] = e[p + "_sk_t_amt"] - e[p + "_kp_t_amt"];
      e[p + "_zc_c_amt"] = e[p + "_fk_t_amt"] - e[p + "_sp_t_amt"];
    }
    const QStringList figures = reports::SummaryFigureFields();
    const QStringList got =
        Ran(reports::SummaryStatement(filter), "select " + QStringList(figures).join(',') +
                                                   ",by_qm_sr_prompt,by_qm_zc_prompt,"
                                                   "by_companytype from (%1) where companyid=" +
                                                   QString::number(company))[0]
            .split('|');
    for (int k = 0; k < figures.size(); ++k) {
      // mid(3) cuts off "by_" to reach the keys built above, and value() yields 0 for a key that
      // was never filled.
      EXPECT_NEAR(got[k].toDouble(), e.value(figures[k].mid(3)), 1e-9) << figures[k].toStdString();
      EXPECT_FALSE(got[k].startsWith('-') && got[k].toDouble() == 0) << figures[k].toStdString();
    }
    if (company == 1) {
      // receipts 140 against invoices 140: no prompt; payments 30, no received invoice.
      EXPECT_EQ(got[30], "");
      // The 30 figures occupy indexes 0 to 29, so the two prompts and the company type follow at
      // 30, 31 and 32. A figure added to the list shifts these.
      EXPECT_EQ(got[31], "收票啦【收票小于付款】");
      EXPECT_EQ(got[32], "客户");
    } else {
      // paid 60 before the period, the invoice for it received in the period: settled, no prompt.
      EXPECT_EQ(got[31], "");
      EXPECT_EQ(got[32], "");
    }
  }
}

TEST(SummaryZeroFilterText, NamesThirtyFigures) {
  // Three spans with ten figures each: an amount and a count for four kinds of movement, plus two
  // differences.
  EXPECT_EQ(reports::SummaryFigureFields().size(), 30);
  // The conditions are joined with "or", so one figure other than zero is enough to keep a company
  // in the list.
  EXPECT_TRUE(reports::SummaryZeroFilter().startsWith("by_qc_sk_cnt<>0 or "));
}

}  // namespace statstest
