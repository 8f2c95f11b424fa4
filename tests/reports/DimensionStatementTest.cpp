// The statistics by account, business item, staff, department and
// counterparty against independent sums over the fixture's rows.
#include <cmath>

#include "DimensionFixture.h"
#include "data/PlannerStatistics.h"
#include "platform/db/WriteBarrier.h"
#include "statements/LedgerStatement.h"
#include "statements/MonthStatement.h"
#include "statements/SummaryStatement.h"

namespace statstest {
namespace {

using reports::Dimension;
using reports::StaffRole;

// Dimension tests pass this span to the filter, while the month check further down takes only its
// year, 2024.
const reports::DateSpan kMarch{QDate(2024, 3, 1), QDate(2024, 3, 31)};

// One way of running the dimension statement. Staff stands in the list twice because the role
// decides whose bills a member gets: those handled or those written as operator.
struct Kind {
  const char* name;
  Dimension dimension;
  StaffRole role;
};

const QVector<Kind> kKinds = {
    {"account", Dimension::Account, StaffRole::Handler},
    {"business item", Dimension::BusinessItem, StaffRole::Handler},
    {"staff as handler", Dimension::Staff, StaffRole::Handler},
    {"staff as operator", Dimension::Staff, StaffRole::Operator},
    {"department", Dimension::Department, StaffRole::Handler},
    {"counterparty", Dimension::Counterparty, StaffRole::Handler},
};

// Gives the key under which Expected files a row's figures and Members lists the member.
// Counterparties go by their id, all others by name, so a changed key here must change in the
// fixture too.
QString RowKey(const QVariantMap& row, Dimension dimension) {
  return dimension == Dimension::Counterparty ? row["companyid"].toString() : row["name"].toString();
}

void ExpectNear(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9) << what;
  EXPECT_FALSE(std::signbit(actual) && actual == 0.0) << what << " is a negative zero";
}

}  // namespace

TEST_F(DimensionTest, RowsMatchIndependentSumsForEveryDimensionAndPeriod) {
  struct Period {
    bool on;
    int dateType;
  };
  for (const Kind& kind : kKinds) {
    // The period is tried by both date types and then switched off, where the span is still filled
    // in but must not narrow the sums.
    for (const Period period : {Period{true, 1}, Period{true, 0}, Period{false, 1}}) {
      SCOPED_TRACE(QString("%1, period %2, date type %3")
                       .arg(kind.name)
                       .arg(period.on)
                       .arg(period.dateType)
                       .toStdString());
      reports::DimensionFilter filter;
      filter.period = {period.on, period.dateType, kMarch};
      filter.staffRole = kind.role;
      const QMap<QString, DimFigures> expected = Expected(kind.dimension, filter);
      const QVector<DimMember> members = Members(kind.dimension, kind.role);
      const QVector<QVariantMap> rows = Load(reports::DimensionStatement(kind.dimension, filter));
      // This has to stop the test, not just record a failure, since members[i] is read below by
      // the row's index.
      ASSERT_EQ(rows.size(), members.size());
      for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap& row = rows[i];
        const QString key = RowKey(row, kind.dimension);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(key, members[i].key);  // every member in use, in the statement's order
        EXPECT_EQ(row["name"].toString(), members[i].name);
        // The map is const, so a member without bills gets a default DimFigures here and no entry
        // is added.
        const DimFigures f = expected[key];
        EXPECT_EQ(row["by_s_cnt"].toInt(), f.sCnt);
        EXPECT_EQ(row["by_f_cnt"].toInt(), f.fCnt);
        ExpectNear(row["by_s_t_amt"].toDouble(), f.sAmt, "income");
        ExpectNear(row["by_f_t_amt"].toDouble(), f.fAmt, "expense");
        // The difference is income less expense: 150 in and 200 out must read -50.
        ExpectNear(row["by_c_t_amt"].toDouble(), f.sAmt - f.fAmt, "difference");
        // Only accounts carry an opening balance and a balance. With the period off the difference
        // covers all dates, so it must equal balance less opening: from 100, with 50 in and 20
        // out, the balance is 130 and the difference 30.
        if (kind.dimension == Dimension::Account) {
          ExpectNear(row["by_qc_amt"].toDouble(), f.opening, "opening balance");
          ExpectNear(row["by_b_amt"].toDouble(), f.balance, "balance");
          if (!period.on)
            ExpectNear(row["by_c_t_amt"].toDouble(), f.balance - f.opening, "difference over all dates");
        }
        if (kind.dimension == Dimension::Staff) {
          EXPECT_EQ(row["tablecode"].toString(), members[i].code);
          EXPECT_EQ(row["by_department_name"].toString(), members[i].extra);
        }
        if (kind.dimension == Dimension::Counterparty) {
          EXPECT_EQ(row["by_companytype"].toString(), members[i].extra);
        }
      }
    }
  }
}

// The member is picked by text, except for counterparties, where the key decides: text with id 0
// finds no row. A member out of use, or one who does not fit the role, also gives an empty result
// and not an error.
TEST_F(DimensionTest, MemberBoxNarrowsToOneMemberInUse) {
  struct Case {
    const char* name;
    Dimension dimension;
    StaffRole role;
    QString text;
    qint64 id;
    // The row count expected. With 1, the row's name and figures are checked as well, and the name
    // must equal the text.
    int rows;
  };
  const QVector<Case> cases = {
      {"quoted account", Dimension::Account, StaffRole::Handler, "O'Bank", 0, 1},
      {"account out of use", Dimension::Account, StaffRole::Handler, "旧账户", 0, 0},
      {"unknown item", Dimension::BusinessItem, StaffRole::Handler, "无此项目", 0, 0},
      {"quoted department", Dimension::Department, StaffRole::Handler, "O'Dept", 0, 1},
      {"handler", Dimension::Staff, StaffRole::Handler, "李四", 0, 1},
      {"handler who cannot log in, as operator", Dimension::Staff, StaffRole::Operator, "李四", 0, 0},
      {"counterparty by key", Dimension::Counterparty, StaffRole::Handler, "城南物业", 2, 1},
      {"typed text left without a key", Dimension::Counterparty, StaffRole::Handler, "随便", 0, 0},
      {"box empty: every member", Dimension::Department, StaffRole::Handler, "", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports::DimensionFilter filter;
    filter.period = {true, 1, kMarch};
    filter.memberOn = true;
    filter.memberText = c.text;
    filter.memberId = c.id;
    filter.staffRole = c.role;
    const QVector<QVariantMap> rows = Load(reports::DimensionStatement(c.dimension, filter));
    ASSERT_EQ(rows.size(), c.rows);
    if (c.rows == 1) {
      EXPECT_EQ(rows[0]["name"].toString(), c.text);
      // The chosen member keeps its figures; an account keeps its balance over every date.
      filter.memberOn = false;
      // The independent sums are taken with the member switch off and the one member is then
      // looked up in them, so the expected figures do not depend on the narrowing under test.
      const DimFigures f = Expected(c.dimension, filter)[RowKey(rows[0], c.dimension)];
      EXPECT_EQ(rows[0]["by_s_cnt"].toInt(), f.sCnt);
      ExpectNear(rows[0]["by_f_t_amt"].toDouble(), f.fAmt, "expense");
      if (c.dimension == Dimension::Account) ExpectNear(rows[0]["by_b_amt"].toDouble(), f.balance, "balance");
    }
  }
}

// Takes the condition built for each row, loads the bills it selects and adds them up again. Bills
// of 100 and 50 with type 0 and one of 30 with another type must meet a row with counts 2 and 1
// and amounts 150 and 30.
TEST_F(DimensionTest, BillsBehindEachRowAddUpToTheRow) {
  for (const Kind& kind : kKinds) {
    for (int dateType : {0, 1}) {
      SCOPED_TRACE(QString("%1, date type %2").arg(kind.name).arg(dateType).toStdString());
      reports::DimensionFilter filter;
      filter.period = {true, dateType, kMarch};
      filter.staffRole = kind.role;
      for (const QVariantMap& row : Load(reports::DimensionStatement(kind.dimension, filter))) {
        // The key must be the value the drill condition compares with: the id for counterparties,
        // the name otherwise.
        const QVariant key = kind.dimension == Dimension::Counterparty ? row["companyid"] : row["name"];
        const QString condition = reports::DimensionDrillCondition(kind.dimension, filter, key);
        int sCnt = 0, fCnt = 0;
        double sAmt = 0, fAmt = 0;
        for (const QVariantMap& bill : Load(reports::DrillStatement(condition))) {
          // A bill in any other state must not be listed, as the row's sums leave it out.
          EXPECT_EQ(bill["billstate"].toInt(), 0);
          (bill["billtype"].toInt() == 0 ? sCnt : fCnt) += 1;
          (bill["billtype"].toInt() == 0 ? sAmt : fAmt) += bill["t_amt"].toDouble();
        }
        SCOPED_TRACE(condition.toStdString());
        EXPECT_EQ(sCnt, row["by_s_cnt"].toInt());
        EXPECT_EQ(fCnt, row["by_f_cnt"].toInt());
        EXPECT_NEAR(sAmt, row["by_s_t_amt"].toDouble(), 1e-9);
        EXPECT_NEAR(fAmt, row["by_f_t_amt"].toDouble(), 1e-9);
      }
    }
  }
}

// Each statement's bills are summed as they are read: every table of sums
// reads its bills through an index, in its order, with nothing sorted.
TEST_F(DimensionTest, EveryStatementReadsThePeriodsBillsThroughAnIndex) {
  ASSERT_TRUE(data::PlannerStatistics::Ensure());  // as every data file carries them
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    reports::DimensionFilter filter;
    filter.period = {true, 1, kMarch};
    filter.staffRole = kind.role;
    const reports::ReportStatement statement = reports::DimensionStatement(kind.dimension, filter);
    // The account balance reads every valid bill, from its own index alone.
    ASSERT_EQ(statement.sums.size(), kind.dimension == Dimension::Account ? 2 : 1);
    for (const reports::BillSums& sums : statement.sums) {
      SCOPED_TRACE(sums.name.toStdString());
      // SQLite answers "explain query plan" with its plan and does not run the query. The plan's
      // rows are joined so that one search covers them all.
      const QString plan = Rows("explain query plan " + sums.Rows()).join("\n");
      // Both wordings are needed, because "USING COVERING INDEX" does not contain "USING INDEX".
      EXPECT_TRUE(plan.contains("USING INDEX") || plan.contains("USING COVERING INDEX"))
          << plan.toStdString();
      // SQLite names a temporary B-tree when it has to sort for grouping or ordering; without one,
      // the index already delivers the bills in the order of the sums.
      EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
      if (sums.name == "balances") {
        // A covering index holds every column the query needs, so the table's own rows are not
        // visited.
        EXPECT_TRUE(plan.contains("COVERING INDEX ix_ss_sale_state_account")) << plan.toStdString();
      }
    }
    // The statement joins the summed rows to its members; the bills are not read again.
    EXPECT_FALSE(statement.RunSql().contains("ss_sale"));
    // Each member meets its row through the index of the summed table: ten
    // thousand counterparties never read the summed rows whole each.
    const QString run = Ran(statement, "explain query plan %1").join("\n");
    for (const reports::BillSums& sums : statement.sums) {
      // SEARCH means that SQLite goes to the matching rows through an index, where SCAN would read
      // the whole table. The wording is SQLite's own and can change between its releases.
      EXPECT_TRUE(run.contains("SEARCH TABLE sums_" + sums.name + " AS ")) << run.toStdString();
    }
  }
}

// The sums as they are run equal the same sums as GROUP BY, row for row and
// to the last digit shown: every dimension and the months, with names that
// need quoting, bills of other states, and a period without bills.
TEST_F(DimensionTest, SummedRowsEqualTheirGroupBy) {
  // The second span has no bills, so its rows come from the members alone.
  const QVector<reports::DateSpan> spans = {kMarch, {QDate(2019, 1, 1), QDate(2019, 12, 31)}};
  for (const reports::DateSpan& span : spans) {
    for (const Kind& kind : kKinds) {
      for (const int dateType : {0, 1}) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(kind.name).arg(span.from.year()).arg(dateType).toStdString());
        reports::DimensionFilter filter;
        filter.period = {true, dateType, span};
        filter.staffRole = kind.role;
        const reports::ReportStatement statement = reports::DimensionStatement(kind.dimension, filter);
        const QStringList ran = Ran(statement);
        // Ran works through the summed tables, while Sql() gives the same statement as one query.
        // Both come back as lists of text, so order and shown digits count too.
        EXPECT_EQ(ran, Rows(statement.Sql()));
        // Two empty lists would be equal as well, so the comparison only counts when there are
        // rows.
        EXPECT_FALSE(ran.isEmpty());
      }
    }
    for (const int dateType : {0, 1}) {
      SCOPED_TRACE(QString("month %1 %2").arg(span.from.year()).arg(dateType).toStdString());
      reports::MonthFilter month;
      // The month statement covers a whole year, so only the span's year is used.
      month.year = span.from.year();
      month.dateType = dateType;
      const reports::ReportStatement statement = reports::MonthStatement(month);
      EXPECT_EQ(Ran(statement), Rows(statement.Sql()));
    }
  }
}

// A run keeps its sums in temporary tables and commits nothing: a book that
// takes no more saves (found damaged, or replaced under the program) still
// shows every statistics window, run after run.
TEST_F(DimensionTest, ABookThatTakesNoMoreSavesStillShowsItsStatistics) {
  // The refusal outlives this test body, so it must be lifted again before other tests write.
  plat::db::RefuseWrites(m_app->DataFile(), QStringLiteral("数据文件已损坏"));
  // The destructor lifts the refusal however the body is left, and before the fixture's TearDown,
  // since locals are destroyed first.
  struct Lift {
    ~Lift() { plat::db::ClearWriteRefusals(); }
  } lift;
  reports::SummaryFilter summary;
  summary.period = {true, 1, kMarch};
  // The second round runs where the first has already made its temporary tables, so leftovers must
  // not get in its way.
  for (int run = 0; run < 2; ++run) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(kind.name);
      reports::DimensionFilter filter;
      filter.period = {true, 1, kMarch};
      filter.staffRole = kind.role;
      EXPECT_EQ(Load(reports::DimensionStatement(kind.dimension, filter)).size(),
                Members(kind.dimension, kind.role).size());
    }
    // Only the number of rows is compared here; a load that failed on the refusal would come back
    // short.
    EXPECT_EQ(Load(reports::SummaryStatement(summary)).size(),
              Rows(reports::SummaryStatement(summary).Sql()).size());
  }
}

}  // namespace statstest
