#include "statements/ReportRun.h"

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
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

core::QueryCounts RunReportStatement(const ReportStatement& statement, plat::db::MemTable* target) {
  try {
    ReportRun run(statement, core::DbPoolName);
    return core::OpenQueryToMemTable(target, run.Connection(), run.Sql());
  } catch (const std::exception& e) {
    core::QueryCounts failed;
    core::FailLoad(failed, e, statement.RunSql(), target);
    return failed;
  }
}

}  // namespace reports
