#include "platform/db/KeptDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <mutex>
#include <vector>

namespace plat::db {

struct KeptFile::Open {
  explicit Open(int descriptor) : fd(descriptor) {}
  ~Open() { ::close(fd); }
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  int fd;
};

int KeptFile::Fd() const { return m_open ? m_open->fd : -1; }

namespace {

struct Kept {
  QString path;
  dev_t device = 0;
  ino_t inode = 0;
  std::shared_ptr<const KeptFile::Open> open;
};

std::mutex g_keptMutex;
std::vector<Kept> g_kept;

bool SameFile(const struct stat& a, const Kept& b) { return a.st_dev == b.device && a.st_ino == b.inode; }

}  // namespace

KeptFile KeptDescriptor(const QString& path) {
  const std::lock_guard<std::mutex> lock(g_keptMutex);
  struct stat current {};
  const bool exists = ::stat(QFile::encodeName(path).constData(), &current) == 0;
  std::shared_ptr<const KeptFile::Open> found;
  for (auto it = g_kept.begin(); it != g_kept.end();) {
    struct stat there {};
    const bool stillThere =
        ::stat(QFile::encodeName(it->path).constData(), &there) == 0 && SameFile(there, *it);
    if (!stillThere) {
      // Closed here, or by the last caller still reading through it.
      it = g_kept.erase(it);
      continue;
    }
    if (exists && it->path == path && SameFile(current, *it)) found = it->open;
    ++it;
  }
  if (found) return KeptFile(found);
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return KeptFile();
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) opened = current;
  auto open = std::make_shared<const KeptFile::Open>(fd);
  g_kept.push_back(Kept{path, opened.st_dev, opened.st_ino, open});
  return KeptFile(open);
}

}  // namespace plat::db
