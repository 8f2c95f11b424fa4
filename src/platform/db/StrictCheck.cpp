#include "platform/db/StrictCheck.h"

#include "platform/base/AppException.h"
#include "platform/db/EngineError.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TableRowid.h"

namespace plat::db {

namespace {

// The indexes of a rowid table that no row of the schema gives a tree.
void IndexesWithoutTree(sqlite3* db, const QString& table, QStringList& lines) {
  // A table without rowid is the tree of its primary key.
  if (!HasRowid(db, table)) return;
  UniqueStatement list = PrepareStatement(
      db, QStringLiteral("PRAGMA main.index_list(") + QuotedIdentifier(table) + QLatin1Char(')'));
  QStringList indexes;
  while (sqlite3_step(list.get()) == SQLITE_ROW) indexes << ColumnText(list.get(), 1);
  for (const QString& index : indexes) {
    const QString root =
        FirstColumnTexts(db,
                         QStringLiteral("SELECT rootpage FROM main.sqlite_master WHERE type='index' AND "
                                        "name=?1 AND rootpage>0"),
                         index)
            .value(0);
    if (root.isEmpty()) lines << QStringLiteral("index %1 has no tree of its own").arg(index);
  }
}

}  // namespace

QStringList StrictCheckLines(sqlite3* db) {
  QStringList lines;
  for (const QString& table : TableNames(db)) {
    IndexesWithoutTree(db, table, lines);
    QStringList columns;
    // cid, name, type, notnull, dflt_value, pk
    UniqueStatement info = PrepareStatement(
        db, QStringLiteral("PRAGMA main.table_info(") + QuotedIdentifier(table) + QLatin1Char(')'));
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
      if (sqlite3_column_int(info.get(), 3) != 0) columns << ColumnText(info.get(), 1);
    }
    if (columns.isEmpty()) continue;
    QStringList tests;
    for (const QString& column : columns) tests << QuotedIdentifier(column) + QStringLiteral(" IS NULL");
    // Each column's test once per row; a row with a NULL where none may be
    // is rare, so the columns it names are told apart only then.
    UniqueStatement scan =
        PrepareStatement(db, QStringLiteral("SELECT ") + tests.join(QLatin1Char(',')) +
                                 QStringLiteral(" FROM main.") + QuotedIdentifier(table) +
                                 QStringLiteral(" NOT INDEXED WHERE ") + tests.join(QStringLiteral(" OR ")));
    QVector<bool> named(columns.size(), false);
    int rc;
    while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
      for (int c = 0; c < columns.size(); ++c) {
        if (named[c] || sqlite3_column_int(scan.get(), c) == 0) continue;
        named[c] = true;
        lines << QStringLiteral("NULL value in %1.%2").arg(table, columns[c]);
      }
      if (!named.contains(false)) break;
    }
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) continue;
    if (CheckStoppedOutsideFile(rc)) throw DbError(EngineMessage(db), rc);
    lines << QStringLiteral("table %1 cannot be read to its end: %2").arg(table, EngineMessage(db));
  }
  return lines;
}

}  // namespace plat::db
