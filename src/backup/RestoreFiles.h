#pragma once
// Putting staged backup files in place of the live ones: print styles into
// the Print folder under their file names, a data file in place of the data
// file of the running version. The data file is replaced only when the staged
// copy opens with the database password, holds the data file's tables and
// passes the integrity check; the pool is closed first, the current file is
// kept aside and put back on any failure, and the journal side files of the
// old file are removed, so the data file's name always holds a sound file.
#include <QString>
#include <QVector>
#include <chrono>
#include <functional>

#include "backup/RestoreArchiveCheck.h"

namespace backup {

inline const QString kRestoreFailedPrefix = QStringLiteral("恢复备份文件失败！详细信息：");
inline const QString kRestoreDone = QStringLiteral("恢复成功！系统将重启！");

// The moments of the data file's replacement, in order, at which a test may stop it.
enum class RestoreStep {
  PoolClosed,   // no handle is open on the data file
  CopyWritten,  // temp.mdb holds the staged file, checked and on the disk
  SetAside,     // bak is a second name (or a copy) of the data file
  SideFilesRemoved,
  Replaced,     // temp.mdb has taken the data file's name
  Finished,     // bak is removed
};

struct RestoreOptions {
  std::chrono::milliseconds waitForConnections{2000};
  std::function<void(RestoreStep)> onStep;
};

// The target of a print style: AppBaseDir + "/Print/" + the part of the entry
// name after its last "/", "\" or ":".
QString PrintStyleTarget(const QString& entryName);

// Restores `entries` (the ticked rows, in list order). Returns "" when every
// file is in place, else kRestoreFailedPrefix + the reason; files before the
// failing one stay restored, the data file is the old one unless its
// replacement completed. Several data files: the last one is the one that
// stays, as each replaces the one before. The connection definitions are
// registered again before the call returns, whatever the result.
QString RestoreFiles(const QVector<RestoreEntry>& entries, const RestoreOptions& options = {});

}  // namespace backup
