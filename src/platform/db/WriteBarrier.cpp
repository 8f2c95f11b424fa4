#include "platform/db/WriteBarrier.h"

#include <sys/stat.h>

#include <QFile>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

const QString kReplacedText =
    QStringLiteral("数据文件已被其他程序替换或删除，本程序已停止保存数据，请退出后重新启动本软件");

using FileId = std::pair<dev_t, ino_t>;

struct Guard {
  QByteArray path;
  FileId opened;
};

std::mutex g_mutex;
std::map<FileId, QString> g_refused;
std::atomic<int> g_refusedCount{0};
std::map<sqlite3*, Guard*> g_guards;
thread_local QString t_refusal;

// False when nothing is at the path.
bool IdOf(const QByteArray& path, FileId& id) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

QString RefusalFor(const FileId& id) {
  if (g_refusedCount.load(std::memory_order_acquire) == 0) return QString();
  const std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_refused.find(id);
  return it == g_refused.end() ? QString() : it->second;
}

// Non-zero turns the commit into a rollback (SQLITE_CONSTRAINT_COMMITHOOK).
int OnCommit(void* data) {
  const auto* guard = static_cast<const Guard*>(data);
  FileId now{};
  if (!IdOf(guard->path, now) || now != guard->opened) {
    t_refusal = kReplacedText;
    return 1;
  }
  const QString reason = RefusalFor(now);
  if (reason.isEmpty()) return 0;
  t_refusal = reason;
  return 1;
}

}  // namespace

void RefuseWrites(const QString& path, const QString& reason) {
  FileId id{};
  if (!IdOf(QFile::encodeName(path), id)) return;
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_refused[id] = reason;
  g_refusedCount.store(int(g_refused.size()), std::memory_order_release);
}

QString WritesRefused(const QString& path) {
  FileId id{};
  if (!IdOf(QFile::encodeName(path), id)) return QString();
  return RefusalFor(id);
}

void ClearWriteRefusals() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_refused.clear();
  g_refusedCount.store(0, std::memory_order_release);
}

void GuardWrites(sqlite3* db, const QString& path) {
  auto* guard = new Guard{QFile::encodeName(path), {}};
  if (!IdOf(guard->path, guard->opened)) {
    delete guard;
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_guards[db] = guard;
  }
  sqlite3_commit_hook(db, &OnCommit, guard);
}

void ReleaseWriteGuard(sqlite3* db) noexcept {
  Guard* guard = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_guards.find(db);
    if (it == g_guards.end()) return;
    guard = it->second;
    g_guards.erase(it);
  }
  sqlite3_commit_hook(db, nullptr, nullptr);
  delete guard;
}

QString TakeRefusalReason() { return std::exchange(t_refusal, QString()); }

}  // namespace plat::db
