/*
 * Makes a backup into a chosen file, and the one required before data are erased. Both fill a
 * BackupJob and let WriteBackupArchive do the work; only the manual one then hands the archive off
 * to the transfers. The two hold BackupRunMutex for their whole run, so they never overlap each
 * other or another holder of it.
 */
#include "backup/ManualBackup.h"

#include "backup/BackupArchive.h"
#include "backup/BackupHandoff.h"
#include "backup/BackupNames.h"
#include "backup/ExitBackup.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"

namespace backup {

QString ManualBackupResult::Text() const {
  if (ok && copyFailures.isEmpty()) return kBackupSucceeded;
  // The heading replaces the success text here, although the local archive was written.
  if (ok) return kCopiesFailedHeading + QLatin1Char('\n') + copyFailures.join(QLatin1Char('\n'));
  return reason.isEmpty() ? kBackupFailed : kBackupFailed + QStringLiteral("详细信息：") + reason;
}

ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime,
                                   const data::BackupSettings& settings, const TransferSet& transfers,
                                   QStringList& transferFiles, std::atomic<bool>& cancel) {
  // Held through the hand-off too, because transferFiles may be the data module's shared list. The
  // mutex is not recursive: calling another run that locks it from in here would deadlock.
  std::lock_guard<std::mutex> run(BackupRunMutex());
  transferFiles.clear();
  BackupJob job;
  job.kind = kKindManual;
  job.time = backupTime;
  job.archivePath = archivePath;
  job.operatorName = core::CurrentStaffName.Get();
  job.withPrintStyles = settings.BakWithPrintStyles;
  ManualBackupResult result;
  try {
    result.reason = WriteBackupArchive(job, settings.BakFolder);
  } catch (const std::exception& e) {
    result.reason = core::ShownText(e);
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    return result;
  }
  // A refusal comes back as text, not as an exception, and must stop the run before the hand-off.
  if (!result.reason.isEmpty()) return result;
  // Set before the hand-off: from here on the archive exists, and a failed copy no longer makes
  // the backup a failure.
  result.ok = true;
  try {
    result.copyFailures = HandOffArchive(job.archivePath, settings, transfers, transferFiles, cancel);
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    result.copyFailures << QStringLiteral("备份副本的发送中断！详细信息：") + core::ShownText(e);
  }
  return result;
}

// An empty string is the only answer that means the backup exists; a caller must not erase on any
// other.
QString RunBackupBeforeErase(const QDateTime& backupTime) {
  std::lock_guard<std::mutex> run(BackupRunMutex());
  BackupJob job;
  job.kind = kKindBeforeErase;
  job.time = backupTime;
  job.operatorName = core::CurrentStaffName.Get();
  data::TClt_DM1* dm = data::Clt_DM1;
  // Without a data module the print styles are included.
  job.withPrintStyles = dm != nullptr ? dm->Backup().BakWithPrintStyles : 1;
  try {
    // The automatic backups' folder, whatever B_path says: where the restore looks first.
    job.archivePath =
        ExitBackupFolder(QString()) + BackupNames(job.operatorName, job.kind, job.time).ArchiveFileName();
    const QString refused = WriteBackupArchive(job);
    if (!refused.isEmpty()) core::WriteErrorLog(kBackupErrorCode, refused, -1, -1);
    return refused;
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    return core::ShownText(e);
  }
}

ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime) {
  data::TClt_DM1* dm = data::Clt_DM1;
  // A default result has ok false and no reason, so its text is the bare "备份失败！".
  if (dm == nullptr) return ManualBackupResult{};
  return RunManualBackup(archivePath, backupTime, dm->Backup(), TransferSet::Installed(), dm->TransferFiles,
                         dm->TransferCancel);
}

}  // namespace backup
