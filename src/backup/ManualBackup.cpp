#include "backup/ManualBackup.h"

#include "backup/BackupArchive.h"
#include "backup/BackupHandoff.h"
#include "backup/BackupNames.h"
#include "backup/ExitBackup.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/TClt_DM1.h"

namespace backup {

QString ManualBackupResult::Text() const {
  if (ok) return kBackupSucceeded;
  return reason.isEmpty() ? kBackupFailed : kBackupFailed + QStringLiteral("详细信息：") + reason;
}

ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime,
                                   const data::BackupSettings& settings, const TransferSet& transfers,
                                   QStringList& transferFiles, std::atomic<bool>& cancel) {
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
    result.reason = WriteBackupArchive(job);
  } catch (const std::exception& e) {
    result.reason = core::ExceptionText(e);
    core::WriteErrorLog(kBackupErrorCode, result.reason, -1, -1);
    return result;
  }
  if (!result.reason.isEmpty()) return result;
  result.ok = true;
  HandOffArchive(job.archivePath, settings, transfers, transferFiles, cancel);
  return result;
}

ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime) {
  data::TClt_DM1* dm = data::Clt_DM1;
  if (dm == nullptr) return ManualBackupResult{false, QString()};
  return RunManualBackup(archivePath, backupTime, dm->Backup(), TransferSet::Installed(), dm->TransferFiles,
                         dm->TransferCancel);
}

}  // namespace backup
