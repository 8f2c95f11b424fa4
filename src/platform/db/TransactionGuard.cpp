#include "platform/db/TransactionGuard.h"

namespace plat::db {

TransactionGuard::TransactionGuard(Connection& connection) : m_connection(connection) {
  m_connection.StartTransaction();
}

TransactionGuard::~TransactionGuard() {
  if (m_committed) return;
  try {
    m_connection.Rollback();
  } catch (...) {
    // The handle's check-in rolls back again; nothing may leave a destructor.
  }
}

void TransactionGuard::Commit() {
  m_connection.Commit();
  m_committed = true;
}

}  // namespace plat::db
