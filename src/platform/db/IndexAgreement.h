#pragma once
// What comparing every index of a book with its table found
// (IndexComparison.h): the indexes that disagree, the rows a stale table lost
// or holds otherwise than its indexes list them, the indexes that break what
// they declare, and the lines the error log and the damage's description
// read.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace plat::db {

// One index that does not list the rows of its table.
struct IndexDisagreement {
  QString table;
  QString index;
  qint64 tableRows = -1;  // rows the table reaches; -1 when it could not be read to its end
  qint64 entries = -1;    // entries of the index; -1 when it could not be read to its end
};

// A row an index lists that the table does not reach, with what the indexes
// that list it hold of it (column name to value).
struct MissingRow {
  qint64 rowid = 0;
  QHash<QString, QVariant> values;
};

// The rows of one table that its indexes list and it no longer reaches.
struct LostRows {
  QString table;
  QVector<MissingRow> rows;  // in rowid order
  bool complete = true;      // false when more rows were lost than were kept
};

// A row a table holds otherwise than its indexes list it: other values in the
// columns they cover, or a row none of them lists (one deleted since).
struct ChangedRow {
  qint64 rowid = 0;
  QHash<QString, QVariant> listed;  // what the indexes list of it; empty when none lists it
  QHash<QString, QVariant> held;    // what the table holds of it, in the columns its indexes cover
};

// The rows at which a table is itself the stale side: more than one of its
// indexes differs from it about the same thing (the row being there, or a
// column's value), which no lost write of one index's page can cause.
// Indexes rebuilt from such a table would bring back what the saves since
// changed or deleted.
struct ChangedRows {
  QString table;
  QVector<ChangedRow> rows;  // in rowid order
  bool complete = true;      // false when more rows differ than were kept
};

// An index whose entries do not keep what its definition declares: its order
// (a DESC column over entries that ascend) or its uniqueness (equal keys in a
// UNIQUE index). Look-ups through it miss rows its table holds.
struct IndexDeclarationFault {
  QString table;
  QString index;
  bool notUnique = false;  // else out of order
};

struct IndexAgreement {
  QVector<IndexDisagreement> disagreeing;
  QVector<LostRows> lost;
  // Tables that are the stale side of a disagreement with their indexes.
  QVector<ChangedRows> changed;
  // Rows where a table and one of its indexes differ and nothing shows which
  // side the book last saved: fewer than two other indexes hold what differs
  // and agree with the table (a table with one or two indexes; a column one
  // or two indexes cover, such as companyid or billcode) (`listed` empty: the
  // index does not list the row; `held` empty: the table does not reach it).
  // A stale page of the table, with one of an index agreeing with it, and a
  // stale page of the differing index leave the same picture.
  QVector<ChangedRows> doubtful;
  QVector<IndexDeclarationFault> declarationFaults;
  // Tables that could not be read to their end (their indexes are compared
  // only for lost rows).
  QStringList unreadableTables;
  // Where a table's indexes could not be compared this way (a table without
  // rowid, an index of expressions or of part of the rows), the engine's own
  // full check was run instead: its problem lines.
  QStringList otherProblems;

  bool Agrees() const {
    return disagreeing.isEmpty() && lost.isEmpty() && changed.isEmpty() && doubtful.isEmpty() &&
           declarationFaults.isEmpty() && otherProblems.isEmpty();
  }
  qint64 LostRowCount() const;
  qint64 ChangedRowCount() const;
  qint64 DoubtfulRowCount() const;
  // One line per problem, in the engine's manner, for the error log and for
  // the damage's description: "wrong # of entries in index X", "entries of
  // table T differ from those in index X", "table T lacks N rows listed in
  // its indexes: rowid a, b, …", "table T holds N rows otherwise than its
  // indexes list them: rowid a, b, …", "table T and one of its indexes
  // differ at N rows, either side may be stale: rowid a, b, …" (each "more
  // than N" where more rows were found than kept), "entries out of order in
  // index X", "non-unique entry in index X".
  QStringList Lines() const;
};

}  // namespace plat::db
