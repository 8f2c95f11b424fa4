#include "platform/db/TableRowid.h"

#include <QStringList>

#include "platform/db/EngineError.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {

bool HasRowid(sqlite3* db, const QString& table) {
  // seq, name, unique, origin, partial
  UniqueStatement list = PrepareStatement(
      db, QStringLiteral("PRAGMA main.index_list(") + QuotedIdentifier(table) + QLatin1Char(')'));
  QStringList primary;
  int rc;
  while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
    if (ColumnText(list.get(), 3) == QLatin1String("pk")) primary << ColumnText(list.get(), 1);
  }
  if (rc != SQLITE_DONE) ThrowEngineError(db, rc, QStringLiteral("index_list"));
  // A table without rowid always has a primary key; the index of a rowid
  // table's primary key ends with the rowid (column -1), like every other.
  for (const QString& index : primary) {
    // seqno, cid, name, desc, coll, key
    UniqueStatement info = PrepareStatement(
        db, QStringLiteral("PRAGMA main.index_xinfo(") + QuotedIdentifier(index) + QLatin1Char(')'));
    bool rowid = false;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      if (sqlite3_column_int(info.get(), 1) == -1) rowid = true;
    }
    if (rc != SQLITE_DONE) ThrowEngineError(db, rc, QStringLiteral("index_xinfo"));
    if (!rowid) return false;
  }
  return true;
}

}  // namespace plat::db
