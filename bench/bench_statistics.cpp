// The four statistics over 1,000,000 bills and 200,000 invoices for a
// one-month and a one-year period: the report run (statement through the
// select helper into a memory table) against the best bare form of the same
// figures on one handle. For the ledgers that is their statement stepped bare,
// every row kept in plain vectors of values; for the sums (category, summary)
// the bills stepped bare and summed into a hash map while they are read, and
// the members they are joined to (categories, counterparties) stepped into
// vectors.
// The ledger: two years of bills (2023 and 2024) over 10,000 counterparties
// and 40 categories, a tenth of them voided; invoices likewise. Each round
// runs every report and then its bare statement, so that neither side gets
// a warmer page cache by running first (BenchInterleaved.h).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "BareRows.h"
#include "BenchInterleaved.h"
#include "BenchReports.h"
#include "platform/db/Sqlite.h"
#include "statements/CategoryStatement.h"
#include "statements/LedgerStatement.h"
#include "statements/SummaryStatement.h"

namespace {

constexpr int kBills = 1000000;
constexpr int kInvoices = 200000;
constexpr int kCompanies = 10000;
constexpr int kCategories = 40;
const QString kDef = QStringLiteral("bench_statistics");

void Fill(sqlite3* db) {
  BenchExec(db, "BEGIN IMMEDIATE");
  BenchExec(db, "delete from aa_chargetype");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "insert into aa_chargetype(name,typeflag,useflag) values('类别' || ?1, ?1 % 2, 0)",
                     -1, &stmt, nullptr);
  for (int i = 0; i < kCategories; ++i) {
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db,
                     "insert into aa_company(companyid,tablecode,name,companytypeid,useflag) values(?1,"
                     "printf('C%06d',?1),'单位' || ?1,0,0)",
                     -1, &stmt, nullptr);
  for (int i = 1; i <= kCompanies; ++i) {
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  // Day d of 730 from 2023-01-01.
  InsertNumberedRows(
      db,
      "insert into ss_invoicebill(invoicebillid,billtype,billstate,billcode,billdate,actdate,companyid,"
      "t_amt,yj_amt,wj_amt) values(?1,?1 % 2,CASE WHEN ?1 % 10=0 THEN 2 ELSE 0 END,'FP' || ?1,"
      "date('2023-01-01','+' || (?1 % 730) || ' days'),date('2023-01-01','+' || (?1 % 730) || ' days'),"
      "1 + ?1 % 10000,(?1 % 997) * 1.25,0,(?1 % 997) * 1.25)",
      kInvoices);
  InsertNumberedRows(
      db,
      "insert into ss_sale(saleid,billtype,billstate,billcode,billdate,actdate,companyid,jsfs_name,"
      "jszh_name,t_amt,invoicebillid) values(?1,?1 % 2,CASE WHEN ?1 % 10=0 THEN 2 ELSE 0 END,"
      "'SR' || ?1,date('2023-01-01','+' || (?1 % 730) || ' days'),"
      "date('2023-01-01','+' || (?1 % 730) || ' days'),1 + ?1 % 10000,'类别' || (?1 % 40),'现金',"
      "(?1 % 1999) * 0.35,CASE WHEN ?1 % 5=0 THEN 1 + ?1 % 200000 ELSE 0 END)",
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

reports::DateSpan Span(int months) {
  return months == 1 ? reports::DateSpan{QDate(2024, 3, 1), QDate(2024, 3, 31)}
                     : reports::DateSpan{QDate(2024, 1, 1), QDate(2024, 12, 31)};
}

reports::ReportStatement Statement(int report, int months) {
  const reports::PeriodFilter period{true, 1, Span(months)};
  switch (report) {
    case 0: {
      reports::CategoryFilter f;
      f.period = period;
      return reports::CategoryStatement(f);
    }
    case 1: {
      reports::LedgerFilter f;
      f.period = period;
      return reports::BillLedgerStatement(f);
    }
    case 2: {
      reports::LedgerFilter f;
      f.period = period;
      return reports::InvoiceLedgerStatement(f);
    }
    default: {
      reports::SummaryFilter f;
      f.period = period;
      return reports::SummaryStatement(f);
    }
  }
}

const char* const kNames[] = {"category", "bill_ledger", "invoice_ledger", "summary"};

void Report(benchmark::State& state, int report, int months) {
  Data();
  state.counters["rows"] = TimeReport(state, Statement(report, months));
}

// The members a report's sums are joined to.
QByteArray Members(int report) {
  if (report == 0) return "select name,typeflag,useflag from aa_chargetype";
  if (report == 3)
    return "select a.companyid,a.name,a.tablecode,a.useflag,f.name from aa_company a left join "
           "aa_companytype f on a.companytypeid=f.companytypeid";
  return {};
}

void Bare(benchmark::State& state, int report, int months) {
  BenchData& data = Data();
  const reports::ReportStatement statement = Statement(report, months);
  if (!statement.sums.isEmpty()) {
    int keys = 0;
    for (auto _ : state) keys = StepSumsBare(data.bare, statement, Members(report));
    if (keys < 0) state.SkipWithError(sqlite3_errmsg(data.bare));
    state.counters["keys"] = keys;
    return;
  }
  const QByteArray sql = statement.Sql().toUtf8();
  state.counters["rows"] = TimeBareReport(state, data.bare, sql, [](sqlite3_stmt* stmt) {
    // The rows kept in memory, as any window that shows them must.
    const auto kept = StepIntoVectors(stmt);
    return int(kept.size());
  });
}

void RegisterCases(int rounds) {
  std::vector<InterleavedCase> cases;
  for (int report = 0; report < 4; ++report) {
    for (int months : {1, 12}) {
      const std::string name = std::string(kNames[report]) + (months == 1 ? "_month" : "_year");
      cases.push_back({name, [report, months](benchmark::State& s) { Report(s, report, months); },
                       [report, months](benchmark::State& s) { Bare(s, report, months); }});
    }
  }
  RegisterInterleaved(cases, rounds);
}

}  // namespace

int main(int argc, char** argv) { return RunInterleaved(argc, argv, RegisterCases); }
