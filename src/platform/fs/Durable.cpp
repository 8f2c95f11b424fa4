/*
 * Flushes a file or a folder with fsync through a descriptor opened only for that call.
 */
#include "platform/fs/Durable.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace plat::fs {
namespace {

bool SyncPath(const QString& path, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool SyncFile(const QString& path) { return SyncPath(path, O_RDONLY); }

bool SyncFolderOf(const QString& path) {
  // O_DIRECTORY makes the open fail if the path is no folder.
  return SyncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

}  // namespace plat::fs
