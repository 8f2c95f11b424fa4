#pragma once
// Whether a table of a book keeps its rows by rowid, as the engine reads its
// definition: a table declared WITHOUT ROWID is the tree of its primary key,
// however the definition spells the two words (any case, blanks, line ends
// or comments between them).
#include <QString>

struct sqlite3;

namespace plat::db {

// False for a table of "main" declared WITHOUT ROWID: its primary key's
// index holds every column and no rowid. DbError when the engine cannot
// read the table's indexes.
bool HasRowid(sqlite3* db, const QString& table);

}  // namespace plat::db
