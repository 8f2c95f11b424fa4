#pragma once
// The statistics benchmarks' shared parts: the ledger file with one bare
// handle kept open on it, and the report run against its statement stepped
// bare. Each answers the number of rows of the last run.
#include <benchmark/benchmark.h>

#include "BenchPooledFile.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "reports/ReportStatement.h"

struct BenchReportData : BenchPooledFile {
  sqlite3* bare = nullptr;

  BenchReportData(const QString& name, const std::function<void(sqlite3*)>& fill)
      : BenchPooledFile(name, name, fill) {
    bare = plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadWrite);
  }
};

// The report run: statement through the select helper into a memory table.
inline int TimeReport(benchmark::State& state, const reports::ReportStatement& statement) {
  int rows = 0;
  for (auto _ : state) {
    plat::db::MemTable table;
    const core::QueryCounts counts = reports::RunReportStatement(statement, &table);
    if (!counts.loaded) state.SkipWithError(counts.error.left(200).toStdString().c_str());
    rows = counts.rowCount;
  }
  return rows;
}

// The same statement prepared and stepped on the bare handle; `step(stmt)`
// reads its rows as the baseline asks and answers how many there were.
template <class Step>
int TimeBareReport(benchmark::State& state, sqlite3* db, const QByteArray& sql, Step step) {
  int rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    rows = step(stmt);
    sqlite3_finalize(stmt);
  }
  return rows;
}
