// The system log's first page (30 rows, newest first) with its total count,
// over 1,000,000 log rows and a one-month period of the date tree, through the
// window's own query, against the same two statements stepped by hand.
// The 1,000,000-row file is built once beside the program and reused.
#include <benchmark/benchmark.h>

#include <QDate>
#include <stdexcept>

#include "BareRows.h"
#include "BenchPooledFile.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "tools/LogQueries.h"

namespace {

constexpr int kLogRows = 1000000;
const QString kDef = QStringLiteral("bench_logs");

// About 900 rows a day from 2021-01-01 on, so a month holds some 27,000 rows.
void FillLog(sqlite3* db) {
  BenchExec(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) "
                     "values(?,?,?,?,?,?,?)",
                     -1, &stmt, nullptr);
  const QDate start(2021, 1, 1);
  for (int i = 1; i <= kLogRows; ++i) {
    const int second = i * 96;  // 86400 s / 900 rows
    const QByteArray date = (start.addDays(second / 86400).toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral(" %1:%2:%3")
                                 .arg(second % 86400 / 3600, 2, 10, QChar('0'))
                                 .arg(second % 3600 / 60, 2, 10, QChar('0'))
                                 .arg(second % 60, 2, 10, QChar('0')))
                                .toUtf8();
    const QByteArray code = QStringLiteral("SR-%1").arg(i / 3).toUtf8();
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, "管理员", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, date.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, "【修改】收入单", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 5, code.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 6, i / 3);
    sqlite3_bind_int(stmt, 7, i % 2);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchExec(db, "COMMIT");
  BenchExec(db, "ANALYZE");
}

struct BenchData : BenchPooledFile {
  // One month of the date tree: 本月 on a day in March 2022.
  QString filter = tools::LogListFilter(QStringLiteral("1=1"), QStringLiteral("本月"), QDate(2022, 3, 15));

  BenchData() : BenchPooledFile(QStringLiteral("bench_logs"), kDef, FillLog) { core::ListPageSize = 30; }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

void BM_SystemLogMonthPage(benchmark::State& state) {
  BenchData& data = Data();
  plat::db::MemTable target;
  for (auto _ : state) {
    const core::QueryCounts counts = tools::QuerySystemLog(&target, 1, 1, data.filter);
    if (!counts.loaded || target.RecordCount() != 30) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(counts.rowCount);
  }
}
BENCHMARK(BM_SystemLogMonthPage)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

void BM_SystemLogMonthPage_Bare(benchmark::State& state) {
  BenchData& data = Data();
  sqlite3* db = plat::db::OpenKeyedHandle(data.path, data.password, plat::db::OpenMode::ReadWrite);
  const QByteArray count = ("select count(1) as iCnt from xt_log a where " + data.filter).toUtf8();
  const QByteArray page =
      ("select * from xt_log a where " + data.filter + " order by logid desc LIMIT 30 OFFSET 0").toUtf8();
  for (auto _ : state) {
    if (StepCountAndPage(db, count, page) != 30) state.SkipWithError("wrong row count");
  }
  plat::db::CloseHandle(db);
}
BENCHMARK(BM_SystemLogMonthPage_Bare)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
