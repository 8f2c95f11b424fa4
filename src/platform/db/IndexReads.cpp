/*
 * Turns the rows of a table and the entries of its indexes into sums of hashes that can be held
 * against each other. Plan must come first: it fills a TableWork with the columns to read and, per
 * index, the positions and order that the reads build their statements from. ReadTable then adds
 * each row to the tableSum of every plan, and ReadIndex adds each entry to the indexSum of its own
 * plan through the same hash functions. Both loops count rows through Poll and hand their last
 * result code to Ended.
 */
#include "platform/db/IndexReads.h"

#include "platform/base/AppException.h"
#include "platform/db/AgreementHashes.h"
#include "platform/db/EngineError.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TableRowid.h"

namespace plat::db {
namespace {

// The stop request is polled once per this many rows.
constexpr qint64 kRowsBetweenPolls = 4096;

}  // namespace

quint64 AgreementValueHash(int type, qint64 integer, double real, const char* bytes, int size) {
  return agreement::ValueHash(type, integer, real, bytes, size);
}

quint64 AgreementValueHash(sqlite3_stmt* stmt, int column) {
  // The column is taken from the statement once and read as a value: each
  // sqlite3_column_* call looks the column up anew, and the comparison reads
  // every column of every row.
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  const int type = sqlite3_value_type(value);
  switch (type) {
    case SQLITE_INTEGER:
      return agreement::ValueHash(type, sqlite3_value_int64(value), 0, nullptr, 0);
    case SQLITE_FLOAT:
      return agreement::ValueHash(type, 0, sqlite3_value_double(value), nullptr, 0);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // Text is fetched as a blob so that its bytes are hashed as stored, and the size is asked
      // for after the pointer so that it belongs to those bytes.
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      return agreement::ValueHash(type, 0, 0, bytes, sqlite3_value_bytes(value));
    }
    default:
      return agreement::ValueHash(type, 0, 0, nullptr, 0);
  }
}

quint64 AgreementValueHash(const IndexKeyOrder::Value& value) {
  return agreement::ValueHash(value.type, value.integer, value.real, value.bytes.data(),
                              int(value.bytes.size()));
}

quint64 EntryHash(const quint64* values, const QVector<int>& positions, qint64 rowid) {
  return agreement::EntryHash(values, positions.constData(), positions.size(), rowid);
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

QString ColumnList(const QStringList& columns) {
  QStringList quoted;
  for (const QString& column : columns) quoted << QuotedIdentifier(column);
  return quoted.join(QLatin1Char(','));
}

void IndexReads::Poll(qint64 rows) {
  // The readers count a row before polling, so the first question comes at row 4096 and a shorter
  // read ends without one. An empty `m_stop` is skipped, as calling it would throw.
  if (rows % kRowsBetweenPolls == 0 && m_stop && m_stop())
    throw DbError(QStringLiteral("interrupted"), SQLITE_INTERRUPT);
}

bool IndexReads::Ended(int rc) {
  if (rc == SQLITE_DONE) return true;
  if (CheckStoppedOutsideFile(rc)) throw DbError(EngineMessage(m_db), rc);
  return false;
}

// A false answer may leave `work` partly filled. Columns shared by indexes are listed once:
// indexes on (a, b) and then (b, c) give the columns a, b, c and the positions 0, 1 and 1, 2.
bool IndexReads::Plan(TableWork& work) {
  const QString& table = work.table;
  std::vector<IndexPlan>& plans = work.plans;
  QStringList& columns = work.columns;
  if (!HasRowid(m_db, table)) return false;
  // seq, name, unique, origin, partial
  UniqueStatement list = PrepareStatement(
      m_db, QStringLiteral("PRAGMA main.index_list(") + QuotedIdentifier(table) + QLatin1Char(')'));
  int rc;
  while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
    // A partial index leaves rows out by design, so its sum could not be held against one taken
    // over every row.
    if (sqlite3_column_int(list.get(), 4) != 0) return false;
    IndexPlan plan;
    plan.name = ColumnText(list.get(), 1);
    plan.unique = sqlite3_column_int(list.get(), 2) != 0;
    plans.push_back(plan);
  }
  if (rc != SQLITE_DONE) ThrowEngineError(m_db, rc, QStringLiteral("index_list"));
  for (IndexPlan& plan : plans) {
    // seqno, cid, name, desc, coll, key; the key columns come first, in order
    UniqueStatement info = PrepareStatement(
        m_db, QStringLiteral("PRAGMA main.index_xinfo(") + QuotedIdentifier(plan.name) + QLatin1Char(')'));
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      // Rows with key 0 are columns the index carries beside its key, such as the trailing rowid,
      // which IndexScan selects by itself.
      if (sqlite3_column_int(info.get(), 5) == 0) continue;
      if (sqlite3_column_int(info.get(), 1) < 0) return false;  // an expression, or the rowid itself
      const QString column = ColumnText(info.get(), 2);
      if (!columns.contains(column)) columns << column;
      plan.columns << column;
      plan.positions << int(columns.indexOf(column));
      plan.collations << ColumnText(info.get(), 4);
      plan.descending << (sqlite3_column_int(info.get(), 3) != 0);
      // Collation and direction are spelled out, as in COLLATE NOCASE DESC, so that the ORDER BY
      // matches the index and its own order can serve without a sort.
      plan.order << QuotedIdentifier(column) + QStringLiteral(" COLLATE ") + ColumnText(info.get(), 4) +
                        (sqlite3_column_int(info.get(), 3) != 0 ? QStringLiteral(" DESC") : QString());
    }
    if (rc != SQLITE_DONE) ThrowEngineError(m_db, rc, QStringLiteral("index_xinfo"));
    if (plan.columns.isEmpty()) return false;
  }
  return true;
}

// Gaps between rowids count as rows: rowids 1, 2 and 900 give 900. An empty table yields NULL,
// which reads as 0, and a negative maximum is raised to 0.
qint64 IndexReads::LargestRowid(const QString& table) {
  sqlite3_stmt* raw = nullptr;
  const QByteArray sql = (QStringLiteral("SELECT max(rowid) FROM main.") + QuotedIdentifier(table)).toUtf8();
  if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) return 0;
  UniqueStatement stmt(raw);
  return sqlite3_step(stmt.get()) == SQLITE_ROW ? qMax<qint64>(0, sqlite3_column_int64(stmt.get(), 0)) : 0;
}

void IndexReads::ReadTable(TableWork& work) {
  // NOT INDEXED keeps the engine from answering out of a covering index, which would compare that
  // index with itself.
  UniqueStatement stmt = PrepareStatement(
      m_db, QStringLiteral("SELECT rowid,") + ColumnList(work.columns) + QStringLiteral(" FROM main.") +
                QuotedIdentifier(work.table) + QStringLiteral(" NOT INDEXED"));
  QVector<quint64> values(work.columns.size());
  qint64 rows = 0;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    Poll(++rows);
    const qint64 rowid = sqlite3_column_int64(stmt.get(), 0);
    for (int c = 0; c < work.columns.size(); ++c) values[c] = AgreementValueHash(stmt.get(), c + 1);
    // The sum is unsigned and wraps, so rows added in another order give the same total. Each
    // value is hashed once per row, however many indexes use it.
    for (IndexPlan& plan : work.plans) plan.tableSum += EntryHash(values.constData(), plan.positions, rowid);
  }
  // With -1 the sums cover only the rows reached before the damage and cannot be compared.
  work.rows = Ended(rc) ? rows : -1;
}

void IndexReads::ReadIndex(const QString& table, IndexPlan& plan) {
  UniqueStatement stmt = IndexScan(table, plan);
  const int count = int(plan.columns.size());
  QVector<quint64> values(count);
  QVector<int> positions(count);
  // The scan selects just this index's columns in key order, so position c is simply column c,
  // unlike in ReadTable.
  for (int c = 0; c < count; ++c) positions[c] = c;
  // Read in the order the definition declares, the entries keep it.
  IndexKeyOrder order(plan.collations, plan.descending, plan.unique);
  qint64 entries = 0;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    Poll(++entries);
    order.Load(stmt.get());
    // The hashes and the rowid are taken before Measure, which swaps the loaded entry into the
    // place of the previous one.
    for (int c = 0; c < count; ++c) values[c] = AgreementValueHash(order.Key(c));
    plan.indexSum += EntryHash(values.constData(), positions, order.Rowid());
    // The first fault found is kept, and later entries are no longer measured, though still
    // counted and summed.
    if (plan.fault == IndexKeyOrder::Fault::None) plan.fault = order.Measure();
  }
  plan.indexEntries = Ended(rc) ? entries : -1;
}

// The order is asked for: the engine walks a whole index only to give that
// order when the index is no narrower than its table's rows.
UniqueStatement IndexReads::IndexScan(const QString& table, const IndexPlan& plan) {
  // INDEXED BY makes the statement fail to prepare rather than fall back on another index or the
  // table. The rowid comes last because IndexKeyOrder::Load expects it right after the key
  // columns.
  return PrepareStatement(m_db, QStringLiteral("SELECT ") + ColumnList(plan.columns) +
                                    QStringLiteral(",rowid FROM main.") + QuotedIdentifier(table) +
                                    QStringLiteral(" INDEXED BY ") + QuotedIdentifier(plan.name) +
                                    QStringLiteral(" ORDER BY ") + plan.order.join(QLatin1Char(',')));
}

}  // namespace plat::db
