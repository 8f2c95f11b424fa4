#pragma once
// Whether another running program has a database file open. Every connection
// of the engine that has read the file holds a read lock on the file's shared
// range and, in WAL mode, on its -shm file for as long as it stays open; a
// probe for a write lock on either finds such a holder.
#include <fcntl.h>
#include <sys/types.h>

#include <QString>

namespace plat::db {

// The engine's lock bytes of a database file, at 1 GiB: the pending byte, the
// reserved byte, then the shared range.
inline constexpr off_t kEngineLockFirst = 0x40000000;
inline constexpr off_t kEngineSharedFirst = kEngineLockFirst + 2;
inline constexpr off_t kEngineSharedSize = 510;

// The process id of another program holding a lock on `length` bytes from
// `start` of the file open on `fd` that a lock of `type` there would meet (a
// write lock meets every lock, a read lock only write locks); -1 when it
// cannot be told who, 0 when none does. The descriptor may be read-only.
qint64 LockHolder(int fd, off_t start, off_t length, short type = F_WRLCK);

// The process id of a program that holds `path` open, or 0 when none does.
// A process's own locks are never reported, and the probe keeps them: it
// asks through the descriptors this process keeps on the file and its -shm.
qint64 OtherProcessHolding(const QString& path);
// The process id of another program that is writing into `path` now (a
// write transaction open: the write lock of its log index held), 0 when none is.
qint64 OtherProcessWriting(const QString& path);
// The process id of a program that holds the whole of `path` for itself (the
// engine's exclusive lock, or a plat::db::BookLock of a step replacing the
// file: the shared range locked for writing), 0 when none does. An ordinary
// reader or writer in WAL mode never holds it so; a writer in rollback-journal
// mode does for the moment of its commit.
qint64 OtherProcessHoldingForWriting(const QString& path);

}  // namespace plat::db
