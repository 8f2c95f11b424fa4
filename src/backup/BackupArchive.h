#pragma once
// The part both backups share: the staging folder T_Zip, the consistent copy
// of the data file, the print styles, the ZIP archive and the xt_baklog row.
#include <QDateTime>
#include <QString>
#include <mutex>

namespace backup {

struct BackupJob {
  QString kind;          // kKindExit or kKindManual
  QDateTime time;        // stamps the names and the row
  QString archivePath;   // where the archive is written
  QString operatorName;  // as stored; only the file names use a safe form
  int withPrintStyles = 0;  // 1 = the files of Print go into the archive under "Print/"
};

// AppBaseDir + "/T_Zip/": the one staging folder of backups and restores.
QString StagingFolder();
// Held by whoever fills or empties the staging folder (a backup, a restore).
std::mutex& StagingFolderMutex();

// Held for a whole backup run, hand-off included: one backup at a time
// (the exit backup waits for a manual one still running).
std::mutex& BackupRunMutex();

// True when `path` lies in the staging folder (which is emptied after each use).
bool InsideStagingFolder(const QString& path);

// Under the staging mutex: stages a consistent keyed snapshot of the data file
// (never a byte copy) and, when asked, the print styles; writes the archive;
// inserts the log row; and always empties the staging folder before it
// returns. Raises when the snapshot or the archive fails: then no archive is
// left at archivePath and no row is written. Otherwise returns the insert's
// text: "" when the row was written, its failure text when not (the archive
// then stays).
QString WriteBackupArchive(const BackupJob& job);

}  // namespace backup
