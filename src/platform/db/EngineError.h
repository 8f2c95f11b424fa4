#pragma once
// Turning engine failures into DbError, and the small direct calls built on
// it. Texts carry the engine's own message and the statement or file
// concerned; they never carry a key.
#include <QString>
#include <exception>

#include "platform/base/AppException.h"

struct sqlite3;

namespace plat::db {

// An engine failure of the storage under the database (a full disk, a file or
// folder that cannot be written, an input/output error), with the engine's
// primary result code and the system's error number behind it (0 when none).
class StorageError : public DbError {
 public:
  StorageError(const QString& message, int engineCode, int primaryCode, int systemError)
      : DbError(message, engineCode), m_primary(primaryCode), m_systemError(systemError) {}
  int PrimaryCode() const noexcept { return m_primary; }
  int SystemError() const noexcept { return m_systemError; }

 private:
  int m_primary;
  int m_systemError;
};

// The cause of a storage failure in the operator's words ("磁盘空间不足", or
// what plat::fs::WriteFailureCause gives for the system's error), or why the
// book takes no more writes (WriteBarrier.h), or that the write lock did not
// come in time (SQLITE_BUSY: another program that holds the book for a
// replacement, or is writing into it, is named, as a start that meets it
// names it); empty for any other failure.
QString StorageFailureCause(const std::exception& failure);

// Whether the failure is a lock another handle held past the engine's wait
// (SQLITE_BUSY, SQLITE_LOCKED): the file is busy, not at fault.
bool IsBusyError(const std::exception& failure);

// The engine's message for the last failure on the handle.
QString EngineMessage(sqlite3* db);

// Whether a check or a read that stopped with `rc` stopped for a cause
// outside the file (ended early, a lock held too long, memory, a read error):
// such a stop says nothing about the book; any other is its damage.
bool CheckStoppedOutsideFile(int rc);

// Throws DbError "<engine message> (<context>)" with the result code rc; a
// StorageError when the engine failed on its storage; WriteRefused when the
// write barrier turned the commit back.
[[noreturn]] void ThrowEngineError(sqlite3* db, int rc, const QString& context);

// Runs statements without parameters or results (BEGIN, PRAGMA, ...); DbError on failure.
void ExecDirect(sqlite3* db, const char* sql);
// First column of the first row as text ("" when there is no row); DbError on failure.
QString QueryScalarText(sqlite3* db, const char* sql);

}  // namespace plat::db
