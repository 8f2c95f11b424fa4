/*
 * Makes a sealed in-memory copy of a signed file and judges whether other accounts could tamper
 * with a folder. The copy is made from the same bytes that were verified, so a later change to the
 * file on disk does not reach it. The folder check walks from the resolved folder up to the root
 * and reports the first fault it meets. System errors travel through errno, so the text has to be
 * fetched before another call overwrites it.
 */
#include "platform/os/VerifiedCopy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/os/SignatureCheck.h"

namespace plat::os {
namespace {

QString SystemWords() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The whole file behind `fd`; false (errno set) when a read fails.
bool ReadWhole(int fd, QByteArray& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      // A signal interrupted the call before any data arrived; this is no failure, so it is tried
      // again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, got);
  }
}

bool ReadFile(const QString& path, QByteArray& bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ReadWhole(fd, bytes);
  // close may change errno, and the caller still needs the reason of a failed read.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return read;
}

bool WriteWhole(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from the first unwritten one.
    done += wrote;
  }
  return true;
}

}  // namespace

std::optional<PrivateFolderFault> PrivateFolderFaultOf(const QString& folder) {
  // Without this test an empty name would resolve to the current directory, and that would be
  // checked instead.
  if (folder.isEmpty()) return PrivateFolderFault{PrivateFolderFault::Missing, folder, 0, 0};
  const QString named = QDir::cleanPath(QDir(folder).absolutePath());
  struct stat own {};
  if (::stat(QFile::encodeName(named).constData(), &own) != 0)
    return PrivateFolderFault{PrivateFolderFault::Missing, named, 0, 0};
  if (!S_ISDIR(own.st_mode))
    return PrivateFolderFault{PrivateFolderFault::NotAFolder, named, own.st_uid, own.st_mode};
  // Symbolic links are resolved first, so the walk covers the real parent folders and not those of
  // the link.
  const QString canonical = QFileInfo(named).canonicalFilePath();
  if (canonical.isEmpty()) return PrivateFolderFault{PrivateFolderFault::Missing, named, 0, 0};
  const uid_t self = ::geteuid();
  // For /a/b the rounds check /a/b, /a and /. Each parent matters, because whoever can rename an
  // entry there can swap the whole branch below it.
  for (QString path = canonical;; path = QFileInfo(path).path()) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
      return PrivateFolderFault{PrivateFolderFault::Missing, path, 0, 0};
    // Root is accepted as owner beside this account, since system folders such as / belong to it.
    if (info.st_uid != self && info.st_uid != 0)
      return PrivateFolderFault{PrivateFolderFault::OtherOwner, path, info.st_uid, info.st_mode};
    // Mode 0775 fails through its group write bit, 0777 fails too, while 1777, usual for /tmp,
    // passes through its sticky bit.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
      return PrivateFolderFault{PrivateFolderFault::OpenToOthers, path, info.st_uid, info.st_mode};
    // In a sticky folder only an entry's owner may rename it, and the entry
    // on the path (the folder checked before) is this account's or root's.
    if (path == QStringLiteral("/")) return std::nullopt;
  }
}

bool FolderKeepsEntriesPrivate(const QString& folder) { return !PrivateFolderFaultOf(folder).has_value(); }

QString TemporaryFolder() {
  // An unset and an empty TMPDIR both lead to /tmp.
  const QString named = qEnvironmentVariable("TMPDIR");
  return QDir::cleanPath(QDir(named.isEmpty() ? QStringLiteral("/tmp") : named).absolutePath());
}

VerifiedCopy::~VerifiedCopy() {
  if (m_fd >= 0) ::close(m_fd);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
VerifiedCopy::VerifiedCopy(VerifiedCopy&& other) noexcept
    : failure(std::move(other.failure)), m_fd(std::exchange(other.m_fd, -1)) {}

VerifiedCopy& VerifiedCopy::operator=(VerifiedCopy&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak when overwritten.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    failure = std::move(other.failure);
  }
  return *this;
}

VerifiedCopy CopyVerified(const QString& file, const QByteArray& publicKey) {
  VerifiedCopy copy;
  QByteArray bytes;
  if (!ReadFile(file, bytes)) {
    copy.failure = QStringLiteral("cannot read %1: %2").arg(file, SystemWords());
    return copy;
  }
  QByteArray signature;
  // The signature is checked against the bytes in memory; reading the path a second time could
  // give different content.
  if (!ReadFile(file + QStringLiteral(".sig"), signature) || !VerifyEd25519(bytes, signature, publicKey)) {
    copy.failure = QStringLiteral("%1 does not match its signature any more").arg(file);
    return copy;
  }
  // The memory file has no path in a folder where it could be replaced, and without
  // MFD_ALLOW_SEALING the seals below would be refused.
  const int fd = ::memfd_create("verified-upgrader", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    copy.failure = QStringLiteral("cannot make a copy of %1: %2").arg(file, SystemWords());
    return copy;
  }
  // Writing must come before sealing, because F_SEAL_WRITE blocks further writes; F_SEAL_SEAL then
  // fixes the set of seals. Writing leaves the offset at the end, so it is put back to 0 for
  // whoever reads the descriptor.
  if (!WriteWhole(fd, bytes) ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    // The text is taken before close, which may change errno.
    copy.failure = QStringLiteral("cannot make a copy of %1: %2").arg(file, SystemWords());
    ::close(fd);
    return copy;
  }
  copy.m_fd = fd;
  return copy;
}

}  // namespace plat::os
