#pragma once
// The books whose write-ahead log this process leaves as it is: a book
// found with the log of an earlier run beside it, until a check has shown
// it sound, and a book that takes no writes (WriteBarrier.h: found damaged,
// or replaced under the program). Such a log may hold rows the file does not
// hold, and the file may be the damaged one: no checkpoint of this process
// copies the log into it and no close of a handle removes it, so that the
// book and its log stay byte for byte, whichever step looks at them, until
// a restore or a repair puts a new file in their place.
#include <QString>

struct sqlite3;

namespace plat::db {

// The file now at `path` keeps its log out.
void KeepLogOut(const QString& path);
// The book at `path` may have its log copied in again (a check showed it
// sound, or the start found it without a log).
void LetLogIn(const QString& path);
// Whether the log of the file now at `path` stays out of it.
bool LogKeptOut(const QString& path);
// The same for the book a handle has open (false for a handle without a
// file, and when it cannot be told).
bool HandleKeepsLogOut(sqlite3* db) noexcept;

// What the engine's sqlite3_wal_checkpoint_v2 answers for the main database
// of `db` in `mode` (SQLITE_CHECKPOINT_PASSIVE, ..._TRUNCATE), the frames of
// the log and those copied into the file set as it sets them; for a book
// that keeps its log out nothing is copied and the answer is SQLITE_READONLY
// (-1 frames). The one way this program copies a log into a book.
int CheckpointBook(sqlite3* db, int mode, int* logFrames = nullptr, int* copiedFrames = nullptr);

// Gives a read-write handle the engine's automatic checkpoint (after a
// commit that leaves 1000 frames or more in the log), but none while its
// book keeps its log out: saves then go into the log alone.
void CheckpointAutomatically(sqlite3* db);

// Forgets every book marked by KeepLogOut (tests).
void ForgetKeptLogs();

}  // namespace plat::db
