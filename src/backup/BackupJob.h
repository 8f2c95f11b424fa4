#pragma once
// What one backup run is asked to write: its kind, time, archive and
// operator, and the error-log code every backup step writes under.
#include <QDateTime>
#include <QString>

namespace backup {

// The error-log code of the backups, the exit backup's record of its failed
// copies included.
inline const QString kBackupErrorCode = QStringLiteral("S_10000");

struct BackupJob {
  QString kind;             // kKindExit or kKindManual
  QDateTime time;           // stamps the names and the row
  QString archivePath;      // where the archive is written
  QString operatorName;     // as stored; only the file names use a safe form
  int withPrintStyles = 0;  // 1 = the files of Print go into the archive under "Print/"
};

}  // namespace backup
