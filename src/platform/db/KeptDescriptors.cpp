#include "platform/db/KeptDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <mutex>
#include <vector>

namespace plat::db {
namespace {

struct Kept {
  QString path;
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;
};

std::mutex g_keptMutex;
std::vector<Kept> g_kept;

bool SameFile(const struct stat& a, const Kept& b) { return a.st_dev == b.device && a.st_ino == b.inode; }

}  // namespace

int KeptDescriptor(const QString& path) {
  const std::lock_guard<std::mutex> lock(g_keptMutex);
  struct stat current {};
  const bool exists = ::stat(QFile::encodeName(path).constData(), &current) == 0;
  int found = -1;
  for (auto it = g_kept.begin(); it != g_kept.end();) {
    struct stat there {};
    const bool stillThere =
        ::stat(QFile::encodeName(it->path).constData(), &there) == 0 && SameFile(there, *it);
    if (!stillThere) {
      ::close(it->fd);
      it = g_kept.erase(it);
      continue;
    }
    if (exists && it->path == path && SameFile(current, *it)) found = it->fd;
    ++it;
  }
  if (found >= 0) return found;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) opened = current;
  g_kept.push_back(Kept{path, opened.st_dev, opened.st_ino, fd});
  return fd;
}

}  // namespace plat::db
