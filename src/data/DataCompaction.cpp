#include "data/DataCompaction.h"

#include <QFile>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/fs/Files.h"

namespace data {
namespace {

struct HandleCloser {
  void operator()(sqlite3* db) const noexcept { plat::db::CloseHandle(db); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

bool FileRename(const QString& from, const QString& to) {
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
  return !ec;
}

bool Exists(const QString& path) { return QFile::exists(path); }

// A database file together with the side files the engine may leave.
void RemoveDatabaseFile(const QString& path) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    plat::fs::DeleteFile(path + QLatin1String(suffix));
  }
}

Statement Prepare(sqlite3* db, const QString& sql) {
  sqlite3_stmt* raw = nullptr;
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr);
  Statement stmt(raw);
  if (rc != SQLITE_OK) plat::db::ThrowEngineError(db, rc, sql);
  return stmt;
}

// The path and the key are bound: neither may appear in a statement text.
void AttachCopy(sqlite3* db, const QString& path, const QByteArray& key) {
  const QString sql = QStringLiteral("ATTACH DATABASE ? AS c KEY ?");
  Statement stmt = Prepare(db, sql);
  const QByteArray file = path.toUtf8();
  sqlite3_bind_text(stmt.get(), 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt.get(), 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, sql);
}

qint64 ScalarInt(sqlite3* db, const QString& sql) {
  Statement stmt = Prepare(db, sql);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(stmt.get(), 0);
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, sql);
  return 0;
}

QStringList TableNames(sqlite3* db, const QString& schema) {
  const QString sql = QStringLiteral(
                          "SELECT name FROM %1.sqlite_master WHERE type='table' AND name NOT LIKE "
                          "'sqlite%' ORDER BY name")
                          .arg(schema);
  Statement stmt = Prepare(db, sql);
  QStringList names;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  }
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, sql);
  return names;
}

QString QuotedName(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The copy must hold every table of the data file with as many rows, and the
// same schema entries and version stamp.
void CheckCopy(sqlite3* db) {
  const QStringList tables = TableNames(db, QStringLiteral("main"));
  if (tables != TableNames(db, QStringLiteral("c"))) {
    throw plat::DbError(QStringLiteral("the compacted copy does not hold the same tables"));
  }
  for (const QString& table : tables) {
    const qint64 source = ScalarInt(db, QStringLiteral("SELECT count(*) FROM main.") + QuotedName(table));
    const qint64 copy = ScalarInt(db, QStringLiteral("SELECT count(*) FROM c.") + QuotedName(table));
    if (source != copy) {
      throw plat::DbError(QStringLiteral("the compacted copy of %1 holds %2 rows instead of %3")
                              .arg(table)
                              .arg(copy)
                              .arg(source));
    }
  }
  const QString entries = QStringLiteral("SELECT count(*) FROM %1.sqlite_master");
  if (ScalarInt(db, entries.arg(QStringLiteral("main"))) != ScalarInt(db, entries.arg(QStringLiteral("c")))) {
    throw plat::DbError(QStringLiteral("the compacted copy does not hold the same schema"));
  }
}

// Writes the compacted copy of the data file to copyPath and checks it.
void WriteCompactedCopy(const QString& dataPath, const QString& copyPath, const QByteArray& password) {
  {
    Handle db(plat::db::OpenKeyedHandle(dataPath, password, plat::db::OpenMode::ReadWrite));
    // The handle creates no files: an empty file is an empty database to the engine.
    plat::fs::WriteWholeFile(copyPath, QByteArray());
    AttachCopy(db.get(), copyPath, password);
    // One transaction for the export and its check: the copy is committed once.
    plat::db::ExecDirect(db.get(), "BEGIN");
    try {
      plat::db::ExecDirect(db.get(), "SELECT sqlcipher_export('c')");
      const qint64 version = ScalarInt(db.get(), QStringLiteral("PRAGMA main.user_version"));
      if (ScalarInt(db.get(), QStringLiteral("PRAGMA c.user_version")) != version) {
        plat::db::ExecDirect(db.get(), QByteArray("PRAGMA c.user_version=" + QByteArray::number(version)));
      }
      CheckCopy(db.get());
      plat::db::ExecDirect(db.get(), "COMMIT");
    } catch (...) {
      sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    plat::db::ExecDirect(db.get(), "DETACH DATABASE c");
  }
  // The last handle on a file ends its write-ahead log and removes it: a log
  // still there means another connection holds the data file open.
  if (Exists(dataPath + QStringLiteral("-wal"))) {
    throw plat::DbError(QStringLiteral("the data file is in use"));
  }
  plat::fs::DeleteFile(dataPath + QStringLiteral("-shm"));
  // The copy must open with the password on its own.
  Handle copy(plat::db::OpenKeyedHandle(copyPath, password, plat::db::OpenMode::ReadOnly));
}

}  // namespace

QString CompactDataFile(const CompactionOptions& options) {
  const auto move = options.moveFile ? options.moveFile : FileRename;
  const QString base = core::AppBaseDir.Get();
  const QString dataPath = DataFilePath();
  const QString copyPath = base + QStringLiteral("/temp.mdb");
  const QString bakPath = base + QStringLiteral("/bak");

  // Only a set-aside file whose data file exists may go; one that is the only
  // copy left by an interrupted run takes the data file's name again.
  const auto settleSetAside = [&] {
    if (!Exists(bakPath)) return;
    if (Exists(dataPath)) {
      RemoveDatabaseFile(bakPath);
    } else {
      move(bakPath, dataPath);
    }
  };

  QString result = kCompactDone;
  RemoveDatabaseFile(copyPath);
  settleSetAside();
  if (!plat::db::ConnectionPool::instance().CloseAll(options.waitForConnections)) {
    result = kCompactFailed;
  } else {
    try {
      if (!Exists(dataPath)) throw plat::FileError(QStringLiteral("the data file is missing"));
      WriteCompactedCopy(dataPath, copyPath, DatabasePassword());
      QFile::setPermissions(copyPath, QFile::permissions(dataPath));
      if (!move(dataPath, bakPath)) throw plat::FileError(QStringLiteral("cannot set the data file aside"));
      if (!move(copyPath, dataPath)) {
        move(bakPath, dataPath);
        throw plat::FileError(QStringLiteral("cannot move the compacted copy into place"));
      }
    } catch (const std::exception&) {
      result = kCompactFailed;
      if (Exists(dataPath)) RemoveDatabaseFile(copyPath);
    }
  }
  settleSetAside();
  OpenConnectionPool();
  return result;
}

}  // namespace data
