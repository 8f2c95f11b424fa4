#pragma once
// Whether a book in use holds, in its file alone, what a read transaction
// open on it sees: every frame of its write-ahead log has been copied into
// the file. While that transaction lasts no checkpoint copies any frame
// into the file (a reader of the file alone, or one whose snapshot ends at
// the last frame copied, keeps every later frame out), so the file's bytes
// stay what the transaction sees: a reader of the file's own pages
// (OnePassCheck.h) then reads the book as the engine does.
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace plat::db {

// True when the log of the book `db` is open on has every frame copied in,
// read from the engine's shared index of the log as `db` maps it. Call it
// while a read transaction is open on `db`; false when the handle maps no
// such index (a book not in WAL mode) or it shows frames still to be copied.
bool LogCopiedIn(sqlite3* db);

// Copies what frames of the book's log it can into the file, waiting for no
// one (a passive checkpoint, on a handle of its own). False when the
// handle could not be opened, or the book keeps its log out (KeptLog.h).
bool CopyLogIn(const QString& path, const QByteArray& password);

}  // namespace plat::db
