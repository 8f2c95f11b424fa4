#pragma once
// The statistics benchmarks' shared parts: the ledger file with one bare
// handle kept open on it, the report run, and the bare forms it is measured
// against. Each answers the number of rows of the last run.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "BareRows.h"
#include "BenchPooledFile.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "statements/ReportStatement.h"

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

// The best bare form of a statement that sums bills by a key: each table of
// sums read bare as its bills are stepped (each column fetched once as a
// value; the key columns' text into a hash map of counts and plain double
// totals), then the members the sums are joined to stepped into plain vectors
// (`members`, empty: none). Answers the number of keys summed.
inline int StepSumsBare(sqlite3* db, const reports::ReportStatement& statement, const QByteArray& members) {
  struct Sums {
    long long count[2] = {0, 0};
    double amount[2] = {0, 0};
  };
  int keys = 0;
  for (const reports::BillSums& sums : statement.sums) {
    const QByteArray sql = sums.Rows().toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
    const int keyCount = int(sums.keys.size());
    std::unordered_map<std::string, Sums> table;
    std::string key;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      key.clear();
      for (int c = 0; c < keyCount; ++c) {
        sqlite3_value* value = sqlite3_column_value(stmt, c);
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (text) key.append(text, std::size_t(sqlite3_value_bytes(value)));
        key.push_back('\x1f');
      }
      const int type = sqlite3_value_int(sqlite3_column_value(stmt, keyCount));
      Sums& s = table[key];
      if (type == 0 || type == 1) {
        ++s.count[type];
        s.amount[type] += sqlite3_value_double(sqlite3_column_value(stmt, keyCount + 1));
      }
    }
    sqlite3_finalize(stmt);
    keys += int(table.size());
  }
  if (!members.isEmpty()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, members.constData(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
    benchmark::DoNotOptimize(StepIntoVectors(stmt).size());
    sqlite3_finalize(stmt);
  }
  return keys;
}
