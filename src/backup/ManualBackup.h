#pragma once
// The backup made on demand into a file the operator chose.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>

#include "backup/BackupTransfer.h"
#include "data/BackupSettings.h"

namespace backup {

inline const QString kBackupSucceeded = QStringLiteral("备份成功！");

struct ManualBackupResult {
  bool ok = false;
  QString reason;  // why it failed; empty after a success
  // "备份成功！", or "备份失败！" followed by "详细信息：" and the reason.
  QString Text() const;
};

// Stages the data file (and Print when B_print0 is 1) as
// "<version>_<operator>_手动备份_<stamp>_data.bak", writes the archive at
// archivePath exactly as given (no extension added, an existing file
// replaced), inserts its xt_baklog row and, only after the row was written,
// hands the archive off (transfers, pruning). A failure of the snapshot or the
// archive writes one "S_10000" line: no archive, no row, no hand-off. A path
// inside the staging folder is refused before anything is done. Nothing is
// written to config.ini. Errors of the hand-off pass on to the caller.
ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime,
                                   const data::BackupSettings& settings, const TransferSet& transfers,
                                   QStringList& transferFiles, std::atomic<bool>& cancel);

// The same with the data module's settings, list and flag and the installed transfers.
ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime);

}  // namespace backup
