#include "data/CompactionFiles.h"

#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <system_error>

#include "core/Globals.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Durable.h"
#include "platform/fs/Files.h"

namespace data {
QString CompactedCopyPath() { return core::AppBaseDir.Get() + QStringLiteral("/temp.mdb"); }
QString SetAsidePath() { return core::AppBaseDir.Get() + QStringLiteral("/bak"); }

void RemoveDatabaseSideFiles(const QString& path) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) plat::fs::DeleteFile(path + QLatin1String(suffix));
}

void RemoveDatabaseFile(const QString& path) {
  plat::fs::DeleteFile(path);
  RemoveDatabaseSideFiles(path);
}

bool ReplaceFile(const QString& from, const QString& to) {
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
  if (ec) return false;
  // A rename or a new link is durable once the folder's entry list is.
  plat::fs::SyncFolderOf(to);
  // The file this program put there takes writes, whatever was refused of the one before.
  plat::db::ForgetWriteRefusals(to);
  return true;
}

bool SetAside(const QString& dataPath, const QString& bakPath) {
  RemoveDatabaseFile(bakPath);
  const QByteArray target = QFile::encodeName(bakPath);
  if (::link(QFile::encodeName(dataPath).constData(), target.constData()) == 0) {
    plat::fs::SyncFolderOf(bakPath);
    return true;
  }
  // No hard links here (some mounted file systems): a full copy, which takes
  // the name only when it is complete.
  if (plat::fs::CopyFileReplace(dataPath, bakPath) && SyncFile(bakPath)) return true;
  plat::fs::DeleteFile(bakPath);
  return false;
}

bool SyncFile(const QString& path) { return plat::fs::SyncFile(path); }

}  // namespace data
