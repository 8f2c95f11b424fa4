#pragma once
// What tells one file from another whatever its name: the device and inode
// it lies on. Two paths, or a descriptor and a path, name one file when these
// agree: a link, or a file renamed while a descriptor of it is open. An inode
// is given to a new file once the old one is gone, so an identity names a
// file only while something (a path, a descriptor) still holds it.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace plat::fs {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file at the path (links followed); nothing when nothing is there.
std::optional<FileIdentity> IdentityAt(const QString& path);
std::optional<FileIdentity> IdentityAt(const QByteArray& encodedPath);
// The file the descriptor has open; nothing for a descriptor that is not open.
std::optional<FileIdentity> IdentityOf(int fd);

// True when both name one file that is there.
bool SameFile(const QString& a, const QString& b);
bool SameFile(int fd, const QString& path);

}  // namespace plat::fs
