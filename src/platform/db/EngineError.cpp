/*
 * Turns the engine's result codes into exceptions, and exceptions into a cause the operator can
 * read. ExecDirect and QueryScalarText hand failures to ThrowEngineError, which reads the message
 * and extended code still on the handle and picks WriteRefused, StorageError or plain DbError; it
 * must therefore run before another call on that handle replaces them. StorageFailureCause,
 * IsBusyError and CheckStoppedOutsideFile then sort failures by primary code, the low byte of the
 * result code.
 */
#include "platform/db/EngineError.h"

#include "platform/base/AppException.h"
#include "platform/db/BookHolders.h"
#include "platform/db/SqlText.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/WriteFailure.h"

namespace plat::db {

namespace {

// Why a lock did not come, when another running program holds the book of
// `db`: it is restoring, compacting or repairing it (its lock bytes held for
// writing), or writing into it (a long write transaction: a repair's rewrite
// of the tables, an import). "" when no other program holds it so.
QString HeldElsewhereCause(sqlite3* db) {
  const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
  // An in-memory or temporary database has no file name, so there is no path on which to look for
  // another holder.
  if (file == nullptr || *file == '\0') return QString();
  const QString path = QString::fromUtf8(file);
  const auto who = [](qint64 holder) {
    return QStringLiteral("另一个运行中的程序") +
           (holder > 0 ? QStringLiteral("（进程号 %1）").arg(holder) : QString());
  };
  if (const qint64 holder = OtherProcessHoldingForWriting(path)) {
    return who(holder) + QStringLiteral("正在恢复、压缩或修复数据文件，请等该程序完成后再试");
  }
  if (const qint64 holder = OtherProcessWriting(path)) {
    return who(holder) + QStringLiteral("正在写入数据文件，请等该程序写完后再试");
  }
  return QString();
}

}  // namespace

QString EngineMessage(sqlite3* db) {
  return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

void ThrowEngineError(sqlite3* db, int rc, const QString& context) {
  // A commit that the write barrier turned back says why, not "constraint failed".
  const QString refusal = TakeRefusalReason();
  // Both conditions are needed: without a recorded reason, a commit stopped by the hook goes on as
  // an ordinary engine error.
  if (db != nullptr && sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_COMMITHOOK && !refusal.isEmpty()) {
    throw WriteRefused(refusal, rc);
  }
  QString message = EngineMessage(db);
  if (!context.isEmpty()) message += QStringLiteral(" (") + StatementExcerpt(context) + QLatin1Char(')');
  // The handle's extended code is preferred to rc, which serves only when there is no handle. The
  // mask leaves the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
  const int primary = (db != nullptr ? sqlite3_extended_errcode(db) : rc) & 0xff;
  if (primary == SQLITE_BUSY) {
    const QString held = HeldElsewhereCause(db);
    if (!held.isEmpty()) throw DbError(message, rc, held);
  }
  if (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_READONLY ||
      primary == SQLITE_CANTOPEN) {
    // Keeps the system's error number with the failure, so that StorageFailureCause can later name
    // a more exact cause than the primary code gives.
    throw StorageError(message, rc, primary, db != nullptr ? sqlite3_system_errno(db) : 0);
  }
  throw DbError(message, rc);
}

bool IsBusyError(const std::exception& failure) {
  const auto* db = dynamic_cast<const DbError*>(&failure);
  if (!db) return false;
  // Extended forms count as well: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
  const int code = db->EngineCode() & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

QString StorageFailureCause(const std::exception& failure) {
  if (const auto* refused = dynamic_cast<const WriteRefused*>(&failure)) return refused->Message();
  if (const auto* db = dynamic_cast<const DbError*>(&failure);
      db != nullptr && (db->EngineCode() & 0xff) == SQLITE_BUSY) {
    if (!db->Shown().isEmpty()) return db->Shown();
    return QStringLiteral("数据文件正忙（正在备份，或另一个程序正在保存），请稍后再试");
  }
  const auto* storage = dynamic_cast<const StorageError*>(&failure);
  if (storage == nullptr) return QString();
  if (storage->PrimaryCode() == SQLITE_FULL) return QStringLiteral("磁盘空间不足");
  // The system's error comes before the primary code because it is more specific; the switch below
  // serves only when that number is 0.
  if (storage->SystemError() != 0) return fs::WriteFailureCause(storage->SystemError());
  switch (storage->PrimaryCode()) {
    case SQLITE_READONLY:
      return QStringLiteral("数据文件或其文件夹为只读");
    case SQLITE_CANTOPEN:
      return QStringLiteral("数据文件无法打开");
    default:
      return QStringLiteral("磁盘读写错误");
  }
}

void ExecDirect(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, QString::fromUtf8(sql));
}

QString QueryScalarText(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, QString::fromUtf8(sql));
  rc = sqlite3_step(stmt);
  QString text;
  if (rc == SQLITE_ROW) {
    // The engine's text belongs to the statement, so it is copied before the finalize below. A
    // NULL column gives a null pointer, which fromUtf8 turns into an empty string, the same answer
    // as no row.
    text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  // Finalized before the check that may throw, so a failed step does not leave the statement open.
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowEngineError(db, rc, QString::fromUtf8(sql));
  return text;
}

bool CheckStoppedOutsideFile(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_INTERRUPT || primary == SQLITE_BUSY || primary == SQLITE_LOCKED ||
         primary == SQLITE_NOMEM || primary == SQLITE_IOERR;
}

}  // namespace plat::db
