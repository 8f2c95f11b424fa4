#pragma once
// One transaction per user action: started on construction, rolled back on
// destruction unless Commit() succeeded.
#include "platform/db/Connection.h"

namespace plat::db {

class TransactionGuard {
 public:
  explicit TransactionGuard(Connection& connection);
  ~TransactionGuard();
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  void Commit();

 private:
  Connection& m_connection;
  bool m_committed = false;
};

}  // namespace plat::db
