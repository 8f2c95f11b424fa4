#include "backup/ExitBackup.h"

#include <QDir>
#include <QLockFile>

#include "backup/BackupArchive.h"
#include "backup/BackupHandoff.h"
#include "backup/BackupNames.h"
#include "backup/BackupTarget.h"
#include "backup/CopyFailureRecord.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/fs/Files.h"
#include "platform/fs/NewEntries.h"

namespace backup {
namespace {

// How long an exit waits for another program's exit to finish its record.
constexpr int kConfigLockWaitMs = 5000;

}  // namespace

QString ExitBackupFolder(const QString& configuredFolder) {
  // A configured folder that may not take backups (one of the program's own,
  // set before that was refused) gives way to the automatic one.
  if (!configuredFolder.isEmpty() && plat::fs::DirectoryExists(configuredFolder) &&
      RefusedBackupFolder(configuredFolder).isEmpty()) {
    return configuredFolder.endsWith(QLatin1Char('/')) ? configuredFolder
                                                       : configuredFolder + QLatin1Char('/');
  }
  const QString folder = core::AppBaseDir.Get() + QStringLiteral("/自动备份数据/");
  // The account's alone, as the book is (an earlier version made it open to every account's reading).
  plat::fs::MakePrivateFolder(folder);
  return folder;
}

QString RunExitBackup(const QDateTime& backupTime, const data::BackupSettings& settings,
                      const TransferSet& transfers, QStringList& transferFiles, std::atomic<bool>& cancel) {
  std::lock_guard<std::mutex> run(BackupRunMutex());
  transferFiles.clear();
  BackupJob job;
  job.kind = kKindExit;
  job.time = backupTime;
  job.operatorName = core::CurrentStaffName.Get();
  job.withPrintStyles = settings.BakWithPrintStyles;
  QString result;
  try {
    job.archivePath = ExitBackupFolder(settings.BakFolder) +
                      BackupNames(job.operatorName, job.kind, job.time).ArchiveFileName();
    result = WriteBackupArchive(job, settings.BakFolder);
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    // The manual backup's words: a full disk reads as such.
    return kBackupFailed + QStringLiteral("详细信息：") + core::ShownText(e);
  }
  if (!result.isEmpty()) return result;

  QStringList failedCopies;
  try {
    failedCopies = HandOffArchive(job.archivePath, settings, transfers, transferFiles, cancel);
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    failedCopies << QStringLiteral("备份副本的发送中断！详细信息：") + core::ShownText(e);
  }
  // The time of this backup and the copies that did not arrive, for the next start,
  // after those another program on this data folder recorded and nobody was told yet.
  try {
    data::config::ConfigFile config;
    QLockFile lock(config.Path() + QStringLiteral(".lock"));
    lock.tryLock(kConfigLockWaitMs);  // without it the write goes on as before
    QList<plat::os::IniWrite> writes =
        ExitCopyFailureWrites(backupTime, failedCopies, plat::os::IniFile(config.Path()));
    writes.prepend({data::config::kBak, data::config::kBakLastExit,
                    data::config::FormatConfigDateTime(plat::Clock::Now())});
    config.WriteAll(writes);
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    return ExitRecordFailedText(job.archivePath, core::ShownText(e), failedCopies);
  }
  return QString();
}

QString ExitRecordFailedText(const QString& archivePath, const QString& cause,
                             const QStringList& failedCopies) {
  QString text = QStringLiteral("退出系统时的自动备份已保存到【%1】，但本次备份的时间没有记入配置文件：%2")
                     .arg(QDir::toNativeSeparators(archivePath), cause);
  if (!failedCopies.isEmpty()) {
    text +=
        QLatin1Char('\n') + kCopiesFailedHeading + QLatin1Char('\n') + failedCopies.join(QLatin1Char('\n'));
  }
  return text;
}

QString RunExitBackup(const QDateTime& backupTime) {
  data::TClt_DM1* dm = data::Clt_DM1;
  if (dm == nullptr) return kBackupFailed;
  return RunExitBackup(backupTime, dm->Backup(), TransferSet::Installed(), dm->TransferFiles,
                       dm->TransferCancel);
}

}  // namespace backup
