#include "platform/db/KeptLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/FileIdentity.h"

namespace plat::db {
namespace {

// A book marked under its name, as the file that had the name then: a file
// another step puts at the name later is not marked (a removed file's inode
// may be given to the next new file, which then has another name or is
// marked anew).
struct Mark {
  QByteArray path;
  plat::fs::FileIdentity file;
};

std::mutex g_keptLogMutex;
std::vector<Mark> g_marked;

// The engine's own default for its automatic checkpoint.
constexpr int kAutoCheckpointFrames = 1000;

int AfterCommit(void*, sqlite3* db, const char* schema, int frames) {
  if (frames < kAutoCheckpointFrames) return SQLITE_OK;
  if (std::strcmp(schema, "main") == 0 && HandleKeepsLogOut(db)) return SQLITE_OK;
  sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

QByteArray OneName(const QString& path) {
  return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

bool IsMarked(const QByteArray& path, const plat::fs::FileIdentity& file) {
  const std::lock_guard<std::mutex> lock(g_keptLogMutex);
  return std::any_of(g_marked.begin(), g_marked.end(),
                     [&](const Mark& m) { return m.path == path && m.file == file; });
}

}  // namespace

void KeepLogOut(const QString& path) {
  const QByteArray name = OneName(path);
  const std::optional<plat::fs::FileIdentity> file = plat::fs::IdentityAt(name);
  if (!file) return;
  const std::lock_guard<std::mutex> lock(g_keptLogMutex);
  std::erase_if(g_marked, [&](const Mark& m) { return m.path == name; });
  g_marked.push_back({name, *file});
}

void LetLogIn(const QString& path) {
  const QByteArray name = OneName(path);
  const std::lock_guard<std::mutex> lock(g_keptLogMutex);
  std::erase_if(g_marked, [&](const Mark& m) { return m.path == name; });
}

bool LogKeptOut(const QString& path) {
  if (!WritesRefused(path).isEmpty()) return true;
  const QByteArray name = OneName(path);
  const std::optional<plat::fs::FileIdentity> file = plat::fs::IdentityAt(name);
  return file && IsMarked(name, *file);
}

bool HandleKeepsLogOut(sqlite3* db) noexcept {
  try {
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    return file != nullptr && *file != '\0' && LogKeptOut(QString::fromUtf8(file));
  } catch (...) {
    // Out of memory: the handle is taken as any other.
    return false;
  }
}

int CheckpointBook(sqlite3* db, int mode, int* logFrames, int* copiedFrames) {
  if (HandleKeepsLogOut(db)) {
    if (logFrames != nullptr) *logFrames = -1;
    if (copiedFrames != nullptr) *copiedFrames = -1;
    return SQLITE_READONLY;
  }
  return sqlite3_wal_checkpoint_v2(db, "main", mode, logFrames, copiedFrames);
}

void CheckpointAutomatically(sqlite3* db) { sqlite3_wal_hook(db, &AfterCommit, nullptr); }

void ForgetKeptLogs() {
  const std::lock_guard<std::mutex> lock(g_keptLogMutex);
  g_marked.clear();
}

}  // namespace plat::db
