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
// book has lost; where more than one index differs from the table about
// the same thing at a row, the table itself is the stale side there; every
// differing row is judged (RowJudgement.h).
//
// The ordered read of each index also checks that its entries keep the
// order and the uniqueness its definition declares (IndexKeyOrder.h).
#include <functional>

#include "platform/db/IndexAgreement.h"
#include "platform/db/RawHandle.h"

struct sqlite3;

namespace plat::db {

// The page cache the comparison reads through: every page is read about once.
inline constexpr int kAgreementCacheKiB = 2048;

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
