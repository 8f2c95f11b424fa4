// Database layer costs: (a) a pooled checkout against a fresh keyed open, and
// (b) loading 100,000 bill rows into a MemTable against a bare step loop.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QVariant>
#include <stdexcept>
#include <vector>

#include "BareRows.h"
#include "BenchDataFile.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"

namespace {

using plat::db::Connection;
using plat::db::ConnectionPool;
using plat::db::OpenKeyedHandle;
using plat::db::OpenMode;
using plat::db::Query;

const QByteArray kPassword = QByteArrayLiteral("bench-password");
const QString kSmallDef = QStringLiteral("bench_small");
const QString kBillsDef = QStringLiteral("bench_bills");
constexpr int kBillRows = 100000;

// Shaped like the income and expense bills: keys, flags, amounts, names, digit columns, dates.
constexpr const char* kBillTable =
    "CREATE TABLE ss_sale (saleid INTEGER PRIMARY KEY, billsource INTEGER NOT NULL DEFAULT 0, billdate DATE,"
    " op_name TEXT COLLATE NOCASE, billtype INTEGER NOT NULL DEFAULT 0, useflag INTEGER NOT NULL DEFAULT 0,"
    " billcode TEXT COLLATE NOCASE, company_name TEXT COLLATE NOCASE, companyid INTEGER DEFAULT 0, actdate "
    "DATE,"
    " jsfs_name TEXT, jszh_name TEXT, jbr_name TEXT, m_summary TEXT, m_remark TEXT, department_name TEXT,"
    " ywxm_name TEXT, invoicebillid INTEGER DEFAULT 0, t_amt REAL NOT NULL DEFAULT 0, cnamt TEXT, f1 TEXT,"
    " j1 TEXT, y1 TEXT, billstate INTEGER NOT NULL DEFAULT 0, zfdate DATETIME, printqty INTEGER NOT NULL "
    "DEFAULT 0)";

void FillBills(sqlite3* db) {
  BenchExec(db, kBillTable);
  BenchExec(db, "BEGIN");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO ss_sale VALUES (?1, 0, ?2, '管理员', ?3 % 2, 0, 'SR' || ?2 || ?1, '北京某某商贸有限公司',"
      " ?3, ?2, '办公费用', '现金账户', '张三', '购买办公用品一批', NULL, '财务部', '日常经营', 0, ?4,"
      " '壹佰贰拾叁元肆角伍分', '1', '2', '3', 0, ?5, ?3 % 3)",
      -1, &stmt, nullptr);
  for (int i = 1; i <= kBillRows; ++i) {
    const QByteArray date = QStringLiteral("2024-%1-%2")
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                .toUtf8();
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, date.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 3, i % 500);
    sqlite3_bind_double(stmt, 4, i * 1.25);
    if (i % 10 == 0) {
      sqlite3_bind_text(stmt, 5, (date + " 10:20:30").constData(), -1, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, 5);
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchExec(db, "COMMIT");
}

struct BenchFiles {
  QTemporaryDir dir;
  QString smallPath = dir.filePath(QStringLiteral("small.db"));
  QString billsPath = dir.filePath(QStringLiteral("bills.db"));

  BenchFiles() {
    sqlite3* db = OpenKeyedHandle(smallPath, kPassword, OpenMode::Create);
    BenchExec(db,
              "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    plat::db::CloseHandle(db);
    db = OpenKeyedHandle(billsPath, kPassword, OpenMode::Create);
    FillBills(db);
    plat::db::CloseHandle(db);
    ConnectionPool::instance().AddDefinition(kSmallDef, smallPath, kPassword, false);
    ConnectionPool::instance().AddDefinition(kBillsDef, billsPath, kPassword, false);
  }
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

int CountRows(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &stmt, nullptr);
  sqlite3_step(stmt);
  const int n = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

// (a) Check out a pooled handle and load a one-row result through Query.
void BM_PooledCheckoutAndQuery(benchmark::State& state) {
  Files();
  {
    Connection warm(kSmallDef);
    warm.Open();
  }
  for (auto _ : state) {
    Connection c(kSmallDef);
    Query q(c);
    q.SetSQL(QStringLiteral("SELECT count(*) FROM t"));
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}
BENCHMARK(BM_PooledCheckoutAndQuery)->Unit(benchmark::kMicrosecond);

// (a) The same read on a handle opened and keyed for it (no Query on top).
void BM_FreshKeyedOpenAndQuery(benchmark::State& state) {
  const QString path = Files().smallPath;
  for (auto _ : state) {
    sqlite3* db = OpenKeyedHandle(path, kPassword, OpenMode::ReadWrite);
    benchmark::DoNotOptimize(CountRows(db));
    plat::db::CloseHandle(db);
  }
}
BENCHMARK(BM_FreshKeyedOpenAndQuery)->Unit(benchmark::kMicrosecond);

// (b) 100,000 bill rows into a MemTable with field kinds and typed values. Both
// sides warm up first: the first load of a run also pays for growing the heap.
void BM_QueryOpenBills(benchmark::State& state) {
  Files();
  Connection c(kBillsDef);
  Query q(c);
  q.SetSQL(QStringLiteral("SELECT * FROM ss_sale"));
  for (auto _ : state) {
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
  if (q.RecordCount() != kBillRows) state.SkipWithError("wrong row count");
  state.SetItemsProcessed(state.iterations() * kBillRows);
}
BENCHMARK(BM_QueryOpenBills)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

// (b) The same statement stepped by hand into vectors of values by storage class.
void BM_BareStepBills(benchmark::State& state) {
  Files();
  Connection c(kBillsDef);
  sqlite3* db = c.Handle();
  size_t count = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM ss_sale", -1, &stmt, nullptr);
    const std::vector<std::vector<QVariant>> rows = StepIntoVectors(stmt);
    sqlite3_finalize(stmt);
    count = rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  if (count != size_t(kBillRows)) state.SkipWithError("wrong row count");
  state.SetItemsProcessed(state.iterations() * kBillRows);
}
BENCHMARK(BM_BareStepBills)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
