#include "platform/db/IndexKeyOrder.h"

#include <algorithm>
#include <cstring>

#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// Where a value's storage class sorts: NULL, numbers, text, blobs.
int ClassRank(int type) {
  switch (type) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return 1;
    case SQLITE_TEXT:
      return 2;
    default:
      return 3;
  }
}

int Sign(long double difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

int CompareBytes(const char* a, size_t na, const char* b, size_t nb) {
  const int r = std::memcmp(a, b, std::min(na, nb));
  if (r != 0) return r;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

}  // namespace

IndexKeyOrder::IndexKeyOrder(const QStringList& collations, const QVector<bool>& descending, bool unique)
    : m_descending(descending.begin(), descending.end()), m_unique(unique) {
  for (const QString& name : collations) {
    if (name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0) {
      m_collations.push_back(Collation::Binary);
    } else if (name.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0) {
      m_collations.push_back(Collation::NoCase);
    } else if (name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0) {
      m_collations.push_back(Collation::RTrim);
    } else {
      m_known = false;
      m_collations.push_back(Collation::Binary);
    }
  }
  m_previous.resize(m_collations.size());
  m_current.resize(m_collations.size());
}

void IndexKeyOrder::Load(sqlite3_stmt* stmt) {
  const int columns = int(m_current.size());
  for (int column = 0; column < columns; ++column) {
    Value& value = m_current[size_t(column)];
    // Looked up on the statement once, then read as a value.
    sqlite3_value* held = sqlite3_column_value(stmt, column);
    value.type = sqlite3_value_type(held);
    switch (value.type) {
      case SQLITE_INTEGER:
        value.integer = sqlite3_value_int64(held);
        break;
      case SQLITE_FLOAT:
        value.real = sqlite3_value_double(held);
        break;
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        // The bytes as stored: the engine's BINARY order compares them so.
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(held));
        value.bytes.assign(bytes ? bytes : "", size_t(sqlite3_value_bytes(held)));
        break;
      }
      default:
        break;
    }
  }
  m_rowid = sqlite3_column_int64(stmt, columns);
}

// The engine's own order of two values under a collation of its own.
int IndexKeyOrder::Compare(const Held& a, const Held& b, Collation collation) {
  const int ra = ClassRank(a.type);
  const int rb = ClassRank(b.type);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0:
      return 0;
    case 1:
      if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
        return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
      // A long double holds every 64-bit integer exactly.
      return Sign((a.type == SQLITE_INTEGER ? (long double)a.integer : (long double)a.real) -
                  (b.type == SQLITE_INTEGER ? (long double)b.integer : (long double)b.real));
    case 2:
      switch (collation) {
        case Collation::NoCase: {
          // As the engine compares: it stops at a NUL both texts hold within
          // the shorter one, and reads no byte past it.
          const size_t n = std::min(a.size, b.size);
          const int r = sqlite3_strnicmp(a.bytes, b.bytes, int(n));
          if (r != 0) return r;
          return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
        }
        case Collation::RTrim: {
          // As the engine this program links compares: byte by byte over
          // the shorter text, then equal only where what either holds
          // beyond it is blanks alone, else the shorter first. ("x " sorts
          // after "x" followed by a tab, "x" before it.)
          const size_t n = std::min(a.size, b.size);
          const int r = std::memcmp(a.bytes, b.bytes, n);
          if (r != 0) return r;
          const auto blanks = [n](const Held& text) {
            return std::all_of(text.bytes + n, text.bytes + text.size, [](char c) { return c == ' '; });
          };
          if (blanks(a) && blanks(b)) return 0;
          return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
        }
        case Collation::Binary:
          break;
      }
      [[fallthrough]];
    default:
      return CompareBytes(a.bytes, a.size, b.bytes, b.size);
  }
}

template <class Column>
IndexKeyOrder::Fault IndexKeyOrder::Order(const Column* previous, long long previousRowid,
                                          const Column* current, long long rowid, int* same) const {
  const size_t columns = m_collations.size();
  int order = 0;
  bool keyHasNull = false;
  size_t alike = 0;
  for (size_t c = 0; c < columns && order == 0; ++c) {
    const Column& a = previous[c];
    const Column& b = current[c];
    // The common keys compared here, the others as Compare does. Two
    // integers, or two texts in BINARY, that compare equal are the same.
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
      order = a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
      if (order == 0 && alike == c) alike = c + 1;
    } else if (a.type == SQLITE_TEXT && b.type == SQLITE_TEXT && m_collations[c] == Collation::Binary) {
      const Held ha = Of(a);
      const Held hb = Of(b);
      order = CompareBytes(ha.bytes, ha.size, hb.bytes, hb.size);
      if (order == 0 && alike == c) alike = c + 1;
    } else {
      order = Compare(Of(a), Of(b), m_collations[c]);
    }
    if (m_descending[c]) order = -order;
    keyHasNull = keyHasNull || b.type == SQLITE_NULL;
  }
  if (same != nullptr) *same = int(alike);
  if (order > 0) return Fault::OutOfOrder;
  if (order < 0) return Fault::None;
  // Equal keys: a UNIQUE index lists a key once (NULLs are never equal
  // there); beside an equal key the rowids ascend.
  if (m_unique && !keyHasNull) return Fault::NotUnique;
  return rowid <= previousRowid ? Fault::OutOfOrder : Fault::None;
}

IndexKeyOrder::Fault IndexKeyOrder::Measure() {
  if (!m_known) return Fault::None;
  const Fault fault =
      m_first ? Fault::None : Order(m_previous.data(), m_previousRowid, m_current.data(), m_rowid, nullptr);
  m_first = false;
  m_previous.swap(m_current);
  m_previousRowid = m_rowid;
  return fault;
}

IndexKeyOrder::Fault IndexKeyOrder::Follows(const RecordField* previous, long long previousRowid,
                                            const RecordField* current, long long rowid, int* same) const {
  if (m_known) return Order(previous, previousRowid, current, rowid, same);
  if (same != nullptr) *same = 0;
  return Fault::None;
}

}  // namespace plat::db
