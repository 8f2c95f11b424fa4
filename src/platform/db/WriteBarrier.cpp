#include "platform/db/WriteBarrier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/db/Sqlite.h"
#include "platform/fs/FileIdentity.h"

namespace plat::db {
namespace {

const QString kReplacedText =
    QStringLiteral("数据文件已被其他程序替换或删除，本程序已停止保存数据，请退出后重新启动本软件！");

using FileId = plat::fs::FileIdentity;

// A book refused for what was found in its file: the file, and the name it
// had then. The name holds the refusal whatever file lies there later, until
// this program puts a new one in place itself; the file is refused under
// another name too, but only while it still lies at its own: once it is gone
// its inode may be given to a new file.
struct Refusal {
  FileId id;
  QByteArray path;
  QString reason;
};

struct Guard {
  QByteArray path;
  FileId opened;
  sqlite3* db;
};

// The file the live guards of a path were opened on.
struct Book {
  FileId id;
  int guards = 0;
};

std::mutex g_mutex;
std::vector<Refusal> g_refused;
// Paths whose book this program saw replaced: no handle saves there again
// until the program starts anew, whatever file the path holds by then.
std::map<QByteArray, QString> g_replaced;
std::atomic<int> g_refusedCount{0};
std::map<sqlite3*, Guard*> g_guards;
std::map<QByteArray, Book> g_books;
thread_local QString t_refusal;

// The engine's own answer: the file the handle has open is no longer the one
// at its path (renamed over, or removed).
bool Moved(sqlite3* db) {
  int moved = 0;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

void CountRefusals() {
  g_refusedCount.store(int(g_refused.size() + g_replaced.size()), std::memory_order_release);
}

void SeeReplaced(const QByteArray& path) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_replaced[path] = kReplacedText;
  CountRefusals();
}

QString ReplacedRefusal(const QByteArray& path) {
  if (g_refusedCount.load(std::memory_order_acquire) == 0) return QString();
  const std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_replaced.find(path);
  return it == g_replaced.end() ? QString() : it->second;
}

// One spelling for every name of a path: absolute, without "." or "..".
QByteArray BarrierName(const QString& path) {
  return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// False when nothing is at the path.
bool IdOf(const QByteArray& path, FileId& id) {
  const std::optional<FileId> there = plat::fs::IdentityAt(path);
  if (there) id = *there;
  return there.has_value();
}

// The reason the file `id` at `path` takes no writes; empty when it takes them.
QString RefusalFor(const QByteArray& path, const FileId& id) {
  if (g_refusedCount.load(std::memory_order_acquire) == 0) return QString();
  const std::lock_guard<std::mutex> lock(g_mutex);
  for (const Refusal& refusal : g_refused) {
    if (refusal.path == path) return refusal.reason;
  }
  for (const Refusal& refusal : g_refused) {
    FileId there{};
    if (refusal.id == id && IdOf(refusal.path, there) && there == refusal.id) return refusal.reason;
  }
  return QString();
}

// Non-zero turns the commit into a rollback (SQLITE_CONSTRAINT_COMMITHOOK).
int OnCommit(void* data) {
  const auto* guard = static_cast<const Guard*>(data);
  FileId now{};
  if (!IdOf(guard->path, now) || now != guard->opened || Moved(guard->db)) {
    SeeReplaced(guard->path);
    t_refusal = kReplacedText;
    return 1;
  }
  QString reason = ReplacedRefusal(guard->path);
  if (reason.isEmpty()) reason = RefusalFor(guard->path, now);
  if (reason.isEmpty()) return 0;
  t_refusal = reason;
  return 1;
}

}  // namespace

void RefuseWrites(const QString& path, const QString& reason) {
  const QByteArray name = BarrierName(path);
  FileId id{};
  if (!IdOf(name, id)) return;
  const std::lock_guard<std::mutex> lock(g_mutex);
  std::erase_if(g_refused, [&](const Refusal& r) { return r.path == name || r.id == id; });
  g_refused.push_back({id, name, reason});
  CountRefusals();
}

QString WritesRefused(const QString& path) {
  const QByteArray name = BarrierName(path);
  const QString replaced = ReplacedRefusal(name);
  if (!replaced.isEmpty()) return replaced;
  FileId id{};
  if (!IdOf(name, id)) return QString();
  return RefusalFor(name, id);
}

void ForgetWriteRefusals(const QString& path) {
  const QByteArray name = BarrierName(path);
  FileId now{};
  const bool there = IdOf(name, now);
  const std::lock_guard<std::mutex> lock(g_mutex);
  // The file that had the name, under whatever name it was refused.
  std::vector<FileId> gone;
  for (const Refusal& r : g_refused) {
    if (r.path == name) gone.push_back(r.id);
  }
  std::erase_if(g_refused, [&](const Refusal& r) {
    return r.path == name || (there && r.id == now) ||
           std::find(gone.begin(), gone.end(), r.id) != gone.end();
  });
  CountRefusals();
}

void ClearWriteRefusals() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_refused.clear();
  g_replaced.clear();
  g_refusedCount.store(0, std::memory_order_release);
}

void GuardWrites(sqlite3* db, const QString& path) {
  auto* guard = new Guard{BarrierName(path), {}, db};
  if (!IdOf(guard->path, guard->opened)) {
    delete guard;
    return;
  }
  // A handle opened on a file that is no longer at the path (replaced while
  // the engine waited for its lock), or on another file than the handles of
  // this program still open there, finds the book replaced under the program.
  const bool moved = Moved(db);
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    Book& book = g_books[guard->path];
    const bool another = book.guards > 0 && book.id != guard->opened;
    if (book.guards == 0) book.id = guard->opened;
    ++book.guards;
    g_guards[db] = guard;
    if (moved || another) {
      g_replaced[guard->path] = kReplacedText;
      CountRefusals();
    }
  }
  sqlite3_commit_hook(db, &OnCommit, guard);
}

bool ReleaseWriteGuard(sqlite3* db) noexcept {
  Guard* guard = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_guards.find(db);
    if (it == g_guards.end()) return false;
    guard = it->second;
    g_guards.erase(it);
    // With no handle left on the path, the next one opened there takes its
    // file as the book (this program put a new file in place, or starts over).
    const auto book = g_books.find(guard->path);
    if (book != g_books.end() && --book->second.guards <= 0) g_books.erase(book);
  }
  sqlite3_commit_hook(db, nullptr, nullptr);
  bool refused = false;
  try {
    refused = !ReplacedRefusal(guard->path).isEmpty() || !RefusalFor(guard->path, guard->opened).isEmpty();
  } catch (...) {
    // Out of memory: the close goes on as any other.
  }
  delete guard;
  return refused;
}

bool HandleWritesRefused(sqlite3* db) noexcept {
  QByteArray path;
  FileId opened{};
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_guards.find(db);
    if (it == g_guards.end()) return false;
    path = it->second->path;
    opened = it->second->opened;
  }
  try {
    return !ReplacedRefusal(path).isEmpty() || !RefusalFor(path, opened).isEmpty();
  } catch (...) {
    // Out of memory: the handle closes as any other.
    return false;
  }
}

QString TakeRefusalReason() { return std::exchange(t_refusal, QString()); }

}  // namespace plat::db
