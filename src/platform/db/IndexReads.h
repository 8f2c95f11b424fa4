#pragma once
// The reads behind the comparison of indexes with their tables
// (IndexComparison.h): the plan of a table's indexes, one read of its rows,
// one of each index in its own order, each folded into counts and sums of
// hashes; polled for a stop, and telling a damaged page (noted) from a stop
// outside the file (raised).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

#include "platform/db/IndexKeyOrder.h"
#include "platform/db/RawHandle.h"

namespace plat::db {

// One index of a table as the comparison reads it.
struct IndexPlan {
  QString name;
  QStringList columns;
  QVector<int> positions;  // of its columns in the table's statement (after the rowid)
  QStringList order;       // its order, as an ORDER BY names it
  QStringList collations;  // of its key columns
  QVector<bool> descending;
  bool unique = false;
  quint64 tableSum = 0;
  quint64 indexSum = 0;
  qint64 indexEntries = -1;
  IndexKeyOrder::Fault fault = IndexKeyOrder::Fault::None;
};

// One table as the comparison reads it: the columns its indexes cover, the
// plans of its indexes, the rows read.
struct TableWork {
  QString table;
  QStringList columns;
  std::vector<IndexPlan> plans;
  qint64 rows = -1;  // -1 when the table cannot be read to its end
};

// A value's hash, read from the statement or as an index entry holds it; an
// integer and a real that compare equal hash alike (the engine may hand back
// either for the same stored number).
quint64 AgreementValueHash(sqlite3_stmt* stmt, int column);
quint64 AgreementValueHash(const IndexKeyOrder::Value& value);
// The same of a value given by its type (SQLITE_INTEGER, …) and content.
quint64 AgreementValueHash(int type, qint64 integer, double real, const char* bytes, int size);
// The hash of one entry: its values (hashed) at `positions`, then its rowid.
quint64 EntryHash(const quint64* values, const QVector<int>& positions, qint64 rowid);
// A column of the statement's row as a value the operator's words can use.
QVariant ColumnValue(sqlite3_stmt* stmt, int column);
// Columns as a statement lists them, quoted.
QString ColumnList(const QStringList& columns);

class IndexReads {
 public:
  IndexReads(sqlite3* db, const std::function<bool()>& stop) : m_db(db), m_stop(stop) {}

  sqlite3* Db() const { return m_db; }

  // Raises DbError SQLITE_INTERRUPT when asked to stop (polled every few
  // thousand rows).
  void Poll(qint64 rows);
  // A step that ended in `rc`: true at the end, false when the file is
  // damaged there; a stop for a cause outside the file is raised.
  bool Ended(int rc);

  // Whether every index of the table can be compared as plain columns; the
  // plans of its indexes.
  bool Plan(TableWork& work);
  // About how many rows the table holds (0 when that cannot be read): the
  // look-up of its last rowid reads a page per level of its tree.
  qint64 LargestRowid(const QString& table);
  // Every row of the table, each index's entry hashes summed.
  void ReadTable(TableWork& work);
  // Every entry of the index in its own order, counted and summed, and
  // measured against the order and uniqueness its definition declares.
  void ReadIndex(const QString& table, IndexPlan& plan);
  // Every entry of the index in its own order: its columns, then the rowid.
  UniqueStatement IndexScan(const QString& table, const IndexPlan& plan);

 private:
  sqlite3* m_db;
  const std::function<bool()>& m_stop;
};

}  // namespace plat::db
