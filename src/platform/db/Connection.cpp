#include "platform/db/Connection.h"

#include <algorithm>
#include <chrono>

#include "platform/base/AppException.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriterGate.h"

namespace plat::db {

Connection::~Connection() { Close(); }

void Connection::Open() {
  if (Connected()) return;
  if (ConnectionDefName.isEmpty()) throw DbError(QStringLiteral("no connection definition name given"));
  m_lease = ConnectionPool::instance().Checkout(ConnectionDefName);
}

void Connection::Close() {
  if (Connected()) ConnectionPool::instance().Checkin(m_lease);
}

sqlite3* Connection::Handle() {
  Open();
  return m_lease.db;
}

void Connection::StartTransaction() {
  sqlite3* db = Handle();
  const auto deadline = std::chrono::steady_clock::now() + kSaveWaitLimit;
  WriterGate::WaitTurn(ConnectionDefName, kSaveWaitLimit);
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  WriterGate::BeginPolling(db, std::max(left, std::chrono::milliseconds(1)));
}

void Connection::Commit() { ExecDirect(Handle(), "COMMIT"); }

void Connection::Rollback() {
  if (InTransaction()) ExecDirect(m_lease.db, "ROLLBACK");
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
