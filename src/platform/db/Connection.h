#pragma once
// A private connection on a named definition: Open checks a physical handle
// out of the pool, Close (and the destructor) rolls back what is still open
// and gives the handle back. Used by one thread at a time.
#include <QHash>
#include <QString>
#include <chrono>

#include "platform/db/ConnectionPool.h"

struct sqlite3;

namespace plat::db {

class Connection {
 public:
  Connection() = default;
  explicit Connection(const QString& defName) : ConnectionDefName(defName) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  QString ConnectionDefName;

  void Open();  // DbError when the definition is unknown or the file does not open
  void Close();
  bool Connected() const { return m_lease.db != nullptr; }

  // BEGIN IMMEDIATE: the write lock is taken up front, so a read followed by a
  // write inside the transaction is atomic against other writers. While a
  // writer with priority (a backup) waits for the lock or holds it, waits
  // behind it first (WriterGate.h). Waits kSaveWaitLimit in all, polling the
  // lock every millisecond; DbError (SQLITE_BUSY) when it did not come. An
  // open of the handle that waited for the book counts against that wait.
  void StartTransaction();
  void Commit();
  void Rollback();  // nothing to do when no transaction is open
  bool InTransaction() const;
  // The engine rolls a transaction back by itself after some failures (disk
  // full, I/O error, interrupt, a trigger's RAISE(ROLLBACK)). Called after a
  // statement failure that the caller goes on from: DbError when it is gone.
  void EnsureStillInTransaction() const;

  // The physical handle, opening the connection first when needed.
  sqlite3* Handle();

  // The key counters this connection moved in its open transaction, by
  // table, with the value each was given (core::ReserveTableKeys): a counter
  // that still reads so was held against its table's highest key once this
  // transaction, which is enough. -1 for a table not moved; forgotten when
  // the transaction ends.
  qint64 KeyCounterMoved(const QString& table) const;
  void NoteKeyCounterMoved(const QString& table, qint64 value);

 private:
  ConnectionPool::Lease m_lease;
  std::chrono::milliseconds m_openWait{0};  // how long the last Open took, until a transaction counts it
  QHash<QString, qint64> m_keyCounters;
};

}  // namespace plat::db
