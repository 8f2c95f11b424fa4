#pragma once
// The backup made when the program exits (the exit worker calls it when
// B_flag0 is 1, behind the overlay "正在备份数据，请稍候......").
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>

#include "backup/BackupArchive.h"
#include "backup/BackupTransfer.h"
#include "data/BackupSettings.h"

namespace backup {

inline const QString kBackupFailed = QStringLiteral("备份失败！");

// The folder the exit archive goes to: B_path when it names an existing folder
// that RefusedBackupFolder does not refuse (a separator is added when it lacks one), else AppBaseDir +
// "/自动备份数据/", which is created when missing and kept the account's alone (0700,
// plat::fs::MakePrivateFolder). A missing B_path folder is never created.
QString ExitBackupFolder(const QString& configuredFolder);

// One exit backup of the data file (and of Print when B_print0 is 1) into
// "<version>_<operator>_退出备份_<stamp>.zip" in the exit backup folder, with
// its xt_baklog row. Only after the row was written: the hand-off (transfers,
// pruning) and the time of this backup written to B_lastdate0 in config.ini,
// together with the copies that did not arrive (CopyFailureRecord), which the
// next start shows.
// A failure of the snapshot, the archive or the folders writes one "S_10000"
// line and returns "备份失败！详细信息：" and the cause in the operator's words
// (as the manual backup says it): no archive, no row, no hand-off, no pruning,
// B_lastdate0 unchanged. A refused row returns the insert's text and hands
// nothing off. "" after a complete run. A hand-off that breaks off is one of
// the failed copies. A config.ini that takes no write is logged and answered
// with ExitRecordFailedText: the archive stays, and the copies that did not
// arrive are told now, since the next start cannot tell them.
QString RunExitBackup(const QDateTime& backupTime, const data::BackupSettings& settings,
                      const TransferSet& transfers, QStringList& transferFiles, std::atomic<bool>& cancel);

// "退出系统时的自动备份已保存到【<archive>】，但本次备份的时间没有记入配置文件：<cause>",
// and the copies that did not arrive under kCopiesFailedHeading.
QString ExitRecordFailedText(const QString& archivePath, const QString& cause,
                             const QStringList& failedCopies);

// The same with the data module's settings, transfer list and cancel flag, the
// logged-in operator and the installed transfers: what the exit worker calls.
QString RunExitBackup(const QDateTime& backupTime);

}  // namespace backup
