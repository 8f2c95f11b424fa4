#pragma once
// Whether every index of a book lists exactly the rows of its table. A page
// written back as it was some saves earlier (a lost write) decrypts and walks
// as sound; only the disagreement between a table and its indexes tells it.
//
// Each table is read once in its own order and each index once in its own
// order; for every index the entries are counted and folded into a sum of
// hashes of (indexed values, rowid) that does not depend on their order, on
// both sides. Memory stays that of the page cache (`kAgreementCacheKiB`),
// whatever the book holds. Only when an index disagrees is it read a second
// time, its entries looked up in the table by rowid and the table's rows
// matched against its entries (StaleSide.h; memory then adds the rowids the
// index lists): what it lists that the table no longer reaches are rows the
// book has lost; where more than one index differs from the table at the
// same row, the table itself is the stale side.
//
// The ordered read of each index also checks that its entries keep the
// order and the uniqueness its definition declares (IndexKeyOrder.h).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "platform/db/RawHandle.h"

struct sqlite3;

namespace plat::db {

// The page cache the comparison reads through: every page is read about once.
inline constexpr int kAgreementCacheKiB = 2048;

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
};

// A row a table holds otherwise than its indexes list it: other values in the
// columns they cover, or a row none of them lists (one deleted since).
struct ChangedRow {
  qint64 rowid = 0;
  QHash<QString, QVariant> listed;  // what the indexes list of it; empty when none lists it
  QHash<QString, QVariant> held;    // what the table holds of it, in the columns its indexes cover
};

// The rows of a table that is itself the stale side: at a row more than one of
// its indexes differs from it alike (or its indexes list rows it lost), which
// no lost write of one index's page can cause. Indexes rebuilt from such a
// table would bring back what the saves since changed or deleted.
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
  QVector<IndexDeclarationFault> declarationFaults;
  // Tables that could not be read to their end (their indexes are compared
  // only for lost rows).
  QStringList unreadableTables;
  // Where a table's indexes could not be compared this way (a table without
  // rowid, an index of expressions or of part of the rows), the engine's own
  // full check was run instead: its problem lines.
  QStringList otherProblems;

  bool Agrees() const {
    return disagreeing.isEmpty() && lost.isEmpty() && changed.isEmpty() && declarationFaults.isEmpty() &&
           otherProblems.isEmpty();
  }
  qint64 LostRowCount() const;
  qint64 ChangedRowCount() const;
  // One line per problem, in the engine's manner, for the error log and for
  // the damage's description: "wrong # of entries in index X", "entries of
  // table T differ from those in index X", "table T lacks N rows listed in
  // its indexes: rowid a, b, …", "table T holds N rows otherwise than its
  // indexes list them: rowid a, b, …", "entries out of order in index X",
  // "non-unique entry in index X".
  QStringList Lines() const;
};

// Compares every index of every table of `db` ("main") with its table.
// `findLost`: an index that disagrees is read again to find the rows the
// table lost and which side of the disagreement is stale (else `lost` and
// `changed` stay empty). `stop` is polled between rows; when
// it answers true the comparison ends with DbError SQLITE_INTERRUPT. A read
// that stops for a cause outside the file (a lock, memory, an I/O error)
// raises DbError with the engine's code; a table or index that cannot be
// read because it is damaged is noted instead.
IndexAgreement CompareIndexesWithTables(sqlite3* db, bool findLost, const std::function<bool()>& stop = {});

// The same (`findLost` on) for a file no program writes while it is read (a
// backup's copy, a file to restore): the reads of the tables and of the
// indexes are shared among `workers` handles of their own side by side,
// each with a page cache of kAgreementCacheKiB, the largest reads first;
// `open` opens one read-only handle on the file (one more plans the reads
// and looks for the rows that differ). A read that stops for a cause
// outside the file ends them all with its DbError.
IndexAgreement CompareIndexesOfFile(const std::function<UniqueHandle()>& open, int workers);

}  // namespace plat::db
