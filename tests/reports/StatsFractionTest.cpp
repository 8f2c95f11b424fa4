// Amounts with cents in every statistics statement and bill list, whichever
// kind of bill comes first: an income of 1000 and an expense of 0.90, in both
// orders. A computed column that meets a whole 0 first must not cut the 0.90.
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "ReportWindowProbe.h"
#include "StatsFixture.h"
#include "datamodule/DataModuleStyles.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "reports/TFrm_RE_SaleDetail2.h"
#include "statements/CategoryStatement.h"
#include "statements/DimensionStatement.h"
#include "statements/LedgerStatement.h"
#include "statements/MonthStatement.h"
#include "statements/SummaryStatement.h"

namespace statstest {
namespace {

using reports::Dimension;
using reports::StaffRole;

// The two bills of a fixture, in key order.
struct Order {
  const char* name;
  // Decides which bill takes key 1 and code B1; the other gets key 2 and B2.
  bool incomeFirst;
};
const Order kOrders[] = {{"income first", true}, {"expense first", false}};

// Runs each test once per entry of kOrders. The amounts are the same in both runs; only keys,
// codes and insert order change, so a result that depends on the first row read shows up as a
// failure in one of them.
class StatsFractions : public StatsTest, public ::testing::WithParamInterface<Order> {
 protected:
  void SetUp() override {
    // Has to come first: Exec needs the definition registered there, and that step also empties
    // the category and counterparty tables, so the fixed ids 1 and 2 below are free.
    StatsTest::SetUp();
    data::InstallDataModuleStyles();
    Exec({"delete from aa_chargeaccount", "delete from aa_chargeitem", "delete from aa_department",
          "delete from aa_staff", "insert into aa_chargetype (name,typeflag,useflag) values ('工资',0,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('房租',1,0)",
          "insert into aa_chargeaccount (name,qc_amt,useflag) values ('现金',0,0)",
          "insert into aa_chargeaccount (name,qc_amt,useflag) values ('银行',0,0)",
          "insert into aa_chargeitem (name,useflag) values ('甲项目',0)",
          "insert into aa_chargeitem (name,useflag) values ('乙项目',0)",
          "insert into aa_department (name,useflag) values ('财务部',0)",
          "insert into aa_department (name,useflag) values ('销售部',0)",
          "insert into aa_staff (tablecode,name,loginflag,jbr_flag,useflag) values ('S01','张三',1,1,0)",
          "insert into aa_staff (tablecode,name,loginflag,jbr_flag,useflag) values ('S02','李四',1,1,0)",
          "insert into aa_companytype (companytypeid,name) values (1,'客户')",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
          "(1,'C01','华东贸易',1,0)",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
          "(2,'C02','城南物业',1,0)"});
    // Each bill has members of its own, so every dimension lists one row per bill.
    const QString income = QStringLiteral(
        "(%1,0,0,'2024-03-01','2024-03-01','工资',1000,'现金','甲项目','财务部','张三','张三',1,0,'B%1')");
    // %1 is the key and the digit of the code, %2 the linked invoice. The income bill has 0 in
    // that last place, so it stays without an invoice even though an income invoice is written
    // too.
    const QString expense = QStringLiteral(
        "(%1,1,0,'2024-03-02','2024-03-02','房租',0.9,'银行','乙项目','销售部','李四','李四',2,%2,'B%1')");
    const bool incomeFirst = GetParam().incomeFirst;
    // The expense bill and its invoice share a key in either order: 2 and 2 when the income comes
    // first, otherwise 1 and 1. The expense invoice is fully settled (0.9 of 0.9), the income
    // invoice fully open (0 of 1000).
    Exec(
        {"insert into ss_invoicebill (invoicebillid,billtype,billstate,actdate,billdate,t_amt,yj_amt,wj_amt,"
         "companyid,billcode) values (" +
             QString(incomeFirst ? "1,0,0,'2024-03-01','2024-03-01',1000,0,1000,1,'I1'),(2,1,0,'2024-03-02',"
                                   "'2024-03-02',0.9,0.9,0,2,'I2')"
                                 : "1,1,0,'2024-03-02','2024-03-02',0.9,0.9,0,2,'I1'),(2,0,0,'2024-03-01',"
                                   "'2024-03-01',1000,0,1000,1,'I2')"),
         "insert into ss_sale "
         "(saleid,billtype,billstate,actdate,billdate,jsfs_name,t_amt,jszh_name,ywxm_name,"
         "department_name,op_name,jbr_name,companyid,invoicebillid,billcode) values " +
             (incomeFirst ? income.arg(1) + "," + expense.arg(2).arg(2)
                          : expense.arg(1).arg(1) + "," + income.arg(2))});
  }

  // Loads a statement and checks that every row adds up (balance = income -
  // expense) and that the two columns sum to the fixture's amounts.
  void ExpectFigures(const reports::ReportStatement& statement, const QString& income, const QString& expense,
                     const QString& balance, int rows, double incomeSum = 1000, double expenseSum = 0.9) {
    plat::db::MemTable table;
    // A failed load or a wrong row count ends only this helper, not the calling test, which goes
    // on to its next statement.
    const core::QueryCounts counts = reports::RunReportStatement(statement, &table);
    ASSERT_TRUE(counts.loaded) << counts.error.toStdString();
    ASSERT_EQ(table.RecordCount(), rows);
    double incomes = 0, expenses = 0;
    for (table.First(); !table.Eof(); table.Next()) {
      const QVariant s = table.FieldByName(income).Value();
      const QVariant f = table.FieldByName(expense).Value();
      // The type is checked on each row, the zero ones included: a column taken as whole numbers
      // from a leading 0 would be caught here even before its sum is compared.
      EXPECT_EQ(s.typeId(), QMetaType::Double) << income.toStdString() << " row " << table.RecNo();
      EXPECT_EQ(f.typeId(), QMetaType::Double) << expense.toStdString() << " row " << table.RecNo();
      incomes += s.toDouble();
      expenses += f.toDouble();
      // An empty balance name skips this check, for column pairs that have no difference column.
      if (!balance.isEmpty()) {
        EXPECT_NEAR(table.FieldByName(balance).AsFloat(), s.toDouble() - f.toDouble(), 1e-9)
            << "row " << table.RecNo() << " adds up";
      }
    }
    // The tolerance is far below a cent, so 0.9 turned into 0 or 1 fails.
    EXPECT_NEAR(incomes, incomeSum, 1e-12) << income.toStdString();
    EXPECT_NEAR(expenses, expenseSum, 1e-12) << expense.toStdString();
  }
};

TEST_P(StatsFractions, EveryStatementKeepsTheCents) {
  reports::PeriodFilter all;
  all.on = false;
  reports::LedgerFilter ledger;
  ledger.period = all;
  // Both bills carry state 0, so this filter keeps the two of them.
  ledger.billState = {true, 0};
  ExpectFigures(reports::BillLedgerStatement(ledger), "by_s_t_amt", "by_f_t_amt", "by_c_t_amt", 2);
  // Only the expense bill has an invoice: the other row's invoice amounts are a whole 0.
  ExpectFigures(reports::BillLedgerStatement(ledger), "by_fp_t_amt", "by_fp_yj_amt", "", 2, 0.9, 0.9);
  ExpectFigures(reports::DrillStatement(""), "by_s_t_amt", "by_f_t_amt", "by_c_t_amt", 2);
  // The amounts now come from the two invoices, which were written with the same 1000 and 0.9 as
  // the bills.
  ExpectFigures(reports::InvoiceLedgerStatement(ledger), "by_s_kp_amt", "by_f_kp_amt", "by_c_kp_amt", 2);

  struct Kind {
    const char* name;
    Dimension dimension;
    StaffRole role;
  };
  // Staff is listed twice because a bill stores two staff names, op_name and jbr_name. The fixture
  // writes the same person in both, so either role gives two rows.
  for (const Kind& k : {Kind{"account", Dimension::Account, StaffRole::Handler},
                        Kind{"business item", Dimension::BusinessItem, StaffRole::Handler},
                        Kind{"staff as handler", Dimension::Staff, StaffRole::Handler},
                        Kind{"staff as operator", Dimension::Staff, StaffRole::Operator},
                        Kind{"department", Dimension::Department, StaffRole::Handler},
                        Kind{"counterparty", Dimension::Counterparty, StaffRole::Handler}}) {
    SCOPED_TRACE(k.name);
    reports::DimensionFilter filter;
    filter.period = all;
    filter.staffRole = k.role;
    ExpectFigures(reports::DimensionStatement(k.dimension, filter), "by_s_t_amt", "by_f_t_amt", "by_c_t_amt",
                  2);
  }

  reports::CategoryFilter category;
  category.period = all;
  ExpectFigures(reports::CategoryStatement(category), "by_s_t_amt", "by_f_t_amt", "by_c_t_amt", 2);

  reports::SummaryFilter summary;
  // The range covers 1 and 2 March 2024, and each bill has equal actdate and billdate, so the
  // choice of date type can't change the figures.
  summary.period = {true, 1, {QDate(2024, 1, 1), QDate(2024, 12, 31)}};
  ExpectFigures(reports::SummaryStatement(summary), "by_bq_sk_t_amt", "by_bq_fk_t_amt", "", 2);
  // One row per counterparty again, this time with the invoice totals: 1000 for the first and 0.9
  // for the second.
  ExpectFigures(reports::SummaryStatement(summary), "by_qm_kp_t_amt", "by_qm_sp_t_amt", "", 2);

  reports::MonthFilter month;
  // Both bills fall in March, so a single row holds 1000 and 0.9 side by side and its balance must
  // be 999.1.
  month.year = 2024;
  ExpectFigures(reports::MonthStatement(month), "by_s_t_amt", "by_f_t_amt", "by_c_t_amt", 1);
}

// The texts of a grid's data and footer rows in the columns of `fields`.
struct ShownFigures {
  QVector<QStringList> rows;
  QStringList footer;
};

// Looks the columns up by field name and returns their texts in the order of `fields`, so the
// expectations don't depend on how the grid arranges its columns.
ShownFigures Shown(const plat::ui::DataGrid& grid, const QStringList& fields) {
  const plat::exporter::DisplayedRows shown = grid.Snapshot(plat::ui::RowScope::All);
  QVector<int> columns;
  for (const QString& field : fields) {
    int at = -1;
    for (int c = 0; c < shown.columns.size(); ++c) {
      if (shown.columns[c].field == field) at = c;
    }
    // A missing field is reported without stopping; its -1 stays in the list and yields empty
    // texts, which keeps the other columns in place.
    EXPECT_GE(at, 0) << field.toStdString();
    columns << at;
  }
  ShownFigures out;
  for (const plat::exporter::ExportRow& row : shown.rows) {
    QStringList texts;
    for (int c : columns) texts << (c >= 0 ? row.cells[c].text : QString());
    // Rows of any other kind are passed over, and without a footer row the footer list stays
    // empty.
    if (row.kind == plat::exporter::RowKind::Data) out.rows << texts;
    if (row.kind == plat::exporter::RowKind::Footer) out.footer = texts;
  }
  return out;
}

TEST_P(StatsFractions, LedgerGridAndFooterShowTheCents) {
  reports::TFrm_RE_SaleDetail2 window;
  Show(window);
  const ShownFigures shown = Shown(*window.Grid(), {"billcode", "by_s_t_amt", "by_f_t_amt", "by_c_t_amt"});
  ASSERT_EQ(shown.rows.size(), 2);
  for (const QStringList& row : shown.rows) {
    // The row is recognised by its code, not its position, so the test holds whichever way the
    // grid sorts. With the expense first, B2 is the income.
    const bool income = row[0] == (GetParam().incomeFirst ? "B1" : "B2");
    EXPECT_EQ(row.mid(1),
              income ? QStringList({"1,000.00", "0.00", "1,000.00"}) : QStringList({"0.00", "0.90", "-0.90"}))
        << row.join(" ").toStdString();
  }
  // The code column has no total, and the balance is 1000 - 0.90 = 999.10.
  EXPECT_EQ(shown.footer, QStringList({"", "1,000.00", "0.90", "999.10"}));

  // The rows hold the fields of the shown columns and the keys a row opens
  // by, not every column of the bill; a reload of the rows alone reads the same.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load == 0 ? "layout load" : "rows-only load");
    // The first pass looks at what showing the window loaded; the second starts a new query and
    // waits for it before reading the rows.
    if (load == 1) WaitForLoad(window, [&window] { window.StartStatQuery(); });
    plat::db::MemTable& rows = window.Rows();
    for (const char* field : {"saleid", "billtype", "billcode", "by_c_t_amt", "by_fp_billcode"})
      EXPECT_TRUE(rows.FindField(field)) << field;
    // companyid is a column the fixture fills in ss_sale, so finding it here would mean that the
    // query fetched more of the bill than the grid needs.
    for (const char* field : {"cnamt", "f1", "qy1", "companyid"})
      EXPECT_FALSE(rows.FindField(field)) << field;
    // Still two after the second pass: a reload replaces the rows and does not append to them.
    EXPECT_EQ(rows.RecordCount(), 2);
  }
  window.close();
}

INSTANTIATE_TEST_SUITE_P(BothOrders, StatsFractions, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // suffixes, so the names with spaces in kOrders can't be used.
                           return info.param.incomeFirst ? std::string("IncomeFirst")
                                                         : std::string("ExpenseFirst");
                         });

}  // namespace
}  // namespace statstest
