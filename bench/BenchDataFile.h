#pragma once
// A large data file for a benchmark: built once from the factory copy, filled
// by the benchmark's own routine, then reused by every later run; and the
// small helpers the benchmarks share.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

// One statement on a raw handle; raises with the engine's message.
inline void BenchExec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
}
inline void BenchExec(sqlite3* db, const QString& sql) { BenchExec(db, sql.toUtf8().constData()); }

// Runs `insert` once for each key from 1 to `count`, bound as ?1; raises on
// the first row the engine refuses.
inline void InsertNumberedRows(sqlite3* db, const char* insert, int count) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr);
  for (int i = 1; i <= count; ++i) {
    sqlite3_bind_int(stmt, 1, i);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
}

// Runs `fill` with the indexes of `table` dropped, then builds them again:
// far faster than updating every index on each of a million inserts.
inline void WithIndexesDropped(sqlite3* db, const char* table, const std::function<void()>& fill) {
  std::vector<std::pair<QString, QString>> indexes;  // name, definition
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "select name, sql from sqlite_master where type='index' and tbl_name=?1", -1, &list,
                     nullptr);
  sqlite3_bind_text(list, 1, table, -1, SQLITE_STATIC);
  while (sqlite3_step(list) == SQLITE_ROW) {
    indexes.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))),
                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1))));
  }
  sqlite3_finalize(list);
  for (const auto& index : indexes) BenchExec(db, QStringLiteral("drop index ") + index.first);
  fill();
  for (const auto& index : indexes) BenchExec(db, index.second);
}

#ifdef BENCH_FACTORY_DIR
// The factory database password, read from the built install folder's install.ini.
inline QByteArray BenchFactoryPassword() {
  QFile f(QStringLiteral(BENCH_FACTORY_DIR "/install.ini"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("install.ini missing");
  for (const QByteArray& raw : f.readAll().split('\n')) {
    if (raw.trimmed().startsWith("DbPassword=")) return raw.trimmed().mid(11);
  }
  throw std::runtime_error("DbPassword missing");
}
#endif

inline void EnsureBenchDataFile(const QString& path, const QString& factoryFile, const QByteArray& password,
                                const std::function<void(sqlite3*)>& fill) {
  if (QFile::exists(path)) return;
  const QString building = path + QStringLiteral(".building");
  QFile::remove(building);
  if (!QFile::copy(factoryFile, building)) throw std::runtime_error("factory data file missing");
  QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
  sqlite3* db = plat::db::OpenKeyedHandle(building, password, plat::db::OpenMode::ReadWrite);
  fill(db);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  plat::db::CloseHandle(db);
  QFile::rename(building, path);
}
