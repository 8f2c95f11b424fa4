#pragma once
// Whether another running program has a database file open. Every connection
// of the engine that has read the file holds a read lock on the file's shared
// range and, in WAL mode, on its -shm file for as long as it stays open; a
// probe for a write lock on either finds such a holder.
#include <sys/types.h>

#include <QString>

namespace plat::db {

// The engine's lock bytes of a database file, at 1 GiB: the pending byte, the
// reserved byte, then the shared range.
inline constexpr off_t kEngineLockFirst = 0x40000000;
inline constexpr off_t kEngineSharedFirst = kEngineLockFirst + 2;
inline constexpr off_t kEngineSharedSize = 510;

// The process id of another program holding a lock on `length` bytes from
// `start` of the file open on `fd` that a write lock there would meet; -1
// when it cannot be told who, 0 when none does.
qint64 LockHolder(int fd, off_t start, off_t length);

// The process id of a program that holds `path` open, or 0 when none does.
// A process's own locks are never reported, and the probe keeps them: it
// asks through the descriptors this process keeps on the file and its -shm.
qint64 OtherProcessHolding(const QString& path);

}  // namespace plat::db
