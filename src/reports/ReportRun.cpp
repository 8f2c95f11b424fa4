#include "reports/ReportRun.h"

#include "platform/db/EngineError.h"
#include "platform/db/Sqlite.h"

namespace reports {

ReportRun::ReportRun(const ReportStatement& statement, const QString& definition)
    : m_connection(definition), m_sql(statement.RunSql()) {
  if (statement.sums.isEmpty()) return;
  sqlite3* db = m_connection.Handle();
  // A deferred BEGIN: the book is only read, its write lock never taken.
  plat::db::ExecDirect(db, "BEGIN");
  m_open = true;
  try {
    for (const BillSums& sums : statement.sums) sums.SumInto(db);
  } catch (...) {
    m_connection.Rollback();
    throw;
  }
}

ReportRun::~ReportRun() {
  if (!m_open) return;
  try {
    m_connection.Rollback();
  } catch (const std::exception&) {
    // Closing the connection rolls back what is still open.
  }
}

}  // namespace reports
