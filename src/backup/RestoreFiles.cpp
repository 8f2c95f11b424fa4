#include "backup/RestoreFiles.h"

#include <QFile>
#include <memory>

#include "backup/BackupArchive.h"
#include "core/Globals.h"
#include "data/CompactionFiles.h"
#include "data/CompactionRecovery.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/ConnectionPool.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

struct HandleCloser {
  void operator()(sqlite3* db) const { plat::db::CloseHandle(db); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

QString Message(const std::exception& e) {
  if (const auto* app = dynamic_cast<const plat::AppException*>(&e)) return app->Message();
  return QString::fromLocal8Bit(e.what());
}

// The file opens with the password and holds the data file's tables; a file
// that no checksum vouches for (a bare ".bak") must also pass the engine's
// quick check, which reads and decrypts every page and walks every b-tree.
// Raises with the reason otherwise.
void CheckDataFile(const QString& path, const QByteArray& password, bool readWholeFile) {
  Handle db;
  try {
    db.reset(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly, data::DataFileTables()));
  } catch (const std::exception& e) {
    throw plat::DbError(QStringLiteral("备份中的数据文件不是本软件的有效数据文件（%1）").arg(Message(e)));
  }
  if (!readWholeFile) return;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &raw, nullptr) != SQLITE_OK) {
    throw plat::DbError(QStringLiteral("备份中的数据文件无法检查：") + QString::fromUtf8(sqlite3_errmsg(db.get())));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  QString verdict;
  if (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  }
  if (verdict != QStringLiteral("ok")) {
    throw plat::DbError(QStringLiteral("备份中的数据文件已损坏（%1）").arg(verdict));
  }
}

void RestorePrintStyle(const RestoreEntry& entry, const QString& printFolder) {
  const QString target = PrintStyleTarget(entry.name);
  if (!plat::fs::FileExists(entry.stagedPath)) {
    throw plat::FileError(QStringLiteral("暂存文件不存在：") + entry.stagedPath);
  }
  if (!plat::fs::DirectoryExists(printFolder)) {
    throw plat::FileError(QStringLiteral("无法创建打印样式目录：") + printFolder);
  }
  if (!plat::fs::CopyFileReplace(entry.stagedPath, target)) {
    throw plat::FileError(QStringLiteral("无法写入打印样式：") + target);
  }
}

// Replaces the data file with the staged one. The pool is closed by the caller.
void ReplaceDataFile(const RestoreEntry& entry, const QByteArray& password, const RestoreOptions& options) {
  const QString& staged = entry.stagedPath;
  const auto step = [&](RestoreStep s) {
    if (options.onStep) options.onStep(s);
  };
  const QString dataPath = data::DataFilePath();
  const QString copyPath = data::CompactedCopyPath();
  const QString bakPath = data::SetAsidePath();
  bool copyStarted = false, moved = false, setAside = false, replaced = false;
  try {
    if (!plat::fs::FileExists(staged)) throw plat::FileError(QStringLiteral("暂存文件不存在：") + staged);
    copyStarted = true;
    data::RemoveDatabaseFile(copyPath);
    // The staged file lies beside the data file: it is renamed, not copied a
    // second time; a failure below gives it back to the staging folder.
    moved = QFile::rename(staged, copyPath);
    if (!moved && !plat::fs::CopyFileReplace(staged, copyPath)) {
      throw plat::FileError(QStringLiteral("无法复制数据文件到：") + copyPath);
    }
    CheckDataFile(copyPath, password, !entry.checksummed);
    data::RemoveDatabaseSideFiles(copyPath);
    if (plat::fs::FileExists(dataPath)) QFile::setPermissions(copyPath, QFile::permissions(dataPath));
    if (!data::SyncFile(copyPath)) throw plat::FileError(QStringLiteral("无法写入磁盘：") + copyPath);
    step(RestoreStep::CopyWritten);
    if (plat::fs::FileExists(dataPath)) {
      if (!data::SetAside(dataPath, bakPath)) {
        throw plat::FileError(QStringLiteral("无法保留当前数据文件：") + bakPath);
      }
      setAside = true;
    }
    step(RestoreStep::SetAside);
    // A log left beside the replaced file would be applied to it.
    data::RemoveDatabaseSideFiles(dataPath);
    step(RestoreStep::SideFilesRemoved);
    if (!data::ReplaceFile(copyPath, dataPath)) {
      throw plat::FileError(QStringLiteral("无法替换数据文件：") + dataPath);
    }
    replaced = true;
    step(RestoreStep::Replaced);
    if (setAside) data::RemoveDatabaseFile(bakPath);
    step(RestoreStep::Finished);
  } catch (...) {
    if (!replaced) {
      if (moved) {
        data::RemoveDatabaseSideFiles(copyPath);
        if (!QFile::rename(copyPath, staged)) data::RemoveDatabaseFile(copyPath);
      } else if (copyStarted) {
        data::RemoveDatabaseFile(copyPath);
      }
      if (setAside) data::RemoveDatabaseFile(bakPath);
    }
    throw;
  }
}

}  // namespace

QString PrintStyleTarget(const QString& entryName) {
  int cut = -1;
  for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) {
    cut = std::max(cut, int(entryName.lastIndexOf(c)));
  }
  return core::AppBaseDir.Get() + QStringLiteral("/Print/") + entryName.mid(cut + 1);
}

QString RestoreFiles(const QVector<RestoreEntry>& entries, const RestoreOptions& options) {
  std::lock_guard<std::mutex> lock(StagingFolderMutex());
  const QString printFolder = core::AppBaseDir.Get() + QStringLiteral("/Print/");
  plat::fs::ForceDirectories(printFolder);
  bool poolClosed = false;
  QString result;
  try {
    for (const RestoreEntry& entry : entries) {
      if (!entry.dataFile) {
        RestorePrintStyle(entry, printFolder);
        continue;
      }
      const QByteArray password = data::DatabasePassword();
      if (!poolClosed) {
        if (!plat::db::ConnectionPool::instance().CloseAll(options.waitForConnections)) {
          throw plat::DbError(QStringLiteral("数据文件正在使用中，请稍后再试"));
        }
        poolClosed = true;
        // Work files of an interrupted compaction or restore are settled first.
        data::ResolveInterruptedCompaction(password);
        if (options.onStep) options.onStep(RestoreStep::PoolClosed);
      }
      ReplaceDataFile(entry, password, options);
    }
  } catch (const std::exception& e) {
    result = kRestoreFailedPrefix + Message(e);
  }
  if (poolClosed) {
    try {
      data::OpenConnectionPool();
    } catch (const std::exception& e) {
      if (result.isEmpty()) result = kRestoreFailedPrefix + Message(e);
    }
  }
  return result;
}

}  // namespace backup
