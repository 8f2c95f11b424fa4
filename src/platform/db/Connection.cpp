#include "platform/db/Connection.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/base/AppException.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriterGate.h"

namespace plat::db {
namespace {

// An open that took longer than key derivation and the first read waited for
// a lock: that wait counts against the save that follows.
constexpr std::chrono::milliseconds kOpenWaitCounted{250};

}  // namespace

Connection::~Connection() { Close(); }

void Connection::Open() {
  if (Connected()) return;
  if (ConnectionDefName.isEmpty()) throw DbError(QStringLiteral("no connection definition name given"));
  const auto started = std::chrono::steady_clock::now();
  m_lease = ConnectionPool::instance().Checkout(ConnectionDefName);
  m_openWait =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

void Connection::Close() {
  m_keyCounters.clear();
  if (Connected()) ConnectionPool::instance().Checkin(m_lease);
}

sqlite3* Connection::Handle() {
  Open();
  return m_lease.db;
}

void Connection::StartTransaction() {
  sqlite3* db = Handle();
  m_keyCounters.clear();
  // The wait a save promises holds its handle's open too, when the open met a
  // lock (a new handle waited for the book), whether it opened here or just before.
  const std::chrono::milliseconds opened = std::exchange(m_openWait, std::chrono::milliseconds(0));
  const auto spent =
      opened > kOpenWaitCounted ? std::min(opened, kSaveWaitLimit) : std::chrono::milliseconds(0);
  const auto deadline = std::chrono::steady_clock::now() + kSaveWaitLimit - spent;
  WriterGate::WaitTurn(ConnectionDefName, std::max(kSaveWaitLimit - spent, std::chrono::milliseconds(1)));
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  WriterGate::BeginInLine(db, std::max(left, std::chrono::milliseconds(1)));
}

void Connection::Commit() {
  m_keyCounters.clear();
  ExecDirect(Handle(), "COMMIT");
}

void Connection::Rollback() {
  m_keyCounters.clear();
  if (InTransaction()) ExecDirect(m_lease.db, "ROLLBACK");
}

qint64 Connection::KeyCounterMoved(const QString& table) const {
  // Outside a transaction (or after the engine ended one by itself) nothing
  // moved here holds.
  if (!InTransaction()) return -1;
  return m_keyCounters.value(table, -1);
}

void Connection::NoteKeyCounterMoved(const QString& table, qint64 value) {
  if (InTransaction()) m_keyCounters.insert(table, value);
}

bool Connection::InTransaction() const { return Connected() && !sqlite3_get_autocommit(m_lease.db); }

void Connection::EnsureStillInTransaction() const {
  if (InTransaction()) return;
  QString message = QStringLiteral("the transaction was ended by the database engine");
  if (Connected() && sqlite3_errcode(m_lease.db) != SQLITE_OK)
    message += QStringLiteral(": ") + EngineMessage(m_lease.db);
  throw DbError(message);
}

}  // namespace plat::db
