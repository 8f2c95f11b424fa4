// The invoice query over a file of 200,000 invoices: the window's first page
// with its count (the 今日 node by entry date, the root 全部, and a search by
// invoice number), through the window's loader, against the same two
// statements run bare on one handle.
#include <benchmark/benchmark.h>

#include "BenchDocumentPages.h"
#include "bills/InvoiceSearch.h"
#include "bills/QueryConditions.h"
#include "core/Globals.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace {

constexpr int kInvoices = 200000;
const QString kDef = QStringLiteral("bench_invoices");
const QDate kToday(2024, 3, 5);

// Invoices over four years up to today, both kinds, newest keys on the latest days.
void FillInvoices(sqlite3* db) {
  BenchExec(db, "BEGIN IMMEDIATE");
  BenchExec(
      db,
      "insert into aa_company(companyid,name,namecode,tablecode,useflag) values(1,'甲公司','JGS','C1',0)");
  InsertOverFourYears(
      db,
      "insert into ss_invoicebill(invoicebillid,billdate,op_name,billtype,billcode,actdate,companyid,"
      "company_name,fplb_name,fplb_no,t_amt,yj_amt,wj_amt,tk_amt,billstate) values(?1,?2,'管理员',"
      "?1 % 2,'KP-' || ?1,?2,?1 % 3,'甲公司','专用发票','NO-' || ?1,?1 * 0.25,0,?1 * 0.25,0,0)",
      kInvoices, kToday);
  BenchExec(db, "update xt_tablekey set maxkey=200000 where tablename='ss_invoicebill'");
  BenchExec(db, "COMMIT");
}

BenchDocumentData& Data() {
  static BenchDocumentData data(kDef, FillInvoices, kToday);
  return data;
}

bills::DocumentListSql Sql() {
  return {core::InvoiceListFrom, core::InvoiceListFields, QStringLiteral("ss_invoicebill"),
          QStringLiteral("invoicebillid")};
}

// Node `node` by entry date; search item 6 (发票号码) for "NO-19999" when `search` is set.
QString Condition(int node, bool search = false) {
  const QString searchCondition =
      search ? bills::InvoiceSearchCondition(6, QStringLiteral("NO-19999")) : QStringLiteral("1=1");
  return bills::ListCondition(searchCondition, node, "a.billdate", 0, kToday);
}

void Window(benchmark::State& state, int node, bool search) {
  Data();
  TimeDocumentPage(state, Sql, Condition(node, search), true);
}

// The same statements, stepped through on one handle opened once.
void Bare(benchmark::State& state, int node, bool search) {
  BenchDocumentData& data = Data();
  const bills::DocumentPageStatements sql =
      bills::DocumentPageSql(Sql(), Condition(node, search), true, 1, 30);
  TimeBareDocumentPage(state, data.path, data.password, sql, [](sqlite3_stmt* stmt) {
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
      ++rows;
    }
    benchmark::DoNotOptimize(rows);
  });
}

void BM_InvoiceFirstPageToday(benchmark::State& state) { Window(state, bills::kTreeToday, false); }
void BM_InvoiceFirstPageTodayBare(benchmark::State& state) { Bare(state, bills::kTreeToday, false); }
void BM_InvoiceFirstPageAll(benchmark::State& state) { Window(state, bills::kTreeRoot, false); }
void BM_InvoiceFirstPageAllBare(benchmark::State& state) { Bare(state, bills::kTreeRoot, false); }
void BM_InvoiceSearchNumber(benchmark::State& state) { Window(state, bills::kTreeRoot, true); }
void BM_InvoiceSearchNumberBare(benchmark::State& state) { Bare(state, bills::kTreeRoot, true); }
BENCHMARK(BM_InvoiceFirstPageToday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceFirstPageTodayBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceFirstPageAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceFirstPageAllBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceSearchNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceSearchNumberBare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
