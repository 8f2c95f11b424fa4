#pragma once
// The ribbon command "手动备份": asks where the archive goes and runs the
// manual backup on a worker behind the wait overlay of the main window.
#include <QDateTime>
#include <QString>

#include "backup/BackupTarget.h"

class QWidget;

namespace backup {

inline const QString kBackupFileFilter = QStringLiteral("备份文件|*.zip;*.ZIP");
inline const QString kStagingPathRefused = kStagingTargetRefused;
inline const QString kSaveDialogTitle = QStringLiteral("备份文件");

// The name the save dialog proposes: "<version>_<operator>_手动备份_<stamp>.zip".
QString ProposedManualBackupName(const QString& operatorName, const QDateTime& time);

// GUI thread. Takes the time of the request before the save dialog opens
// (titled "备份文件"); the backup keeps it however long the dialog stays. A
// path RefusedBackupTarget refuses (with B_path as a backup folder) is
// refused with its text and the dialog asked again. On a confirmed path it
// starts the worker, which
// covers `overlayOwner` with "正在备份数据，请稍候......", runs the backup,
// removes the overlay and then shows the result in a "提示" box. Returns at
// once; a request while a manual backup still runs does nothing.
void StartManualBackup(QWidget* overlayOwner);

// True while a manual backup worker runs.
bool ManualBackupRunning();

}  // namespace backup
