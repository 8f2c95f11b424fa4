#include "backup/ExitBackup.h"

#include "backup/BackupArchive.h"
#include "backup/BackupHandoff.h"
#include "backup/BackupNames.h"
#include "backup/BackupTarget.h"
#include "backup/CopyFailureRecord.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "data/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/fs/Files.h"

namespace backup {

QString ExitBackupFolder(const QString& configuredFolder) {
  // A configured folder that may not take backups (one of the program's own,
  // set before that was refused) gives way to the automatic one.
  if (!configuredFolder.isEmpty() && plat::fs::DirectoryExists(configuredFolder) &&
      RefusedBackupFolder(configuredFolder).isEmpty()) {
    return configuredFolder.endsWith(QLatin1Char('/')) ? configuredFolder
                                                       : configuredFolder + QLatin1Char('/');
  }
  const QString folder = core::AppBaseDir.Get() + QStringLiteral("/自动备份数据/");
  if (!plat::fs::DirectoryExists(folder)) plat::fs::ForceDirectories(folder);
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
    return kBackupFailed;
  }
  if (!result.isEmpty()) return result;

  const QStringList failedCopies =
      HandOffArchive(job.archivePath, settings, transfers, transferFiles, cancel);
  // The time of this backup and the copies that did not arrive, for the next start.
  QList<plat::os::IniWrite> writes = ExitCopyFailureWrites(backupTime, failedCopies);
  writes.prepend({data::config::kBak, data::config::kBakLastExit,
                  data::config::FormatConfigDateTime(plat::Clock::Now())});
  data::config::ConfigFile().WriteAll(writes);
  return QString();
}

QString RunExitBackup(const QDateTime& backupTime) {
  data::TClt_DM1* dm = data::Clt_DM1;
  if (dm == nullptr) return kBackupFailed;
  return RunExitBackup(backupTime, dm->Backup(), TransferSet::Installed(), dm->TransferFiles,
                       dm->TransferCancel);
}

}  // namespace backup
