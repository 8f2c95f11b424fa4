#include "platform/db/IndexAgreement.h"

#include <QMap>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/base/AppException.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// At most this many rowids of lost rows are written into a problem line.
constexpr int kRowidsNamed = 20;
// The stop request is polled once per this many rows.
constexpr qint64 kRowsBetweenPolls = 4096;

// One index of a table as the comparison reads it.
struct IndexPlan {
  QString name;
  QStringList columns;
  QVector<int> positions;  // of its columns in the table's statement (after the rowid)
  QStringList order;       // its order, as an ORDER BY names it
  quint64 tableSum = 0;
  quint64 indexSum = 0;
  qint64 indexEntries = -1;
};

// The finaliser of a 64-bit mix: every input bit reaches every output bit.
quint64 MixAgreementBits(quint64 x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// A value's hash; an integer and a real that compare equal hash alike (the
// engine may hand back either for the same stored number).
quint64 AgreementValueHash(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return MixAgreementBits(quint64(sqlite3_column_int64(stmt, column)) ^ 0x1111111111111111ULL);
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(stmt, column);
      if (std::trunc(value) == value && std::fabs(value) < 9.0e18)
        return MixAgreementBits(quint64(qint64(value)) ^ 0x1111111111111111ULL);
      quint64 bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      return MixAgreementBits(bits ^ 0x2222222222222222ULL);
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      const int size = sqlite3_column_bytes(stmt, column);
      const std::string_view view(bytes ? bytes : "", size_t(size));
      return MixAgreementBits(std::hash<std::string_view>{}(view) + 0x3333333333333333ULL);
    }
    default:
      return 0x4444444444444444ULL;
  }
}

// The hash of one entry: its values in index order, then its rowid.
quint64 EntryHash(const quint64* values, const QVector<int>& positions, qint64 rowid) {
  quint64 hash = 0x9e3779b97f4a7c15ULL;
  for (const int position : positions)
    hash = MixAgreementBits(hash ^ values[position]) + 0x9e3779b97f4a7c15ULL;
  return MixAgreementBits(hash ^ quint64(rowid));
}

QVariant ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
      return QVariant(ColumnText(stmt, column));
    case SQLITE_BLOB:
      return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                 sqlite3_column_bytes(stmt, column)));
    default:
      return QVariant();
  }
}

class Comparison {
 public:
  Comparison(sqlite3* db, bool findLost, const std::function<bool()>& stop)
      : m_db(db), m_findLost(findLost), m_stop(stop) {}

  IndexAgreement Run() {
    const QStringList tables = TableNames(m_db);
    for (const QString& table : tables) CompareTable(table);
    return std::move(m_result);
  }

 private:
  void Poll(qint64 rows) {
    if (rows % kRowsBetweenPolls == 0 && m_stop && m_stop())
      throw DbError(QStringLiteral("interrupted"), SQLITE_INTERRUPT);
  }

  // A step that ended in `rc`: true at the end, false when the file is
  // damaged there; a stop for a cause outside the file is raised.
  bool Ended(int rc) {
    if (rc == SQLITE_DONE) return true;
    if (CheckStoppedOutsideFile(rc)) throw DbError(EngineMessage(m_db), rc);
    return false;
  }

  // Whether every index of the table can be compared as plain columns; the
  // plans of its indexes.
  bool Plan(const QString& table, QVector<IndexPlan>& plans, QStringList& columns) {
    const QString sql =
        FirstColumnTexts(
            m_db, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type='table' AND name=?1"), table)
            .value(0);
    if (sql.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive)) return false;
    // seq, name, unique, origin, partial
    UniqueStatement list = PrepareStatement(
        m_db, QStringLiteral("PRAGMA main.index_list(") + QuotedIdentifier(table) + QLatin1Char(')'));
    int rc;
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
      if (sqlite3_column_int(list.get(), 4) != 0) return false;
      IndexPlan plan;
      plan.name = ColumnText(list.get(), 1);
      plans << plan;
    }
    if (rc != SQLITE_DONE) ThrowEngineError(m_db, rc, QStringLiteral("index_list"));
    for (IndexPlan& plan : plans) {
      // seqno, cid, name, desc, coll, key; the key columns come first, in order
      UniqueStatement info = PrepareStatement(
          m_db, QStringLiteral("PRAGMA main.index_xinfo(") + QuotedIdentifier(plan.name) + QLatin1Char(')'));
      while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        if (sqlite3_column_int(info.get(), 5) == 0) continue;
        if (sqlite3_column_int(info.get(), 1) < 0) return false;  // an expression, or the rowid itself
        const QString column = ColumnText(info.get(), 2);
        if (!columns.contains(column)) columns << column;
        plan.columns << column;
        plan.positions << int(columns.indexOf(column));
        plan.order << QuotedIdentifier(column) + QStringLiteral(" COLLATE ") + ColumnText(info.get(), 4) +
                          (sqlite3_column_int(info.get(), 3) != 0 ? QStringLiteral(" DESC") : QString());
      }
      if (rc != SQLITE_DONE) ThrowEngineError(m_db, rc, QStringLiteral("index_xinfo"));
      if (plan.columns.isEmpty()) return false;
    }
    return true;
  }

  static QString ColumnList(const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns) quoted << QuotedIdentifier(column);
    return quoted.join(QLatin1Char(','));
  }

  // The engine's own full check, once, for tables whose indexes are not
  // plain columns (the engine this program links checks the whole book; it
  // knows no check of one table).
  void EngineCheck() {
    if (m_engineChecked) return;
    m_engineChecked = true;
    UniqueStatement stmt = PrepareStatement(m_db, QStringLiteral("PRAGMA main.integrity_check"));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      const QString line = ColumnText(stmt.get(), 0);
      if (line != QLatin1String("ok")) m_result.otherProblems << line;
    }
    if (!Ended(rc)) m_result.otherProblems << EngineMessage(m_db);
  }

  void CompareTable(const QString& table) {
    QVector<IndexPlan> plans;
    QStringList columns;
    if (!Plan(table, plans, columns)) {
      EngineCheck();
      return;
    }
    if (plans.isEmpty()) return;
    const qint64 tableRows = ReadTable(table, columns, plans);
    if (tableRows < 0) m_result.unreadableTables << table;
    QVector<const IndexPlan*> disagreeing;
    for (IndexPlan& plan : plans) {
      ReadIndex(table, plan);
      if (tableRows >= 0 && plan.indexEntries == tableRows && plan.indexSum == plan.tableSum) continue;
      m_result.disagreeing << IndexDisagreement{table, plan.name, tableRows, plan.indexEntries};
      disagreeing << &plan;
    }
    if (m_findLost && !disagreeing.isEmpty()) FindLostRows(table, disagreeing);
  }

  // Every row of the table, each index's entry hashes summed; the rows
  // read, -1 when the table cannot be read to its end.
  qint64 ReadTable(const QString& table, const QStringList& columns, QVector<IndexPlan>& plans) {
    UniqueStatement stmt = PrepareStatement(
        m_db, QStringLiteral("SELECT rowid,") + ColumnList(columns) + QStringLiteral(" FROM main.") +
                  QuotedIdentifier(table) + QStringLiteral(" NOT INDEXED"));
    QVector<quint64> values(columns.size());
    qint64 rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      Poll(++rows);
      const qint64 rowid = sqlite3_column_int64(stmt.get(), 0);
      for (int c = 0; c < columns.size(); ++c) values[c] = AgreementValueHash(stmt.get(), c + 1);
      for (IndexPlan& plan : plans) plan.tableSum += EntryHash(values.constData(), plan.positions, rowid);
    }
    return Ended(rc) ? rows : -1;
  }

  // Every entry of the index in its own order. The order is asked for: the
  // engine walks a whole index only to give that order when the index is no
  // narrower than its table's rows.
  UniqueStatement IndexScan(const QString& table, const IndexPlan& plan) {
    return PrepareStatement(m_db, QStringLiteral("SELECT ") + ColumnList(plan.columns) +
                                      QStringLiteral(",rowid FROM main.") + QuotedIdentifier(table) +
                                      QStringLiteral(" INDEXED BY ") + QuotedIdentifier(plan.name) +
                                      QStringLiteral(" ORDER BY ") + plan.order.join(QLatin1Char(',')));
  }

  void ReadIndex(const QString& table, IndexPlan& plan) {
    UniqueStatement stmt = IndexScan(table, plan);
    const int count = int(plan.columns.size());
    QVector<quint64> values(count);
    QVector<int> positions(count);
    for (int c = 0; c < count; ++c) positions[c] = c;
    qint64 entries = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      Poll(++entries);
      for (int c = 0; c < count; ++c) values[c] = AgreementValueHash(stmt.get(), c);
      plan.indexSum += EntryHash(values.constData(), positions, sqlite3_column_int64(stmt.get(), count));
    }
    plan.indexEntries = Ended(rc) ? entries : -1;
  }

  // The entries of the disagreeing indexes looked up in the table by rowid.
  void FindLostRows(const QString& table, const QVector<const IndexPlan*>& indexes) {
    UniqueStatement probe =
        PrepareStatement(m_db, QStringLiteral("SELECT 1 FROM main.") + QuotedIdentifier(table) +
                                   QStringLiteral(" WHERE rowid=?1"));
    std::map<qint64, MissingRow> missing;
    QHash<qint64, bool> reached;
    for (const IndexPlan* plan : indexes) {
      UniqueStatement stmt = IndexScan(table, *plan);
      const int count = int(plan->columns.size());
      qint64 entries = 0;
      int rc;
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        Poll(++entries);
        const qint64 rowid = sqlite3_column_int64(stmt.get(), count);
        auto known = reached.constFind(rowid);
        bool inTable = false;
        if (known != reached.constEnd()) {
          inTable = known.value();
        } else {
          sqlite3_reset(probe.get());
          sqlite3_bind_int64(probe.get(), 1, rowid);
          const int found = sqlite3_step(probe.get());
          // A row whose page cannot be read is not known to be lost.
          inTable = found == SQLITE_ROW || !Ended(found);
          if (!inTable) reached.insert(rowid, false);
        }
        if (inTable) continue;
        MissingRow& row = missing[rowid];
        row.rowid = rowid;
        for (int c = 0; c < count; ++c) {
          if (!row.values.contains(plan->columns[c]))
            row.values.insert(plan->columns[c], ColumnValue(stmt.get(), c));
        }
      }
      Ended(rc);  // the entries before a damaged page still count
    }
    if (missing.empty()) return;
    LostRows lost;
    lost.table = table;
    for (auto& entry : missing) lost.rows << std::move(entry.second);
    m_result.lost << std::move(lost);
  }

  sqlite3* m_db;
  bool m_findLost;
  const std::function<bool()>& m_stop;
  IndexAgreement m_result;
  bool m_engineChecked = false;
};

}  // namespace

qint64 IndexAgreement::LostRowCount() const {
  qint64 rows = 0;
  for (const LostRows& table : lost) rows += table.rows.size();
  return rows;
}

QStringList IndexAgreement::Lines() const {
  QStringList lines;
  for (const IndexDisagreement& index : disagreeing) {
    if (index.entries < 0) {
      lines << QStringLiteral("entries cannot be read to their end in index %1").arg(index.index);
    } else if (index.tableRows >= 0 && index.tableRows != index.entries) {
      lines << QStringLiteral("table %1 reaches %2 rows: wrong # of entries (%3) in index %4")
                   .arg(index.table)
                   .arg(index.tableRows)
                   .arg(index.entries)
                   .arg(index.index);
    } else {
      lines << QStringLiteral("entries of table %1 differ from those in index %2")
                   .arg(index.table, index.index);
    }
  }
  for (const QString& table : unreadableTables)
    lines << QStringLiteral("table %1 cannot be read to its end").arg(table);
  for (const LostRows& table : lost) {
    QStringList rowids;
    for (int i = 0; i < table.rows.size() && i < kRowidsNamed; ++i)
      rowids << QString::number(table.rows[i].rowid);
    if (table.rows.size() > kRowidsNamed) rowids << QStringLiteral("…");
    lines << QStringLiteral("table %1 lacks %2 rows listed in its indexes: rowid %3")
                 .arg(table.table)
                 .arg(table.rows.size())
                 .arg(rowids.join(QStringLiteral(", ")));
  }
  lines << otherProblems;
  return lines;
}

IndexAgreement CompareIndexesWithTables(sqlite3* db, bool findLost, const std::function<bool()>& stop) {
  sqlite3_exec(db, QByteArray("PRAGMA cache_size=-" + QByteArray::number(kAgreementCacheKiB)).constData(),
               nullptr, nullptr, nullptr);
  // Every read of one book as it stood at one moment: a save committed
  // between the read of a table and that of its index is no disagreement.
  const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
  if (ownTransaction) ExecDirect(db, "BEGIN");
  try {
    IndexAgreement agreement = Comparison(db, findLost, stop).Run();
    if (ownTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return agreement;
  } catch (...) {
    // A read transaction ends the same way whatever stopped it.
    if (ownTransaction) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace plat::db
