#include "platform/db/Snapshot.h"

#include <QFile>

#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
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
  // The file is made here so that a folder that cannot take it is named
  // plainly; an empty file is an empty database to the engine.
  QFile empty(destPath);
  if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw DbError(QStringLiteral("cannot create %1: %2").arg(destPath, empty.errorString()));
  }
  empty.close();

  Connection connection(defName);
  sqlite3* dest = nullptr;
  try {
    // The engine copies pages of one size only: the snapshot keeps the source's.
    dest =
        OpenKeyedHandle(destPath, info.password, OpenMode::Create, {}, CipherPageSize(connection.Handle()));
    // The snapshot is one self-contained file, with nothing left in a
    // write-ahead log beside it.
    ExecDirect(dest, "PRAGMA journal_mode=DELETE");
    // The pages are copied as they stand (decrypted and encrypted again with
    // the same key) in one step: one read transaction over the source, so
    // every table comes from the same state while writers go on. Rebuilding
    // every table and index row by row would cost a large book a minute.
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", connection.Handle(), "main");
    if (!backup) ThrowEngineError(dest, sqlite3_errcode(dest), destPath);
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) ThrowEngineError(dest, stepped, destPath);
    if (finished != SQLITE_OK) ThrowEngineError(dest, finished, destPath);
    // The copied header carries the source's WAL mode: set back, so that
    // opening the snapshot later leaves no log beside it.
    ExecDirect(dest, "PRAGMA journal_mode=DELETE");
    CloseHandle(dest);
    dest = nullptr;
  } catch (...) {
    CloseHandle(dest);
    RemoveFileAndJournal(destPath);
    throw;
  }
}

}  // namespace plat::db
