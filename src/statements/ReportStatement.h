#pragma once
// One statistics statement as its window keeps it: the select list, the FROM
// part, the condition and the order, and the run of it into a memory table on a
// private connection of the data database (worker threads).
//
// A statement that sums bills by a key names the sums as tables of its FROM
// part ("{name}", see BillSums). They are summed in the program while the
// bills are read in index order, never by a GROUP BY that would sort a year of
// a large book first, and the few summed rows go into a temporary table
// indexed by the key, which the statement joins to its members as written
// (ReportRun). Sql() spells the same sums as GROUP BY, for reading.
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/QueryCounts.h"

namespace plat::db {
class MemTable;
}

struct sqlite3;

namespace reports {

// The number and total of the income (billtype 0) and expense (billtype 1)
// bills of `table` (with its alias, "ss_sale s") meeting `where`, per distinct
// key: the table has the key columns named `keys` (the values of
// `keyColumns`), then s_cnt, s_amt, f_cnt and f_amt (amounts unrounded; a key
// met only by other bill types has zeros).
struct BillSums {
  QString name;
  QStringList keys;
  QStringList keyColumns;
  QString table;
  QString where;
  QString alias = QStringLiteral("a");

  // The bills summed: the key columns, by_type and by_amt.
  QString Rows() const;
  // The table as GROUP BY over the rows.
  QString GroupedSql() const;
  // The temporary table the sums are summed into.
  QString TableName() const;
  // Sums the rows read on `db` into TableName(), made anew with an index on
  // the key columns; a DbError when the rows cannot be read or written.
  void SumInto(sqlite3* db) const;
};

struct ReportStatement {
  QString fields;
  QString from;   // may name BillSums tables as "{name}"
  QString where;  // empty: every row
  QString order;
  QVector<BillSums> sums;

  // "select F from T where W order by O", as the select helper runs it, with
  // the sums spelled as GROUP BY.
  QString Sql() const;
  // The same as it is run: the sums read from their temporary tables.
  QString RunSql() const;
};

// Fills `target` with the statement's rows (a ReportRun; defined with it in
// reports/ReportRun.cpp). A failure is written
// to the error log ("A_10000") and comes back with loaded false and the
// database's message.
core::QueryCounts RunReportStatement(const ReportStatement& statement, plat::db::MemTable* target);

// A computed amount: rounded to six places (sums of cents leave residues in
// floating point) and never a negative zero.
QString MoneyExpr(const QString& expression);

// A date as the statements compare it: 'yyyy-mm-dd', quoted.
QString DateLiteral(const QDate& date);

}  // namespace reports
