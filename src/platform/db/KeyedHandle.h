#pragma once
// Opening one physical handle on a keyed database file, ready for use.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

#include "platform/db/CipherPageSize.h"
#include "platform/db/RawHandle.h"  // CloseHandle, UniqueHandle: what closes the handle opened here

namespace plat::db {

// How long a handle waits for a lock another handle holds before it fails.
inline constexpr std::chrono::milliseconds kBusyLimit{15000};
// How long a save waits for the write lock, a backup's turn at it included
// (Connection::StartTransaction): the program's writers take the lock in
// the order they came (WriterGate::BeginInLine), polled every millisecond
// against other programs' writers; a save that still finds it taken says so.
inline constexpr std::chrono::milliseconds kSaveWaitLimit{5000};

enum class OpenMode {
  ReadOnly,   // the grid-layout and upgrade files
  ReadWrite,  // the data file: WAL, synchronous=FULL
  Create,     // as ReadWrite, creating the file when it is missing (builders, tests)
};

// Opens the file, keys it with the password and reads the schema once, so a
// missing file, a wrong key or a damaged file fails here with DbError carrying
// the engine's message and the path. Read-write handles run in WAL with
// synchronous=FULL; every handle waits up to 15 s for locks and has the SQL
// functions of SqlFunctions.h. A handle is used by one thread at a time.
//
// A file that Create makes (missing or empty) gets newFilePageSize; any other
// file opens at the page size it was written with (CipherPageSize.h).
//
// Unless the mode is Create, a file that is empty (zero bytes) or lacks one of
// requiredTables is refused as damaged before anything is written to it: the
// engine would otherwise take it for a new database and stamp a header on it.
//
// The open itself (the first read, the switch to WAL) waits `openWait` for a
// lock another handle holds; the open handle then waits kBusyLimit.
sqlite3* OpenKeyedHandle(const QString& path, const QByteArray& password, OpenMode mode,
                         const QStringList& requiredTables = {}, int newFilePageSize = kNewFilePageSize,
                         std::chrono::milliseconds openWait = kBusyLimit);

// Puts the file at `path` in WAL mode and checkpoints it, then closes it: a
// new book goes in place so, and its first read-write open switches nothing
// through a -journal (a kill there would leave a hot journal beside the book).
// Nothing is flushed: the caller flushes the file before it takes the book's
// name. DbError as OpenKeyedHandle's.
void PutInWalMode(const QString& path, const QByteArray& password);

}  // namespace plat::db
