#pragma once
// The way out of a data file refused at start, before anyone has logged in:
// the program's own backups (自动备份数据 and the configured backup folder,
// nothing else) are listed, and the one chosen is restored through the
// restore's own check and replacement, the damaged file kept beside the new
// one under a dated name. Every step goes to the error log. No widgets.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include "backup/RestoreFiles.h"

namespace backup {

// The error-log code of the way out's steps.
inline const QString kDamagedBookLogCode = QStringLiteral("Main_10004");

struct StartArchive {
  QString path;
  QDateTime time;  // the stamp in its name, else the file's modification time
  QString kind;    // "退出备份", "手动备份", "初始化前备份"; "备份" when the name says none
  qint64 size = 0;
  bool operator==(const StartArchive&) const = default;
};

// AppBaseDir + "/自动备份数据/" and the configured backup folder (B_path) when
// it is another existing folder.
QStringList StartArchiveFolders();

// The backup files (*.zip, *.bak) directly in `folders`, newest first; a
// folder named twice is read once.
QVector<StartArchive> ListStartArchives(const QStringList& folders);

// The name the damaged data file is kept under: the data file's name +
// ".损坏_" + yyyymmddhhmmss.
QString KeptDamagedPath(const QDateTime& time);

struct DamagedBookRestoreOutcome {
  QString failure;       // "" when the backup's data file is in place
  QString keptAs;        // where the damaged file is kept (after a success)
  int removedOlder = 0;  // older kept books removed to make room (data::KeptBookText)
};

// Checks and stages `archivePath` (CheckBackupFile), then puts its one data
// file in place (RestoreEntries); the print styles stay as they are. The
// damaged file (and its log) is first given the name KeptDamagedPath(now);
// after a refusal that name is taken back and the data file is as it was.
DamagedBookRestoreOutcome RestoreOverDamagedBook(const QString& archivePath, const QDateTime& now,
                                                 const RestoreOptions& options = {});

}  // namespace backup
