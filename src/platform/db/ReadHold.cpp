#include "platform/db/ReadHold.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/db/BookHolders.h"
#include "platform/fs/FileIdentity.h"

namespace plat::db {
namespace {

// How often a file renamed over the name between the open and the lock is
// taken again before the caller is told it is being replaced.
constexpr int kRenamedRetries = 3;

bool LockShared(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kEngineSharedFirst;
  lock.l_len = kEngineSharedSize;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

ReadHold::~ReadHold() { Release(); }

qint64 ReadHold::Take(const QString& path) {
  Release();
  for (int attempt = 0; attempt <= kRenamedRetries; ++attempt) {
    KeptFile file = KeptDescriptor(path);
    const int fd = file.Fd();
    if (fd < 0) return 0;  // no file to hold: nobody can replace it either
    if (!LockShared(fd, F_RDLCK)) {
      if (errno != EAGAIN && errno != EACCES) return 0;  // no such locks here
      const qint64 holder = LockHolder(fd, kEngineSharedFirst, kEngineSharedSize, F_RDLCK);
      return holder != 0 ? holder : -1;
    }
    // Held, unless another file took the name between the open and the lock.
    if (plat::fs::SameFile(fd, path)) {
      m_file = std::move(file);
      m_held = true;
      return 0;
    }
    LockShared(fd, F_UNLCK);
  }
  return -1;
}

void ReadHold::Release() noexcept {
  if (!m_held) return;
  LockShared(m_file.Fd(), F_UNLCK);
  m_held = false;
  m_file = KeptFile();
}

}  // namespace plat::db
