#pragma once
// The part both backups share: the staging folder T_Zip, the consistent copy
// of the data file, the print styles, the ZIP archive and the xt_baklog row.
#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>

#include "backup/BackupJob.h"

namespace backup {

// The most entries a backup archive may hold. A backup holds one data file
// and the files of the program's Print folder: the two templates it ships
// with and one template per print style, each made by hand in the style
// editor (tens in a busy office). Ten thousand is far beyond what such a
// folder holds; an archive of more is no backup of this program (a folder
// tree or a disk of another program): a backup that would hold more is not
// written, and a restore refuses such an archive from its directory, before
// anything is staged, which also bounds how long a check and a restore can
// take.
inline constexpr int kMaxBackupEntries = 10000;

// AppBaseDir + "/T_Zip/": the staging folder of backups and restores (a
// backup to another disk stages beside its archive while the data folder's
// disk has not the room for the copy of the book).
QString StagingFolder();
// Held by whoever fills or empties the staging folder (a backup, a restore).
std::mutex& StagingFolderMutex();

// Held for a whole backup run, hand-off included: one backup at a time
// (the exit backup waits for a manual one still running).
std::mutex& BackupRunMutex();

// True when `path` lies in the staging folder (which is emptied after each use).
bool InsideStagingFolder(const QString& path);

// Under the staging mutex: empties the staging folder (whatever an interrupted
// run left there never enters an archive), stages a consistent keyed snapshot
// of the data file (SnapshotDatabase; its bytes go into the archive as they
// are copied), checks it once the write lock is released (every page, every
// index compared with its table: a book with a damaged page or an index that
// does not match its table is never archived) and,
// when asked, stages the print styles; writes the archive under a temporary
// name and puts it in place of any old file only when it is whole and on the
// disk; inserts the log row; and always empties the staging folder before it
// returns. Raises when the target is refused (RefusedBackupTarget), or the
// snapshot, its check or the archive fails (a full disk, or another failure
// of the storage the engine meets, said as the copy's: "无法复制数据文件：磁盘空间不足！"):
// then a file at archivePath is as
// it was, no row is written and nothing is pruned; a failed check names the
// damage. Otherwise returns InsertBackupLogRow's text: "" when the row was
// written, else that the archive is there but not logged (it then stays).
// `configuredFolder` (B_path) is a backup folder even inside the data folder.
QString WriteBackupArchive(const BackupJob& job, const QString& configuredFolder = QString());

// Called in place of the look at the data folder's room: true stages the
// copy beside the archive, as where that disk is short of room; tests use
// it. Returns the previous hook.
std::function<bool()> SetStagingBesideArchiveHook(std::function<bool()> hook);

// Called with the staged snapshot's path before it is checked; tests use it
// to damage the snapshot. Returns the previous hook.
using StagedSnapshotHook = std::function<void(const QString& stagedPath)>;
StagedSnapshotHook SetStagedSnapshotHook(StagedSnapshotHook hook);

}  // namespace backup
