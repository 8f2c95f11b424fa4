#pragma once
// The bill and invoice query benchmarks' shared parts: rows spread over four
// years up to today, and the window's first page with its count, through the
// window's loader or as the same statements stepped bare on one handle, over
// a query file built once.
#include <benchmark/benchmark.h>

#include <QDate>
#include <stdexcept>

#include "BenchPooledFile.h"
#include "bills/DocumentPageQuery.h"
#include "platform/base/Clock.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

// The query file, pooled under its own name, with the administrator logged
// in, pages of 30 rows and the clock fixed on `today`.
struct BenchDocumentData : BenchPooledFile {
  BenchDocumentData(const QString& name, const std::function<void(sqlite3*)>& fill, const QDate& today)
      : BenchPooledFile(name, name, fill) {
    core::CurrentStaffName = QStringLiteral("管理员");
    core::ListPageSize = 30;
    plat::Clock::SetFixed(QDateTime(today, QTime(10, 0)));
  }
};

// `count` rows through `insert` (?1 the key, ?2 the day, ?3 `third` if the
// statement takes it) in one transaction, spread evenly over the four years
// up to `today`, the newest keys on the latest days.
inline void InsertOverFourYears(sqlite3* db, const char* insert, int count, const QDate& today,
                                int third = 0) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr);
  if (sqlite3_bind_parameter_count(stmt) >= 3) sqlite3_bind_int(stmt, 3, third);
  const QDate first = today.addDays(-4 * 365);
  for (int i = 1; i <= count; ++i) {
    const QByteArray day =
        first.addDays(static_cast<qint64>(i) * (4 * 365) / count).toString("yyyy-MM-dd").toLatin1();
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, day.constData(), day.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
}

// The window's loader: count and first page into a memory table, the list's
// statement parts taken from `sql()` on each load as the window does.
inline void TimeDocumentPage(benchmark::State& state, bills::DocumentListSql (*sql)(),
                             const QString& condition, bool paged) {
  for (auto _ : state) {
    plat::db::MemTable page;
    const core::QueryCounts counts = bills::LoadDocumentPage(&page, sql(), condition, paged, 1);
    if (!counts.loaded) state.SkipWithError(counts.error.toStdString().c_str());
    benchmark::DoNotOptimize(counts.rowCount);
  }
}

// The loader's count and page statements stepped through on one handle opened
// once; `keep(stmt)` steps each statement's rows as the baseline asks.
template <class Keep>
void TimeBareDocumentPage(benchmark::State& state, const QString& path, const QByteArray& password,
                          const bills::DocumentPageStatements& sql, Keep keep) {
  sqlite3* db = plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly);
  for (auto _ : state) {
    for (const QString& text : {sql.count, sql.rows}) {
      if (text.isEmpty()) continue;
      const QByteArray utf8 = text.toUtf8();
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        break;
      }
      keep(stmt);
      sqlite3_finalize(stmt);
    }
  }
  plat::db::CloseHandle(db);
}
