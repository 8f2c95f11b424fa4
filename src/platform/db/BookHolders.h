#pragma once
// Whether another running program has a database file open. Every connection
// of the engine that has read the file holds a read lock on the file's shared
// range and, in WAL mode, on its -shm file for as long as it stays open; a
// probe for a write lock on either finds such a holder.
#include <QString>

namespace plat::db {

// The process id of a program that holds `path` open, or 0 when none does.
// A process's own locks are never reported, and the probe keeps them: it
// asks through the descriptors this process keeps on the file and its -shm.
qint64 OtherProcessHolding(const QString& path);

}  // namespace plat::db
