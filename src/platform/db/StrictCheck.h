#pragma once
// What PRAGMA integrity_check refuses that PRAGMA quick_check and the
// comparison of indexes with their tables pass: rows that hold NULL in a
// column declared NOT NULL (a stored real that is not a number reads as
// NULL too; a save that rewrites such a row fails), and an index the
// schema declares that has no tree of its own (a table whose definition
// gained a constraint, e.g. a PRIMARY KEY no longer on an INTEGER column).
#include <QStringList>

struct sqlite3;

namespace plat::db {

// One line per index without a tree ("index X has no tree of its own"), per
// table and column holding a NULL it must not ("NULL value in T.C", the
// engine's words); a table whose rows cannot be read to their end is named
// so. Each table with NOT NULL columns is read once, its rows in their
// stored order. A read that stops for a cause outside the file (a lock,
// memory, an I/O error) raises DbError with the engine's code.
QStringList StrictCheckLines(sqlite3* db);

}  // namespace plat::db
