#include "book/CompactionFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Globals.h"
#include "platform/db/KeptDescriptors.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Durable.h"
#include "platform/fs/Files.h"

namespace data {
QString CompactedCopyPath() { return core::AppBaseDir.Get() + QStringLiteral("/temp.mdb"); }
QString SetAsidePath() { return core::AppBaseDir.Get() + QStringLiteral("/bak"); }

void RemoveDatabaseSideFiles(const QString& path) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) plat::fs::DeleteFile(path + QLatin1String(suffix));
}

void RemoveDatabaseFile(const QString& path) {
  plat::fs::DeleteFile(path);
  RemoveDatabaseSideFiles(path);
}

bool ReplaceFile(const QString& from, const QString& to) {
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
  if (ec) {
    errno = ec.value();
    return false;
  }
  // A rename or a new link is durable once the folder's entry list is.
  plat::fs::SyncFolderOf(to);
  // The file this program put there takes writes, whatever was refused of the one before.
  plat::db::ForgetWriteRefusals(to);
  return true;
}

namespace {

// Writes all of `size` bytes.
bool WriteAllOfCopy(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Copies the file open on `sourceFd` (read from offset 0 with pread, so the
// descriptor's position is left alone) to `target`, flushed. The copy's own
// descriptor is of another file: closing it drops no lock of the source.
bool CopyThrough(int sourceFd, const QString& target, const SetAsideProgress& progress) {
  struct stat source {};
  if (::fstat(sourceFd, &source) != 0) return false;
  const int out =
      ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  ::fchmod(out, source.st_mode & 07777);
  std::vector<char> buffer(size_t(4) << 20);
  off_t offset = 0;
  bool ok = true;
  while (ok) {
    const ssize_t n = ::pread(sourceFd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = WriteAllOfCopy(out, buffer.data(), size_t(n));
    offset += n;
    if (progress && source.st_size > 0) progress(int(qMin<qint64>(1000, offset * 1000 / source.st_size)));
  }
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  return ok;
}

}  // namespace

bool SetAside(const QString& dataPath, const QString& bakPath, int heldFd, const SetAsideProgress& progress) {
  RemoveDatabaseFile(bakPath);
  const QByteArray target = QFile::encodeName(bakPath);
  if (::link(QFile::encodeName(dataPath).constData(), target.constData()) == 0) {
    plat::fs::SyncFolderOf(bakPath);
    return true;
  }
  // No hard links here (FAT, exFAT, some network and FUSE mounts): a full
  // copy, which takes the name only when it is complete. It is read through a
  // descriptor that stays open (the caller's lock, else the one this process
  // keeps on the file): closing a descriptor of the data file would drop
  // every lock this process holds on it, the hold against other programs too.
  const plat::db::KeptFile kept = heldFd >= 0 ? plat::db::KeptFile() : plat::db::KeptDescriptor(dataPath);
  const int source = heldFd >= 0 ? heldFd : kept.Fd();
  const QString partial = bakPath + QStringLiteral(".copying");
  if (source >= 0 && CopyThrough(source, partial, progress) &&
      ::rename(QFile::encodeName(partial).constData(), target.constData()) == 0) {
    plat::fs::SyncFolderOf(bakPath);
    return true;
  }
  // The cause of the failure outlives the clean-up.
  const int error = errno;
  plat::fs::DeleteFile(partial);
  plat::fs::DeleteFile(bakPath);
  errno = error;
  return false;
}

namespace {

constexpr char kLinkProbePrefix[] = ".link-probe-";

// A probe left by a run that is gone: a plain file of this account whose
// lock nobody holds (a live probe holds one on its inode, its second name
// included). Where the file system takes no locks, only a probe older than an
// hour counts as left behind.
bool ProbeLeftBehind(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool gone = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    gone = true;
  } else if (errno != EWOULDBLOCK) {
    gone = st.st_ctime < ::time(nullptr) - 3600;
  }
  ::close(fd);
  return gone;
}

}  // namespace

bool HardLinksMade(const QString& folder) {
  // A name no other run can hold, even one with the same pid (a container or
  // a sandboxed desktop repeats pids): a probe of another run is never taken
  // for this one's, nor linked over.
  QByteArray probe = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kLinkProbePrefix) +
                                       QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  // No probe, no answer: counted as a folder without links, so that the room
  // a step asks includes the set-aside copy.
  if (fd < 0) return false;
  ::flock(fd, LOCK_EX);
  const QByteArray linked = probe + ".2";
  const bool made = ::link(probe.constData(), linked.constData()) == 0;
  if (made) ::unlink(linked.constData());
  ::unlink(probe.constData());
  ::close(fd);
  return made;
}

int RemoveDeadLinkProbes(const QString& folder) {
  const QByteArray base = QFile::encodeName(folder);
  DIR* dir = ::opendir(base.constData());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, kLinkProbePrefix, sizeof(kLinkProbePrefix) - 1) != 0) continue;
    const QByteArray path = base + '/' + entry->d_name;
    if (ProbeLeftBehind(path) && ::unlink(path.constData()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool SyncFile(const QString& path) { return plat::fs::SyncFile(path); }

}  // namespace data
