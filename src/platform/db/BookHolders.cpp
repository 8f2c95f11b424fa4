#include "platform/db/BookHolders.h"

#include <fcntl.h>

#include "platform/db/KeptDescriptors.h"

namespace plat::db {
namespace {

// The engine's lock bytes: the shared range of the database file (past the
// pending and reserved bytes at 1 GiB) and the "dead man switch" byte of the -shm file.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmDeadManSwitch = 128;

// Through the descriptor kept for the file (KeptDescriptors.h): a probe that
// closed a descriptor of its own would drop this process's locks on the file.
qint64 Holder(const QString& path, off_t start, off_t length) {
  const KeptFile kept = KeptDescriptor(path);
  const int fd = kept.Fd();
  if (fd < 0) return 0;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
  return probe.l_pid > 0 ? probe.l_pid : -1;
}

}  // namespace

qint64 OtherProcessHolding(const QString& path) {
  if (const qint64 pid = Holder(path, kSharedFirst, kSharedSize)) return pid;
  return Holder(path + QStringLiteral("-shm"), kShmDeadManSwitch, 1);
}

}  // namespace plat::db
