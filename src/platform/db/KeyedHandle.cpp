#include "platform/db/KeyedHandle.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/DerivedKeys.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"

namespace plat::db {
namespace {

// The engine keeps no count of its memory: the count takes one mutex of the
// whole process for every allocation, so a page check on one thread would
// hold up the queries of the others. Set before the engine's first use.
void ConfigureEngineOnce() {
  static const bool configured = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
  (void)configured;
}

void Check(sqlite3* db, int rc, const QString& path) {
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, path);
}

// Every step runs as its own statement so that the failing one names itself
// in the engine's message; the path goes into the context instead of the SQL.
void Exec(sqlite3* db, const char* sql, const QString& path) {
  Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), path);
}

bool HasTable(sqlite3* db, const QString& table, const QString& path) {
  sqlite3_stmt* raw = nullptr;
  const char* sql = "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE";
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  UniqueStatement stmt(raw);
  Check(db, rc, path);
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowEngineError(db, rc, path);
  return rc == SQLITE_ROW;
}

enum class Keying { Password, RawKey };

// Opens and keys the file at one cipher page size, then reads the schema:
// keying reads nothing, so a wrong key, a wrong page size or a damaged file
// shows only on that first read. With Keying::RawKey the handle is keyed with
// the key derived before for the password and the file's salt (DerivedKeys.h),
// or with the password when there is none.
UniqueHandle KeyAndRead(const QString& path, const QByteArray& password, int flags, int pageSize,
                        std::chrono::milliseconds openWait, Keying keying) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
  UniqueHandle db(raw);
  Check(db.get(), rc, path);
  // The wait applies from the first read on: that read and the switch to WAL
  // take locks that another handle may hold (a writer, a checkpoint, WAL recovery).
  sqlite3_busy_timeout(db.get(), int(openWait.count()));
  QByteArray key = keying == Keying::RawKey ? RawKeyText(db.get(), password) : QByteArray();
  const QByteArray& keyText = key.isEmpty() ? password : key;
  const int keyed = sqlite3_key_v2(db.get(), "main", keyText.constData(), int(keyText.size()));
  WipeKeyText(key);
  Check(db.get(), keyed, path);
  if (QueryScalarText(db.get(), "PRAGMA cipher_version").startsWith(QLatin1String("4."))) {
    Exec(db.get(), "PRAGMA cipher_compatibility = 3", path);
  }
  const QByteArray setSize = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize);
  Exec(db.get(), setSize.constData(), path);
  Exec(db.get(), "SELECT count(*) FROM sqlite_master", path);
  return db;
}

// Opens, keys and reads the file as OpenKeyedHandle does, and checks its
// tables; the journal mode is left as the file has it.
UniqueHandle OpenKeyed(const QString& path, const QByteArray& password, OpenMode mode,
                       const QStringList& requiredTables, int newFilePageSize,
                       std::chrono::milliseconds openWait) {
  ConfigureEngineOnce();
  if (password.isEmpty()) throw DbError(QStringLiteral("no database password (%1)").arg(path));
  const QFileInfo info(path);
  const bool exists = info.exists() && info.isFile();
  if (mode != OpenMode::Create) {
    // The engine opens a zero-byte file as a new, empty database.
    if (exists && info.size() == 0) {
      throw DbError(QStringLiteral("file is empty, not a database (%1)").arg(path), SQLITE_NOTADB);
    }
  }
  int flags = SQLITE_OPEN_NOMUTEX;
  flags |= mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;

  // A new file takes the new page size; an existing one is tried at the sizes
  // it can have. A wrong size fails like a wrong key, on the first read, and
  // writes nothing; any other failure is the file's own and ends the trial.
  const bool newFile = mode == OpenMode::Create && (!exists || info.size() == 0);
  const std::vector<int> sizes =
      newFile ? std::vector<int>{newFilePageSize} : PageSizesToTry(path, info.size());
  UniqueHandle db;
  std::exception_ptr failure;
  bool undecrypted = true;
  const auto trySizes = [&](Keying keying) {
    for (const int size : sizes) {
      try {
        db = KeyAndRead(path, password, flags, size, openWait, keying);
        RememberPageSize(path, size);
        return;
      } catch (const DbError& e) {
        // When no size decrypts the first page, the first attempt's message
        // stands (a wrong key, a file that is no database); an attempt that got
        // further names the fault itself.
        undecrypted = e.EngineCode() == SQLITE_NOTADB;
        if (!failure || !undecrypted) failure = std::current_exception();
        if (!undecrypted) return;
      }
    }
  };
  // A new file gets its salt from the engine, which derives its key once.
  const bool rawKeys = !newFile;
  const bool unproven = rawKeys && RawKeysUnproven();
  trySizes(rawKeys ? Keying::RawKey : Keying::Password);
  if (db && rawKeys) NoteRawKeyOpened();
  if (!db && unproven && undecrypted) {
    trySizes(Keying::Password);
    if (db) NoteRawKeyRefusedWherePasswordOpened();
  }
  if (!db) std::rethrow_exception(failure);

  if (mode != OpenMode::Create) {
    for (const QString& table : requiredTables) {
      if (!HasTable(db.get(), table, path)) {
        throw DbError(QStringLiteral("file is damaged or not this program's database: no table %1 (%2)")
                          .arg(table, path),
                      SQLITE_NOTADB);
      }
    }
  }
  // Pages are decrypted on every cache miss: a 32 MiB cache per handle keeps a
  // list's count and page statements from decrypting the same table twice.
  // The cache fills only with the pages the handle's work reads, up to that
  // bound: the pool keeps one handle for each thread that used the book at
  // the same time (four to five while bills are entered beside the start
  // page) and closes one left idle for ten minutes, so the book's caches hold
  // at most 32 MiB times those handles. A save reads and writes a few pages:
  // through 20,000 saves into a new book the engine's memory (every handle's
  // cache and statements together) went from 2.4 to 2.9 MB.
  Exec(db.get(), "PRAGMA cache_size=-32768", path);
  return db;
}

void SwitchToWal(sqlite3* db, const QString& path) {
  const QString mode = QueryScalarText(db, "PRAGMA journal_mode=WAL");
  if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
    throw DbError(QStringLiteral("cannot switch the journal to WAL (%1)").arg(path));
  }
}

}  // namespace

sqlite3* OpenKeyedHandle(const QString& path, const QByteArray& password, OpenMode mode,
                         const QStringList& requiredTables, int newFilePageSize,
                         std::chrono::milliseconds openWait) {
  UniqueHandle db = OpenKeyed(path, password, mode, requiredTables, newFilePageSize, openWait);
  if (mode != OpenMode::ReadOnly) {
    SwitchToWal(db.get(), path);
    Exec(db.get(), "PRAGMA synchronous=FULL", path);
  }
  RegisterSqlFunctions(db.get());
  // Once open, the handle waits as every handle does.
  if (openWait != kBusyLimit) sqlite3_busy_timeout(db.get(), int(kBusyLimit.count()));
  return db.release();
}

void PutInWalMode(const QString& path, const QByteArray& password) {
  UniqueHandle db = OpenKeyed(path, password, OpenMode::ReadWrite, {}, kNewFilePageSize, kBusyLimit);
  // Unflushed: the switch rewrites the first page, and a flush of it here
  // waited for the whole new file to reach the disk, a step of its own
  // before the caller's flush (which the restore runs beside its check).
  Exec(db.get(), "PRAGMA synchronous=OFF", path);
  SwitchToWal(db.get(), path);
  // The last handle's close removes the emptied log.
  Exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", path);
}

}  // namespace plat::db
