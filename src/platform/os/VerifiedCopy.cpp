#include "platform/os/VerifiedCopy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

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
    done += wrote;
  }
  return ::fsync(fd) == 0 || errno == EINVAL;
}

}  // namespace

bool FolderKeepsEntriesPrivate(const QString& folder) {
  struct stat info {};
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

VerifiedCopy CopyVerified(const QString& file, const QByteArray& publicKey, const QString& parent) {
  VerifiedCopy copy;
  QByteArray bytes;
  if (!ReadFile(file, bytes)) {
    copy.failure = QStringLiteral("cannot read %1: %2").arg(file, SystemWords());
    return copy;
  }
  QByteArray signature;
  if (!ReadFile(file + QStringLiteral(".sig"), signature) || !VerifyEd25519(bytes, signature, publicKey)) {
    copy.failure = QStringLiteral("%1 does not match its signature any more").arg(file);
    return copy;
  }
  if (!FolderKeepsEntriesPrivate(parent)) {
    copy.failure = QStringLiteral("other accounts may write the temporary folder %1").arg(parent);
    return copy;
  }
  QByteArray folder = QFile::encodeName(parent + QLatin1Char('/') + kPrivateFolderPrefix) + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    copy.failure = QStringLiteral("cannot make a folder in %1: %2").arg(parent, SystemWords());
    return copy;
  }
  const QByteArray target = folder + '/' + QFile::encodeName(QFileInfo(file).fileName());
  const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  const bool written = fd >= 0 && WriteWhole(fd, bytes);
  const QString cause = SystemWords();
  if (fd >= 0) ::close(fd);
  if (!written) {
    QDir(QFile::decodeName(folder)).removeRecursively();
    copy.failure = QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(target), cause);
    return copy;
  }
  copy.path = QFile::decodeName(target);
  return copy;
}

}  // namespace plat::os
