#pragma once
// One statistics statement as its window keeps it: the select list, the FROM
// part, the condition and the order, and the run of it into a memory table on a
// private connection of the data database (worker threads).
#include <QString>

#include "core/QueryCounts.h"

namespace plat::db {
class MemTable;
}

namespace reports {

struct ReportStatement {
  QString fields;
  QString from;
  QString where;  // empty: every row
  QString order;

  // "select F from T where W order by O", as the select helper runs it.
  QString Sql() const;
};

// Fills `target` with the statement's rows. A failure is written to the error
// log ("A_10000") and comes back with loaded false and the database's message.
core::QueryCounts RunReportStatement(const ReportStatement& statement, plat::db::MemTable* target);

// A computed amount: rounded to six places (sums of cents leave residues in
// floating point) and never a negative zero.
QString MoneyExpr(const QString& expression);

// A date as the statements compare it: 'yyyy-mm-dd', quoted.
QString DateLiteral(const QDate& date);

}  // namespace reports
