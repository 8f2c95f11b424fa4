#pragma once
// Consistent keyed copies of a live database file.
#include <QString>

namespace plat::db {

// Writes the database of a read-write definition into destPath as one
// consistent snapshot (writers may go on meanwhile), keyed with the same
// password; a file already at destPath is replaced. Never a byte copy: a WAL
// file beside the data file may hold committed pages. DbError on failure,
// after which destPath does not exist.
void SnapshotDatabase(const QString& defName, const QString& destPath);

}  // namespace plat::db
