#include "platform/db/BookLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/db/BookHolders.h"
#include "platform/fs/FileIdentity.h"

namespace plat::db {
namespace {

// The engine's lock bytes from kEngineLockFirst on: the pending byte, the
// reserved byte and the shared range.
constexpr off_t kLockSize = kEngineSharedFirst + kEngineSharedSize - kEngineLockFirst;

// The holder of a lock that refused ours; -1 when it cannot be told.
qint64 HolderOf(int fd) {
  const qint64 holder = LockHolder(fd, kEngineLockFirst, kLockSize);
  return holder != 0 ? holder : -1;
}

}  // namespace

BookLock::~BookLock() { Release(); }

qint64 BookLock::Take(const QString& path) {
  if (m_fd >= 0 && !plat::fs::SameFile(m_fd, path)) Release();
  if (m_fd < 0) {
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    m_readOnly = false;
    // A book file without write permission (in a folder that takes writes,
    // so it can still be replaced) is held through a read-only descriptor.
    if (m_fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
      m_readOnly = true;
    }
    if (m_fd < 0) return 0;  // no file to hold: nobody can hold it either
  }
  // A read-only descriptor takes only a read lock, which any other program's
  // read lock lets pass: who holds the file is asked of the locks first.
  if (m_readOnly) {
    if (const qint64 holder = LockHolder(m_fd, kEngineLockFirst, kLockSize)) {
      Release();
      return holder;
    }
  }
  struct flock lock {};
  lock.l_type = m_readOnly ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kEngineLockFirst;
  lock.l_len = kLockSize;
  if (::fcntl(m_fd, F_SETLK, &lock) != 0) {
    const qint64 holder = HolderOf(m_fd);
    Release();
    return holder;
  }
  // A program whose engine has mapped the log index but holds no read lock on
  // the file yet is about to read it: it counts as holding it.
  if (const qint64 holder = OtherProcessHolding(path)) {
    Release();
    return holder;
  }
  return 0;
}

void BookLock::Release() noexcept {
  if (m_fd < 0) return;
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  unlock.l_start = kEngineLockFirst;
  unlock.l_len = kLockSize;
  ::fcntl(m_fd, F_SETLK, &unlock);
  ::close(m_fd);
  m_fd = -1;
}

}  // namespace plat::db
