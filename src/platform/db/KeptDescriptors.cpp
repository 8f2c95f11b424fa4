/*
 * Hands out shared holds on read-only descriptors from one process-wide list guarded by a mutex.
 * Each call first drops the entries whose path no longer leads to the file they were opened on,
 * then reuses the entry for the asked path or opens and lists a new one.
 */
#include "platform/db/KeptDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/fs/FileIdentity.h"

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
  plat::fs::FileIdentity file;
  std::shared_ptr<const KeptFile::Open> open;
};

std::mutex g_keptMutex;
std::vector<Kept> g_kept;

}  // namespace

KeptFile KeptDescriptor(const QString& path) {
  const std::lock_guard<std::mutex> lock(g_keptMutex);
  const std::optional<plat::fs::FileIdentity> current = plat::fs::IdentityAt(path);
  std::shared_ptr<const KeptFile::Open> found;
  for (auto it = g_kept.begin(); it != g_kept.end();) {
    if (plat::fs::IdentityAt(it->path) != it->file) {
      // Closed here, or by the last caller still reading through it.
      it = g_kept.erase(it);
      continue;
    }
    if (it->path == path && current == it->file) found = it->open;
    ++it;
  }
  if (found) return KeptFile(found);
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  // A failed open is not listed, so the next call tries again.
  if (fd < 0) return KeptFile();
  // The identity comes from the descriptor itself, since the path may have changed files between
  // the look above and the open.
  const plat::fs::FileIdentity opened =
      plat::fs::IdentityOf(fd).value_or(current.value_or(plat::fs::FileIdentity{}));
  auto open = std::make_shared<const KeptFile::Open>(fd);
  g_kept.push_back(Kept{path, opened, open});
  return KeptFile(open);
}

}  // namespace plat::db
