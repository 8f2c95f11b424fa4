#pragma once
// The books this process no longer writes to, and why: one found damaged, or
// one whose file was replaced or removed under the program. Every read-write
// handle of the pool carries a commit hook that looks here and at the file it
// opened, so no write of any kind is committed to such a book: the engine
// rolls the transaction back and the statement fails with WriteRefused, whose
// text says why in the operator's words.
//
// Once a handle has found its book replaced (its file is no longer the one at
// its path, or a new handle opened on another file than the handles still
// open there), no handle of this program commits to that path again until the
// program starts anew: its windows and state belong to the old book. A file
// this program puts in place itself (a restore, a compaction) is opened after
// every handle was closed, and is written again.
//
// A book found damaged is refused by its name and by its file: the name stays
// refused whatever file another program puts there, until this program puts
// a new file in place itself (ForgetWriteRefusals); the file is refused under
// any other name only while it still lies at the refused one, as the inode of
// a removed file may be given to a new book.
#include <QString>

#include "platform/base/AppException.h"

struct sqlite3;

namespace plat::db {

class WriteRefused : public DbError {
 public:
  using DbError::DbError;
};

// From now on no commit reaches `path` nor the file now there, until this
// program puts another file in its place.
void RefuseWrites(const QString& path, const QString& reason);
// This program has just put a new file at `path` (a restore, a compaction):
// the refusals of that name, and of the file that had it, are dropped. A
// path seen replaced by another program stays refused.
void ForgetWriteRefusals(const QString& path);
// The reason writes to the file now at `path` are refused; empty when they are not.
QString WritesRefused(const QString& path);
// Lifts every refusal (tests).
void ClearWriteRefusals();

// Gives a handle opened on `path` the commit hook; the file's identity is taken now.
void GuardWrites(sqlite3* db, const QString& path);
// Removes the hook of a handle about to be closed (nothing when it has
// none). True when its book takes no writes: its close writes nothing into
// it either (CloseKeepingLog).
bool ReleaseWriteGuard(sqlite3* db) noexcept;
// Whether the book of a guarded handle takes no writes now (false for a handle without a guard).
bool HandleWritesRefused(sqlite3* db) noexcept;
// The reason the last commit on this thread was refused by a hook; cleared by the call.
QString TakeRefusalReason();

}  // namespace plat::db
