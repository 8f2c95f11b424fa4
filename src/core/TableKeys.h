#pragma once
// Keys of the data tables come from one counter row per table in xt_tablekey
// (tablename, maxkey = the last key handed out). The allocation works on two
// queries of the caller's connection inside the caller's write transaction
// (Connection::StartTransaction, which takes the write lock up front): the
// counter moves exactly when the caller commits, and no two transactions can
// receive the same key. Errors are not caught here; they reach the caller,
// whose rollback removes the counter change with everything else it wrote.
// A counter behind its table (its page put back as it was some saves earlier,
// which no check sees) would hand out keys the table holds: the keys then go
// on past the highest key held, the counter is mended with them and the error
// log says so.
#include <QString>

#include "platform/db/Query.h"

namespace core {

// The next key of the table: 1 (and a new counter row) for a table without a
// counter, else maxkey + 1 (and the counter advanced). readQuery is left open
// on the counter row it read; writeQuery is free for the caller's INSERT.
int GetNextTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery);
// The same for `count` keys at once: returns the first; the counter moves past
// the last. `count` ≥ 1.
int ReserveTableKeys(const QString& tableName, int count, plat::db::Query& readQuery,
                     plat::db::Query& writeQuery);

// The same steps without a result, for a caller that only needs the counter
// row to exist and move on.
void AdvanceTableKey(const QString& tableName, plat::db::Query& readQuery, plat::db::Query& writeQuery);

}  // namespace core
