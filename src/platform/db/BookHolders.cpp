#include "platform/db/BookHolders.h"

#include <fcntl.h>

#include "platform/db/KeptDescriptors.h"

namespace plat::db {
namespace {

// The write lock's byte and the "dead man switch" byte of the -shm file.
constexpr off_t kShmWriteLock = 120;
constexpr off_t kShmDeadManSwitch = 128;

// Through the descriptor kept for the file (KeptDescriptors.h): a probe that
// closed a descriptor of its own would drop this process's locks on the file.
qint64 Holder(const QString& path, off_t start, off_t length, short type = F_WRLCK) {
  const KeptFile kept = KeptDescriptor(path);
  const int fd = kept.Fd();
  if (fd < 0) return 0;
  return LockHolder(fd, start, length, type);
}

}  // namespace

qint64 LockHolder(int fd, off_t start, off_t length, short type) {
  struct flock probe {};
  probe.l_type = type;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
  return probe.l_pid > 0 ? probe.l_pid : -1;
}

qint64 OtherProcessHolding(const QString& path) {
  if (const qint64 pid = Holder(path, kEngineSharedFirst, kEngineSharedSize)) return pid;
  return Holder(path + QStringLiteral("-shm"), kShmDeadManSwitch, 1);
}

qint64 OtherProcessWriting(const QString& path) {
  return Holder(path + QStringLiteral("-shm"), kShmWriteLock, 1);
}

qint64 OtherProcessHoldingForWriting(const QString& path) {
  // A read lock meets only write locks: readers and writers of the ordinary
  // kind hold the shared range for reading.
  return Holder(path, kEngineSharedFirst, kEngineSharedSize, F_RDLCK);
}

}  // namespace plat::db
