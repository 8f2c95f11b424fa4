#pragma once
// Whether the entries of an index, read in the order its definition declares,
// keep that order, and whether a UNIQUE index lists each key once. An index
// whose definition says DESC over a tree built ascending, or UNIQUE over equal
// keys, lists every row of its table (the comparison of the entries with the
// rows agrees), yet a look-up through it misses rows its table holds. Only the
// order of what the ordered read hands back tells it.
#include <QStringList>
#include <QVector>
#include <string>
#include <vector>

#include "platform/db/RecordFields.h"

struct sqlite3_stmt;

namespace plat::db {

class IndexKeyOrder {
 public:
  enum class Fault { None, OutOfOrder, NotUnique };

  // One key column's value as the entry holds it.
  struct Value {
    int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    long long integer = 0;
    double real = 0;
    std::string bytes;  // of a text (as stored) or a blob
  };

  // One collation ("BINARY", "NOCASE", "RTRIM") and one direction per key
  // column, in the index's order.
  IndexKeyOrder(const QStringList& collations, const QVector<bool>& descending, bool unique);

  // False when a key column has a collation the engine does not define
  // itself (its order cannot be judged here); Measure then finds no fault.
  bool Known() const { return m_known; }

  // Takes the entry on the statement's current row: its key columns first,
  // the rowid right after them. Each column is read from the engine once.
  void Load(sqlite3_stmt* stmt);
  const Value& Key(int column) const { return m_current[size_t(column)]; }
  long long Rowid() const { return m_rowid; }

  // Takes a whole entry kept from elsewhere (the first or last entry of a
  // part of an index read apart).
  void Take(const std::vector<Value>& keys, long long rowid) {
    m_current = keys;
    m_rowid = rowid;
  }

  // The entry loaded last, measured against the one before it.
  Fault Measure();

  // The same measure of two entries read in place from their records (the
  // fields of their key columns, then each one's rowid), `previous` the one
  // right before `current`; nothing is taken in. `same` (when given)
  // receives how many of the first key columns hold the very value they
  // hold in `previous` (seen so where it costs nothing: integers, and texts
  // in BINARY), so that what was derived from those values holds for them.
  Fault Follows(const RecordField* previous, long long previousRowid, const RecordField* current,
                long long rowid, int* same = nullptr) const;

 private:
  enum class Collation { Binary, NoCase, RTrim };
  // A key column's value as the order reads it, wherever it is held.
  struct Held {
    int type;
    long long integer;
    double real;
    const char* bytes;
    size_t size;
  };

  static Held Of(const Value& value) {
    return {value.type, value.integer, value.real, value.bytes.data(), value.bytes.size()};
  }
  static Held Of(const RecordField& field) {
    return {field.type, field.integer, field.real, field.bytes, size_t(field.size)};
  }
  static int Compare(const Held& a, const Held& b, Collation collation);
  template <class Column>
  Fault Order(const Column* previous, long long previousRowid, const Column* current, long long rowid,
              int* same) const;

  std::vector<Collation> m_collations;
  std::vector<char> m_descending;
  bool m_unique;
  bool m_known = true;
  bool m_first = true;
  std::vector<Value> m_previous;
  std::vector<Value> m_current;
  long long m_previousRowid = 0;
  long long m_rowid = 0;
};

}  // namespace plat::db
