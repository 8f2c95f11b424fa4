// The statistics by account, business item, staff (as handler and as
// operator), department and counterparty, and the twelve monthly sums of a
// year, over 1,000,000 bills for the year 2024: the report run (statement
// through the select helper into a memory table) against the best bare form
// of the same figures on one handle: the bills stepped bare and summed into a
// hash map while they are read, and the members stepped into vectors.
// Two years of bills (2023 and 2024), a tenth of them voided, over 20
// accounts, 60 business items, 200 staff, 30 departments and 10,000
// counterparties of 20 types.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "BenchReports.h"
#include "platform/db/Sqlite.h"
#include "statements/DimensionStatement.h"
#include "statements/MonthStatement.h"

namespace {

constexpr int kBills = 1000000;
constexpr int kCompanies = 10000;
const QString kDef = QStringLiteral("bench_dimensions");

void Fill(sqlite3* db) {
  BenchExec(db, "BEGIN IMMEDIATE");
  BenchExec(db,
            "delete from aa_chargeaccount; delete from aa_chargeitem; delete from aa_department; delete from "
            "aa_staff;"
            "delete from aa_company; delete from aa_companytype");
  BenchExec(db,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<199) "
            "INSERT INTO aa_staff(tablecode,name,department_name,loginflag,jbr_flag,useflag) "
            "SELECT printf('S%03d',i),'员工' || i,'部门' || (i % 30),i % 2,1,0 FROM n");
  BenchExec(db,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<59) "
            "INSERT INTO aa_chargeitem(name,useflag) SELECT '项目' || i,0 FROM n");
  BenchExec(db,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<29) "
            "INSERT INTO aa_department(name,useflag) SELECT '部门' || i,0 FROM n");
  BenchExec(db,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<19) "
            "INSERT INTO aa_chargeaccount(name,qc_amt,useflag) SELECT '账户' || i,i*100.5,0 FROM n");
  BenchExec(db,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20) "
            "INSERT INTO aa_companytype(companytypeid,name) SELECT i,'类别' || i FROM n");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into aa_company(companyid,tablecode,name,companytypeid,useflag) values(?1,"
                     "printf('C%06d',?1),'单位' || ?1,1 + ?1 % 20,0)",
                     -1, &stmt, nullptr);
  for (int i = 1; i <= kCompanies; ++i) {
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  // Day d of 730 from 2023-01-01; the bill date a day before the booking date.
  InsertNumberedRows(
      db,
      "insert into ss_sale(saleid,billtype,billstate,billcode,billdate,actdate,companyid,jszh_name,"
      "ywxm_name,department_name,op_name,jbr_name,t_amt) values(?1,?1 % 2,"
      "CASE WHEN ?1 % 10=0 THEN 2 ELSE 0 END,'SR' || ?1,"
      "date('2023-01-01','+' || (?1 % 730) || ' days','-1 day'),"
      "date('2023-01-01','+' || (?1 % 730) || ' days'),1 + ?1 % 10000,'账户' || (?1 % 20),"
      "'项目' || (?1 % 60),'部门' || (?1 % 30),'员工' || (?1 % 200),'员工' || ((?1 / 7) % 200),"
      "(?1 % 1999) * 0.35)",
      kBills);
  BenchExec(db, "COMMIT");
}

struct BenchData : BenchReportData {
  BenchData() : BenchReportData(kDef, Fill) {}
};

BenchData& Data() {
  static BenchData data;
  return data;
}

const char* const kNames[] = {"account",    "business item", "staff as handler", "staff as operator",
                              "department", "counterparty",  "twelve months"};

reports::ReportStatement Statement(int report) {
  if (report == 6) return reports::MonthStatement({2024, 1, false, QString(), 0});
  reports::DimensionFilter filter;
  filter.period = {true, 1, {QDate(2024, 1, 1), QDate(2024, 12, 31)}};
  static const reports::Dimension dimensions[] = {
      reports::Dimension::Account, reports::Dimension::BusinessItem, reports::Dimension::Staff,
      reports::Dimension::Staff,   reports::Dimension::Department,   reports::Dimension::Counterparty};
  filter.staffRole = report == 3 ? reports::StaffRole::Operator : reports::StaffRole::Handler;
  return reports::DimensionStatement(dimensions[report], filter);
}

void BM_Report(benchmark::State& state) {
  Data();
  const int rows = TimeReport(state, Statement(int(state.range(0))));
  state.SetLabel(kNames[state.range(0)]);
  state.counters["rows"] = rows;
}

// The members each statement joins its sums to.
const char* const kMembers[] = {"select name,qc_amt,useflag from aa_chargeaccount",
                                "select name,useflag from aa_chargeitem",
                                "select tablecode,name,department_name,jbr_flag,useflag from aa_staff",
                                "select tablecode,name,department_name,loginflag,useflag from aa_staff",
                                "select name,useflag from aa_department",
                                "select a.companyid,a.name,a.useflag,d.name from aa_company a left join "
                                "aa_companytype d on a.companytypeid=d.companytypeid",
                                ""};

void BM_Bare(benchmark::State& state) {
  BenchData& data = Data();
  const reports::ReportStatement statement = Statement(int(state.range(0)));
  int keys = 0;
  for (auto _ : state) keys = StepSumsBare(data.bare, statement, kMembers[state.range(0)]);
  if (keys < 0) state.SkipWithError(sqlite3_errmsg(data.bare));
  state.SetLabel(kNames[state.range(0)]);
  state.counters["keys"] = keys;
}

BENCHMARK(BM_Report)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bare)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
