// The bill query and the bill save over a file of 1,000,000 bills:
//  - the query window's first page with its count (the 今日 node and the
//    root 全部), through the window's loader, against the same two statements
//    run bare on one handle with the rows kept in plain vectors;
//  - a date-tree node's list load (本月) against its bare statements;
//  - one bill saved from the window's request builder to the reply, against
//    a bare single-row insert transaction.
#include <benchmark/benchmark.h>

#include "BareRows.h"
#include "BenchDocumentPages.h"
#include "bills/BillSaveRequest.h"
#include "bills/QueryConditions.h"
#include "core/Globals.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace {

constexpr int kBills = 1000000;
const QString kDef = QStringLiteral("bench_bills");
const QDate kToday(2024, 3, 5);

// Bills over four years up to today, newest keys on the latest days.
void FillBills(sqlite3* db) {
  BenchExec(db, "BEGIN IMMEDIATE");
  BenchExec(
      db,
      "insert into aa_company(companyid,name,namecode,tablecode,useflag) values(1,'甲公司','JGS','C1',0)");
  InsertOverFourYears(
      db,
      "insert into ss_sale(saleid,billdate,op_name,billtype,billcode,actdate,companyid,company_name,"
      "jsfs_name,jszh_name,m_summary,t_amt) values(?1,?2,'管理员',?1 % 2,'SR-' || ?1,?2,?1 % 3,"
      "'甲公司','销售收入','现金','摘要' || ?1,?1 * 0.25)",
      kBills, kToday);
  BenchExec(db, "update xt_tablekey set maxkey=1000000 where tablename='ss_sale'");
  BenchExec(db, "COMMIT");
}

BenchDocumentData& Data() {
  static BenchDocumentData data(kDef, FillBills, kToday);
  return data;
}

bills::DocumentListSql Sql() {
  return {core::SaleListFrom, core::SaleListFields, QStringLiteral("ss_sale"), QStringLiteral("saleid")};
}

QString Condition(int node) {
  return bills::ListCondition(QStringLiteral("1=1"), node, "a.actdate", 0, kToday);
}

void Window(benchmark::State& state, int node, bool paged) {
  Data();
  TimeDocumentPage(state, Sql, Condition(node), paged);
}

// The same statements, stepped through on one handle opened once.
void Bare(benchmark::State& state, int node, bool paged) {
  BenchDocumentData& data = Data();
  const bills::DocumentPageStatements sql = bills::DocumentPageSql(Sql(), Condition(node), paged, 1, 30);
  TimeBareDocumentPage(state, data.path, data.password, sql, [](sqlite3_stmt* stmt) {
    // The rows kept in memory, as the window must to show them.
    const auto kept = StepIntoVectors(stmt);
    benchmark::DoNotOptimize(kept.size());
  });
}

void BM_FirstPageToday(benchmark::State& state) { Window(state, bills::kTreeToday, true); }
void BM_FirstPageTodayBare(benchmark::State& state) { Bare(state, bills::kTreeToday, true); }
void BM_FirstPageAll(benchmark::State& state) { Window(state, bills::kTreeRoot, true); }
void BM_FirstPageAllBare(benchmark::State& state) { Bare(state, bills::kTreeRoot, true); }
void BM_DateTreeThisMonth(benchmark::State& state) { Window(state, 5, true); }
void BM_DateTreeThisMonthBare(benchmark::State& state) { Bare(state, 5, true); }
BENCHMARK(BM_FirstPageToday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageTodayBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageAllBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateTreeThisMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateTreeThisMonthBare)->Unit(benchmark::kMillisecond);

void BM_SaveFromRequestBuilder(benchmark::State& state) {
  Data();
  bills::BillSave save;
  save.bill.billDate = kToday;
  save.bill.actDate = kToday;
  save.bill.companyName = QStringLiteral("甲公司");
  save.bill.companyId = 1;
  save.bill.categoryName = QStringLiteral("销售收入");
  save.bill.accountName = QStringLiteral("现金");
  save.bill.summary = QStringLiteral("benchmark");
  save.bill.amount = 1234.5;
  save.operatorName = QStringLiteral("管理员");
  for (auto _ : state) {
    const bills::BillSaveResult result = bills::SaveSaleBill(save);
    if (!result.reply.isEmpty()) state.SkipWithError(result.reply.toStdString().c_str());
  }
}
BENCHMARK(BM_SaveFromRequestBuilder)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_BareInsertTransaction(benchmark::State& state) {
  BenchDocumentData& data = Data();
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  int key = 2000000;
  for (auto _ : state) {
    BenchExec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into ss_sale(saleid,billdate,op_name,billtype,billcode,actdate,jsfs_name,jszh_name,"
        "t_amt) values(?1,'2024-03-05','管理员',0,'B-' || ?1,'2024-03-05','销售收入','现金',1234.5)",
        -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, ++key);
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    BenchExec(db, "COMMIT");
  }
  BenchExec(db, "delete from ss_sale where saleid>1500000");
  plat::db::CloseHandle(db);
}
BENCHMARK(BM_BareInsertTransaction)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
