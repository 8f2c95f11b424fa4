/*
 * Reads device and inode through stat or fstat and compares them to tell whether two names, or a
 * descriptor and a name, reach one file.
 */
#include "platform/fs/FileIdentity.h"

#include <sys/stat.h>

#include <QFile>

namespace plat::fs {

std::optional<FileIdentity> IdentityAt(const QByteArray& encodedPath) {
  struct stat st {};
  if (::stat(encodedPath.constData(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> IdentityAt(const QString& path) { return IdentityAt(QFile::encodeName(path)); }

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

bool SameFile(const QString& a, const QString& b) {
  const std::optional<FileIdentity> first = IdentityAt(a);
  // Two empty optionals compare equal, so first must hold a value or two missing paths would count
  // as one file.
  return first && first == IdentityAt(b);
}

bool SameFile(int fd, const QString& path) {
  const std::optional<FileIdentity> opened = IdentityOf(fd);
  return opened && opened == IdentityAt(path);
}

}  // namespace plat::fs
