#pragma once
// Descriptors this process reads its database files through, one per file,
// kept open for as long as the file is the one at its path. Closing a
// descriptor of a file drops every POSIX lock the process holds on that file,
// the engine's own included: another program could then take the write lock
// or remove the log while our connections still use them. A descriptor is
// closed only once its file is no longer at its path (replaced or removed),
// when no program can reach that file by its name any more.
#include <QString>

namespace plat::db {

// The kept read-only descriptor of the file now at `path` (opened at the
// first call); -1 when it cannot be opened. Never close it.
int KeptDescriptor(const QString& path);

}  // namespace plat::db
