#include "backup/BackupArchive.h"

#include <QDir>
#include <QFileInfo>

#include "backup/BackupNames.h"
#include "core/Globals.h"
#include "core/InsertWithDuplicateCheck.h"
#include "platform/archive/ZipWriter.h"
#include "platform/base/AppException.h"
#include "platform/db/Snapshot.h"
#include "platform/db/SqlText.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

QString Literal(const QString& text) {
  return QLatin1Char('\'') + plat::db::QuoteSqlText(text) + QLatin1Char('\'');
}

// Empties the staging folder on every way out.
struct StagingCleanup {
  QString folder;
  ~StagingCleanup() {
    try {
      if (plat::fs::DirectoryExists(folder)) plat::fs::EmptyFolder(folder);
    } catch (...) {
    }
  }
};

QString Absolute(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

}  // namespace

QString StagingFolder() { return core::AppBaseDir.Get() + QStringLiteral("/T_Zip/"); }

std::mutex& StagingFolderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::mutex& BackupRunMutex() {
  static std::mutex mutex;
  return mutex;
}

bool InsideStagingFolder(const QString& path) {
  const QString staging = Absolute(StagingFolder());
  QString folder = Absolute(QFileInfo(path).absolutePath());
  return folder == staging || folder.startsWith(staging + QLatin1Char('/'));
}

QString WriteBackupArchive(const BackupJob& job) {
  std::lock_guard<std::mutex> lock(StagingFolderMutex());
  const QString base = core::AppBaseDir.Get();
  const QString staging = StagingFolder();
  if (InsideStagingFolder(job.archivePath)) {
    throw plat::FileError(QStringLiteral("备份文件不能保存在临时文件夹中：") + job.archivePath);
  }
  const BackupNames names(job.operatorName, job.kind, job.time);
  StagingCleanup cleanup{staging};

  plat::fs::ForceDirectories(staging);
  const QString staged = staging + names.StagedDataFileName();
  if (plat::fs::FileExists(staged)) plat::fs::DeleteFile(staged);
  plat::db::SnapshotDatabase(core::DbPoolName, staged);
  if (job.withPrintStyles == 1) {
    plat::fs::CopyFolderTree(base + QStringLiteral("/Print/"), staging + QStringLiteral("Print/"));
  }
  plat::archive::ZipDirectoryContents(job.archivePath, staging);

  const QString values = Literal(job.kind) + QLatin1Char(',') + Literal(BackupDateText(job.time)) +
                         QLatin1Char(',') + Literal(job.archivePath) + QLatin1Char(',') +
                         Literal(job.operatorName);
  return core::InsertWithDuplicateCheck(QStringLiteral("xt_baklog"),
                                        QStringLiteral("accountname,bakdate,bakfile,operator"), values,
                                        QStringLiteral("baklogid=0"), QStringLiteral("备份日志"),
                                        QStringLiteral("baklogid"));
}

}  // namespace backup
