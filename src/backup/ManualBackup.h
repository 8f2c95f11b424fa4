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
  // After a local success: one line per copy (mail, netdisk, FTP) that was
  // asked for and not made, as HandOffArchive names them.
  QStringList copyFailures;
  // "备份成功！"; after a local success with failed copies the heading
  // kCopiesFailedHeading (BackupHandoff.h) and then each failed copy on its own line; or
  // "备份失败！" followed by "详细信息：" and the reason.
  QString Text() const;
};

// Stages the data file (and Print when B_print0 is 1) as
// "<version>_<operator>_手动备份_<stamp>_data.bak", writes the archive at
// archivePath exactly as given (no extension added, an existing file
// replaced), inserts its xt_baklog row and, only after the row was written,
// hands the archive off (transfers, pruning). A failure of the snapshot or the
// archive writes one "S_10000" line: no archive, no row, no hand-off. A path
// that RefusedBackupTarget refuses is refused before anything is done.
// Nothing is written to config.ini. An error that breaks off the hand-off
// writes one "S_10000" line and is named among the copy failures.
ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime,
                                   const data::BackupSettings& settings, const TransferSet& transfers,
                                   QStringList& transferFiles, std::atomic<bool>& cancel);

// The same with the data module's settings, list and flag and the installed transfers.
ManualBackupResult RunManualBackup(const QString& archivePath, const QDateTime& backupTime);

// The backup that must exist before data are erased: the data file (and Print
// when B_print0 is 1) as "<version>_<operator>_初始化前备份_<stamp>.zip" in
// AppBaseDir + "/自动备份数据/", with its xt_baklog row; nothing is sent and
// nothing pruned. "" when archive and row were written; otherwise the reason,
// after one "S_10000" line.
QString RunBackupBeforeErase(const QDateTime& backupTime);

}  // namespace backup
