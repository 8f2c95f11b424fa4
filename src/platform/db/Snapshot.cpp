#include "platform/db/Snapshot.h"

#include <QFile>

#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

void RemoveFileAndJournal(const QString& path) {
  QFile::remove(path);
  QFile::remove(path + QStringLiteral("-journal"));
  QFile::remove(path + QStringLiteral("-wal"));
  QFile::remove(path + QStringLiteral("-shm"));
}

}  // namespace

void SnapshotDatabase(const QString& defName, const QString& destPath) {
  const ConnectionPool::DefinitionInfo info = ConnectionPool::instance().Describe(defName);
  RemoveFileAndJournal(destPath);
  // Pooled handles never create files, and an attached file is opened like
  // its handle's own: an empty file is an empty database to the engine.
  QFile empty(destPath);
  if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw DbError(QStringLiteral("cannot create %1: %2").arg(destPath, empty.errorString()));
  }
  empty.close();

  Connection connection(defName);
  Query attach(connection);
  // Path and key are bound: neither may appear in a statement text.
  attach.SetSQL(QStringLiteral("ATTACH DATABASE ? AS snap KEY ?"));
  attach.Bind(1, destPath);
  attach.Bind(2, info.password);
  try {
    attach.ExecSQL();
  } catch (...) {
    RemoveFileAndJournal(destPath);
    throw;
  }
  try {
    // The handle's own journal mode (WAL) is the default of every file it
    // attaches; the snapshot must be one self-contained file, with nothing
    // left in a write-ahead log beside it.
    ExecDirect(connection.Handle(), "PRAGMA snap.journal_mode=DELETE");
    // One read transaction over the source: every table comes from the same state.
    ExecDirect(connection.Handle(), "BEGIN");
    ExecDirect(connection.Handle(), "SELECT sqlcipher_export('snap')");
    ExecDirect(connection.Handle(), "COMMIT");
    ExecDirect(connection.Handle(), "DETACH DATABASE snap");
  } catch (...) {
    sqlite3* db = connection.Handle();
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DETACH DATABASE snap", nullptr, nullptr, nullptr);
    RemoveFileAndJournal(destPath);
    throw;
  }
}

}  // namespace plat::db
