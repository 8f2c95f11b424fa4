#include "core/TableKeys.h"

#include <limits>

#include "core/ErrorLog.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace core {
namespace {

// The highest key `table` holds (its rowid: every keyed table's key column
// is its INTEGER PRIMARY KEY); 0 for an empty table or a name of no table.
qint64 HighestKeyHeld(sqlite3* db, const QString& table) {
  sqlite3_stmt* raw = nullptr;
  const QByteArray sql = "SELECT max(rowid) FROM main." + plat::db::QuotedIdentifier(table).toUtf8();
  const int prepared = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr);
  if (prepared != SQLITE_OK) {
    sqlite3_finalize(raw);
    // No such table: the counter alone says. Anything else (a busy schema,
    // no memory, a damaged one) is the engine's failure, never a key.
    if (prepared == SQLITE_ERROR) return 0;
    plat::db::ThrowEngineError(db, prepared, QString::fromUtf8(sql));
  }
  const plat::db::UniqueStatement stmt(raw);
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) plat::db::ThrowEngineError(db, rc, QString::fromUtf8(sql));
  return sqlite3_column_int64(stmt.get(), 0);
}

}  // namespace

int GetNextTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery) {
  return ReserveTableKeys(tableName, 1, readQuery, writeQuery);
}

int ReserveTableKeys(const QString& tableName, int count, plat::db::Query& readQuery,
                     plat::db::Query& writeQuery) {
  readQuery.Close();
  readQuery.SetSQL(QStringLiteral("select maxkey from xt_tablekey where tablename=?"));
  readQuery.Bind(1, tableName);
  readQuery.Open();

  const bool counted = !readQuery.Data().IsEmpty();
  const qint64 counter = counted ? readQuery.FieldByName(QStringLiteral("maxkey")).AsLargeInt() : 0;
  qint64 key = counter + 1;
  // A counter behind its table (its page put back as it was some saves
  // earlier, a row written past it by hand) would hand out keys the table
  // holds and fail every save: the keys go on past the highest one held, and
  // the counter with them.
  // Once a transaction is enough: a counter that still reads as this
  // transaction moved it stands past every key the table held then, and the
  // keys since came from it (a save of many detail rows reads the table's
  // highest key once, not once a row).
  plat::db::Connection& connection = writeQuery.OwnConnection();
  const bool heldBefore = counted && connection.KeyCounterMoved(tableName) == counter;
  const qint64 held = heldBefore ? 0 : HighestKeyHeld(connection.Handle(), tableName);
  if (held >= key) {
    if (counted)
      WriteErrorLog(QStringLiteral("TableKeys_10000"),
                    QStringLiteral("the key counter of %1 stood at %2 while the table holds keys up to %3: "
                                   "keys go on from %4")
                        .arg(tableName)
                        .arg(counter)
                        .arg(held)
                        .arg(held + 1));
    key = held + 1;
  }
  // Keys are int wherever the program holds them: past that a key would wrap.
  if (key + count - 1 > std::numeric_limits<int>::max()) {
    throw plat::DbError(
        QStringLiteral("the keys of %1 would pass %2 (the counter stands at %3, the table holds %4)")
            .arg(tableName)
            .arg(std::numeric_limits<int>::max())
            .arg(counter)
            .arg(heldBefore ? counter : held),
        SQLITE_FULL, QStringLiteral("记录的内部编号已用完，不能再保存新记录"));
  }
  writeQuery.Close();
  if (!counted) {
    writeQuery.SetSQL(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values(?,?)"));
    writeQuery.Bind(1, tableName);
    writeQuery.Bind(2, key + count - 1);
  } else {
    writeQuery.SetSQL(QStringLiteral("update xt_tablekey set maxkey=? where tablename=?"));
    writeQuery.Bind(1, key + count - 1);
    writeQuery.Bind(2, tableName);
  }
  writeQuery.ExecSQL();
  connection.NoteKeyCounterMoved(tableName, key + count - 1);
  return int(key);
}

void AdvanceTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery) {
  GetNextTableKey(tableName, readQuery, writeQuery);
}

}  // namespace core
