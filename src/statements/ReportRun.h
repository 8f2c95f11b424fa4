#pragma once
// One run of a statistics statement on a connection of its own: the bills of
// each table of sums are read and summed into a temporary table (BillSums::
// SumInto), and Sql() is the statement over them. The run is one read
// transaction, so the sums and the statement over them see the same state of
// the book; it is rolled back at the end, which takes the temporary tables
// with it and commits nothing (a book that takes no more saves still shows
// its statistics).
#include <QString>

#include "platform/db/Connection.h"
#include "statements/ReportStatement.h"

namespace reports {

class ReportRun {
 public:
  // A DbError when the book cannot be read or the sums not kept.
  ReportRun(const ReportStatement& statement, const QString& definition);
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  plat::db::Connection& Connection() { return m_connection; }
  QString Sql() const { return m_sql; }

 private:
  plat::db::Connection m_connection;
  QString m_sql;
  bool m_open = false;  // the read transaction was begun
};

}  // namespace reports
