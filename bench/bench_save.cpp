// The record save engine:
// (a) one bill saved through the whole engine (master row with its code check
//     and key, one attachment row, the operation-log row, the invoice
//     recompute, commit) against a bare single-row insert transaction on the
//     same file;
// (b) 10,000 bill saves in a row into a file that already holds 1,000,000
//     bills: the first and the last thousand are timed (counters first_ms,
//     last_ms and their ratio; the same for the thread's CPU time).
// The 1,000,000-bill file is built once beside the program; each run of (b)
// works on a fresh copy of it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

#include "BenchPooledFile.h"
#include "core/Globals.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "records/MasterFields.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"

namespace {

constexpr int kBills = 1000000;
constexpr int kInvoices = 1000;

void AddInvoices(sqlite3* db) {
  BenchExec(db, QStringLiteral("BEGIN IMMEDIATE"));
  for (int i = 1; i <= kInvoices; ++i) {
    BenchExec(db, QStringLiteral(
                      "insert into ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,t_amt)"
                      " values(%1,0,'KP-%1','2024-01-02','2024-01-02',1000)")
                      .arg(i));
  }
  BenchExec(
      db, QStringLiteral("update xt_tablekey set maxkey=%1 where tablename='ss_invoicebill'").arg(kInvoices));
  BenchExec(db, QStringLiteral("COMMIT"));
}

// The bills, in one transaction.
void InsertBills(sqlite3* db) {
  BenchExec(db, QStringLiteral("BEGIN IMMEDIATE"));
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(
      db,
      "insert into ss_sale(saleid,billdate,op_name,billtype,billcode,actdate,jsfs_name,jszh_name,"
      "ywxm_name,invoicebillid,t_amt) values(?1,?2,'管理员',?1 % 2,'SR-' || ?1,?2,'现金','现金',"
      "'日常业务',?3,?1 * 0.25)",
      -1, &stmt, nullptr);
  const QDate first(2023, 1, 1);
  for (int i = 1; i <= kBills; ++i) {
    const QByteArray date = first.addDays(i % 1096).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, date.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 3, i % 50 == 0 ? 1 + i % kInvoices : 0);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchExec(db, QStringLiteral("update xt_tablekey set maxkey=%1 where tablename='ss_sale'").arg(kBills));
  BenchExec(db, QStringLiteral("COMMIT"));
}

// Invoices, then the bills inserted with the indexes dropped and built again afterwards.
void FillBills(sqlite3* db) {
  AddInvoices(db);
  WithIndexesDropped(db, "ss_sale", [db] { InsertBills(db); });
}

// A program folder with a working data file registered as DbPoolName.
using Program = BenchFreshProgram;

// A bill as the bill frame sends it: typed code, linked invoice, one attachment row.
QJsonObject BillRequest(int n) {
  records::MasterFields f;
  f.Add(QStringLiteral("billdate"), QDate(2024, 3, 5))
      .Add(QStringLiteral("actdate"), QDate(2024, 3, 5))
      .Add(QStringLiteral("billtype"), 0)
      .Add(QStringLiteral("op_name"), QStringLiteral("管理员"))
      .Add(QStringLiteral("jsfs_name"), QStringLiteral("现金"))
      .Add(QStringLiteral("jszh_name"), QStringLiteral("现金"))
      .Add(QStringLiteral("ywxm_name"), QStringLiteral("日常业务"))
      .Add(QStringLiteral("m_summary"), QStringLiteral("购买办公用品一批"))
      .Add(QStringLiteral("invoicebillid"), 1 + n % kInvoices)
      .Add(QStringLiteral("t_amt"), 12.5);
  records::SaveAttachment attachment;
  attachment.fileName = QStringLiteral("B%1.jpg").arg(n);
  attachment.fileType = QStringLiteral(".jpg");
  return records::SaveRequestBuilder::Bill(0)
      .Insert(f.FieldList(), f.ValueList(), QStringLiteral("BENCH-%1").arg(n))
      .AddAttachment(attachment)
      .Build();
}

void SaveOrFail(benchmark::State& state, int n) {
  const records::SaveReply reply = records::ExecuteSave(BillRequest(n));
  if (!reply.Saved()) state.SkipWithError("save failed");
}

struct SmallFile {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("small.mdb"));
  SmallFile() { EnsureBenchDataFile(path, BenchFactoryDataFile(), BenchFactoryPassword(), AddInvoices); }
};

SmallFile& Small() {
  static SmallFile file;
  return file;
}

// (a) the whole engine.
void BM_SaveBill_Engine(benchmark::State& state) {
  Program program(QStringLiteral("bench_save_a"), Small().path);
  int n = 0;
  for (auto _ : state) SaveOrFail(state, ++n);
}
BENCHMARK(BM_SaveBill_Engine)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(1)->MinTime(3);

// (a) a bare single-row insert transaction on one handle of the same kind of file.
void BM_SaveBill_BareInsert(benchmark::State& state) {
  Program program(QStringLiteral("bench_save_bare"), Small().path);
  sqlite3* db = plat::db::OpenKeyedHandle(program.file, program.password, plat::db::OpenMode::ReadWrite);
  int key = 0;
  for (auto _ : state) {
    BenchExec(db, QStringLiteral("BEGIN IMMEDIATE"));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into ss_sale(billdate,actdate,billtype,op_name,m_summary,t_amt,billcode,saleid)"
        "values('2024-03-05','2024-03-05',0,'管理员','购买办公用品一批',12.5,?,?)",
        -1, &stmt, nullptr);
    const QByteArray code = QByteArray("BARE-") + QByteArray::number(++key);
    sqlite3_bind_text(stmt, 1, code.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, key);
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    BenchExec(db, QStringLiteral("COMMIT"));
  }
  plat::db::CloseHandle(db);
}
BENCHMARK(BM_SaveBill_BareInsert)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(1)->MinTime(3);

// CPU time of the calling thread: the engine's own work, without the waits for the disk.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// (b) 10,000 saves in a row into 1,000,000 bills.
void BM_TenThousandSaves_MillionBills(benchmark::State& state) {
  const QString big = QStringLiteral(BENCH_DATA_DIR "/bench_save_bills.mdb");
  EnsureBenchDataFile(big, BenchFactoryDataFile(), BenchFactoryPassword(), FillBills);
  for (auto _ : state) {
    state.PauseTiming();
    Program program(QStringLiteral("bench_save_b"), big);
    SaveOrFail(state, 0);  // the pool's first open is not part of the run
    state.ResumeTiming();
    QElapsedTimer timer;
    double cpuStart = 0;
    double firstMs = 0, lastMs = 0, firstCpuMs = 0, lastCpuMs = 0;
    for (int n = 1; n <= 10000; ++n) {
      if (n == 1 || n == 9001) {
        timer.start();
        cpuStart = ThreadCpuMs();
      }
      SaveOrFail(state, n);
      if (n == 1000) {
        firstMs = timer.nsecsElapsed() / 1e6;
        firstCpuMs = ThreadCpuMs() - cpuStart;
      }
      if (n == 10000) {
        lastMs = timer.nsecsElapsed() / 1e6;
        lastCpuMs = ThreadCpuMs() - cpuStart;
      }
    }
    state.counters["first_ms"] = firstMs;
    state.counters["last_ms"] = lastMs;
    state.counters["last_over_first"] = lastMs / firstMs;
    state.counters["first_cpu_ms"] = firstCpuMs;
    state.counters["last_cpu_ms"] = lastCpuMs;
    state.counters["cpu_last_over_first"] = lastCpuMs / firstCpuMs;
  }
}
BENCHMARK(BM_TenThousandSaves_MillionBills)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
