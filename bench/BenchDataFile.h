#pragma once
// A large data file for a benchmark: built once from the factory copy, filled
// by the benchmark's own routine, then reused by every later run.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <stdexcept>

#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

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
