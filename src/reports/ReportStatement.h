#pragma once
// One statistics statement as its window keeps it: the select list, the FROM
// part, the condition and the order, and the run of it into a memory table on a
// private connection of the data database (worker threads).
//
// A statement that sums bills by a key names the sums as tables of its FROM
// part ("{name}", see BillSums). They are summed in the program while the
// bills are read in index order, never by a GROUP BY that would sort a year of
// a large book first; the statement then joins the few summed rows to its
// members as written. Sql() spells the same sums as GROUP BY, for reading.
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
  // The table summed from the rows read on `db`, as a VALUES list; a
  // DbError when the rows cannot be read.
  QString SummedSql(sqlite3* db) const;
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
  // The same as it is run: the sums summed from their bills read on `db` (a
  // DbError when they cannot be read).
  QString SummedSql(sqlite3* db) const;
  // The FROM part as it is run.
  QString SummedFrom(sqlite3* db) const;
  // Spells the sums as GROUP BY in the FROM part and runs them so: for sums
  // joined to thousands of members, which the engine joins to a summed table
  // only by reading it whole for each member.
  void GroupInSql();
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
