// Voiding 1,000 selected bills in one command (each bill checked, changed,
// its invoice settled again and its log row written, in a transaction of its
// own) against 1,000 bare single-row update transactions on one handle.
// The ledger: 50,000 bills, each fifth linked to one of 2,000 invoices; the
// 1,000 most recent bills are the selection. Every round starts from the same
// states.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <stdexcept>

#include "BenchPooledFile.h"
#include "bills/BillStatusBatch.h"
#include "bills/BillStatusChange.h"
#include "core/Globals.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace {

// Both benchmarks change the same bills, 49001 to 50000, in one ledger that is filled on first use
// and shared. Before each timed pass ResetSelection puts the bills' state back and empties the log
// through a handle of its own. The command goes through the program's batch operation, while the
// baseline steps a plain update on a bare handle.
constexpr int kBills = 50000;
constexpr int kInvoices = 2000;
constexpr int kSelected = 1000;
const QString kDef = QStringLiteral("bench_bill_status");

// One transaction holds the whole fill, so the 52,000 rows are not committed one by one.
void FillLedger(sqlite3* db) {
  BenchExec(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* stmt = nullptr;
  InsertNumberedRows(
      db,
      "insert into ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,t_amt,yj_amt,wj_amt)"
      " values(?1,0,'KP-' || ?1,'2024-01-02','2024-01-02',10000,0,10000)",
      kInvoices);
  // Parameter 1 feeds several columns: bill 7 gets type 1, code SR-7 and amount 1.75.
  sqlite3_prepare_v2(
      db,
      "insert into ss_sale(saleid,billdate,op_name,billtype,billcode,actdate,jsfs_name,jszh_name,"
      "invoicebillid,t_amt) values(?1,'2024-03-01','管理员',?1 % 2,'SR-' || ?1,'2024-03-01',"
      "'销售收入','现金',?2,?1 * 0.25)",
      -1, &stmt, nullptr);
  for (int i = 1; i <= kBills; ++i) {
    sqlite3_bind_int(stmt, 1, i);
    // Bill 10 goes to invoice 11 and bill 2000 to invoice 1. As i is a multiple of 5 here, the
    // links reach invoices 1, 6, 11 up to 1996: 400 invoices with 25 bills each. The other bills
    // carry 0.
    sqlite3_bind_int(stmt, 2, i % 5 == 0 ? 1 + i % kInvoices : 0);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  // The rows above were inserted with explicit ids, so the key table is brought up to the highest
  // one. The literals here and below must follow kBills and kInvoices.
  BenchExec(db, "update xt_tablekey set maxkey=50000 where tablename='ss_sale'");
  BenchExec(db, "update xt_tablekey set maxkey=2000 where tablename='ss_invoicebill'");
  BenchExec(db, "COMMIT");
}

struct BenchData : BenchPooledFile {
  BenchData() : BenchPooledFile(QStringLiteral("bench_bill_status"), kDef, FillLedger) {
    core::CurrentStaffName = QStringLiteral("管理员");
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

// Back to the starting states, outside the timing.
void ResetSelection(const BenchData& data) {
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  // 49000 is kBills - kSelected; a change to either constant has to be made here too, or some
  // voided bills would start the next pass already voided.
  BenchExec(db, "update ss_sale set billstate=0,zf_name=null,zfdate=null where saleid>49000");
  BenchExec(db, "delete from xt_log");
  plat::db::CloseHandle(db);
}

void BM_VoidSelectedBills(benchmark::State& state) {
  BenchData& data = Data();
  QList<bills::SelectedDocument> selected;
  // Runs from bill 50000 down to 49001. Of these 200 are linked, each to a different invoice.
  for (int i = 0; i < kSelected; ++i) selected.append({i, kBills - i});
  for (auto _ : state) {
    state.PauseTiming();
    ResetSelection(data);
    state.ResumeTiming();
    // An empty report means success; otherwise its first 200 characters become the benchmark's
    // error.
    const QString report = bills::ApplyBillOperation(bills::kDocumentBill, bills::kOperationVoid, selected);
    if (!report.isEmpty()) state.SkipWithError(report.left(200).toStdString().c_str());
  }
  state.counters["bills"] = kSelected;
}
BENCHMARK(BM_VoidSelectedBills)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareSingleRowUpdates(benchmark::State& state) {
  BenchData& data = Data();
  for (auto _ : state) {
    state.PauseTiming();
    ResetSelection(data);
    // Opened while the clock is stopped, so that keying the handle does not count against the
    // updates.
    sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
    state.ResumeTiming();
    for (int i = 0; i < kSelected; ++i) {
      BenchExec(db, "BEGIN IMMEDIATE");
      sqlite3_stmt* stmt = nullptr;
      // Prepared afresh for each bill, so the baseline includes the cost of 1,000 preparations as
      // well as 1,000 commits.
      sqlite3_prepare_v2(db, "update ss_sale set billstate=2 where saleid=?", -1, &stmt, nullptr);
      sqlite3_bind_int(stmt, 1, kBills - i);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_finalize(stmt);
      BenchExec(db, "COMMIT");
    }
    // The handle is closed untimed, and before the next pass resets the bills through another one.
    state.PauseTiming();
    plat::db::CloseHandle(db);
    state.ResumeTiming();
  }
  state.counters["bills"] = kSelected;
}
BENCHMARK(BM_BareSingleRowUpdates)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
