/*
 * Counts the rows recorded by a comparison of indexes with their tables and writes its findings
 * out as text. The counts cover only the rows kept, so they are lower bounds where a table's
 * `complete` is false. Lines keeps a fixed order, from disagreeing indexes and unreadable tables
 * through the row findings to declaration faults, and ends with the engine's own lines unchanged.
 */
#include "platform/db/IndexAgreement.h"

namespace plat::db {
namespace {

// At most this many rowids of lost rows are written into a problem line.
constexpr int kRowidsNamed = 20;

}  // namespace

qint64 IndexAgreement::LostRowCount() const {
  qint64 rows = 0;
  for (const LostRows& table : lost) rows += table.rows.size();
  return rows;
}

qint64 IndexAgreement::ChangedRowCount() const {
  qint64 rows = 0;
  for (const ChangedRows& table : changed) rows += table.rows.size();
  return rows;
}

qint64 IndexAgreement::DoubtfulRowCount() const {
  qint64 rows = 0;
  for (const ChangedRows& table : doubtful) rows += table.rows.size();
  return rows;
}

QStringList IndexAgreement::Lines() const {
  QStringList lines;
  for (const IndexDisagreement& index : disagreeing) {
    // Tested first because -1 means the index was not read to its end, so comparing it with the
    // table's count would tell nothing.
    if (index.entries < 0) {
      lines << QStringLiteral("entries cannot be read to their end in index %1").arg(index.index);
    } else if (index.tableRows >= 0 && index.tableRows != index.entries) {
      lines << QStringLiteral("table %1 reaches %2 rows: wrong # of entries (%3) in index %4")
                   .arg(index.table)
                   .arg(index.tableRows)
                   .arg(index.entries)
                   .arg(index.index);
    } else {
      // Reached when the counts match but the contents do not, say 100 rows and 100 entries, or
      // when the table's count is -1. With 100 rows and 98 entries the branch above reports both
      // numbers.
      lines << QStringLiteral("entries of table %1 differ from those in index %2")
                   .arg(index.table, index.index);
    }
  }
  for (const QString& table : unreadableTables)
    lines << QStringLiteral("table %1 cannot be read to its end").arg(table);
  // Generic because it serves both MissingRow and ChangedRow, of which it needs only the rowid.
  // For 25 rows it names the first 20 and adds "…", while the count in the line still says 25.
  const auto rowids = [](const auto& rows) {
    QStringList named;
    for (int i = 0; i < rows.size() && i < kRowidsNamed; ++i) named << QString::number(rows[i].rowid);
    if (rows.size() > kRowidsNamed) named << QStringLiteral("…");
    return named.join(QStringLiteral(", "));
  };
  for (const LostRows& table : lost) {
    // The count is of rows kept: 500 of them with `complete` false read "more than 500 rows".
    lines << QStringLiteral("table %1 lacks %2%3 rows listed in its indexes: rowid %4")
                 .arg(table.table, table.complete ? QString() : QStringLiteral("more than "))
                 .arg(table.rows.size())
                 .arg(rowids(table.rows));
  }
  for (const ChangedRows& table : changed) {
    lines << QStringLiteral("table %1 holds %2%3 rows otherwise than its indexes list them: rowid %4")
                 .arg(table.table, table.complete ? QString() : QStringLiteral("more than "))
                 .arg(table.rows.size())
                 .arg(rowids(table.rows));
  }
  for (const ChangedRows& table : doubtful) {
    lines << QStringLiteral(
                 "table %1 and one of its indexes differ at %2%3 rows, either side may be stale: rowid %4")
                 .arg(table.table, table.complete ? QString() : QStringLiteral("more than "))
                 .arg(table.rows.size())
                 .arg(rowids(table.rows));
  }
  for (const IndexDeclarationFault& fault : declarationFaults) {
    lines << (fault.notUnique ? QStringLiteral("non-unique entry in index %1").arg(fault.index)
                              : QStringLiteral("entries out of order in index %1").arg(fault.index));
  }
  lines << otherProblems;
  return lines;
}

}  // namespace plat::db
