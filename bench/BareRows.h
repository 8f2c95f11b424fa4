#pragma once
// The baseline the loaders are measured against: every row of a prepared
// statement stepped into plain vectors, with no field kinds or conversions.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

#include "platform/db/Sqlite.h"

inline std::vector<std::vector<QVariant>> StepIntoVectors(sqlite3_stmt* stmt) {
  const int n = sqlite3_column_count(stmt);
  std::vector<std::vector<QVariant>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<QVariant> row(n);
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
          row[i] = QVariant(qint64(sqlite3_column_int64(stmt, i)));
          break;
        case SQLITE_FLOAT:
          row[i] = QVariant(sqlite3_column_double(stmt, i));
          break;
        case SQLITE_TEXT:
          row[i] = QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                              sqlite3_column_bytes(stmt, i)));
          break;
        default:
          break;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A list window's bare load on one open handle: the count statement stepped
// for its number, then the page statement's rows kept in plain vectors.
// Answers the number of rows on the page.
inline int StepCountAndPage(sqlite3* db, const QByteArray& count, const QByteArray& page) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, count.constData(), -1, &stmt, nullptr);
  sqlite3_step(stmt);
  benchmark::DoNotOptimize(sqlite3_column_int(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, page.constData(), -1, &stmt, nullptr);
  const std::vector<std::vector<QVariant>> rows = StepIntoVectors(stmt);
  sqlite3_finalize(stmt);
  benchmark::DoNotOptimize(rows.data());
  return static_cast<int>(rows.size());
}
