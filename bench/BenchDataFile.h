#pragma once
// A large data file for a benchmark: built once from the factory copy, filled
// by the benchmark's own routine, then reused by every later run; and the
// small helpers the benchmarks share.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <stdexcept>

#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

// One statement on a raw handle; raises with the engine's message.
inline void BenchExec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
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
