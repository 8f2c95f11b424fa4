#pragma once
// How a backup names its files: version, operator, kind and stamp joined by
// "_" ("26.1_出纳_手动备份_20240115093012"), the staged data file (+ "_data.bak")
// and the archive (+ ".zip").
#include <QDateTime>
#include <QString>

namespace backup {

inline const QString kKindExit = QStringLiteral("退出备份");
inline const QString kKindManual = QStringLiteral("手动备份");
inline const QString kKindBeforeErase = QStringLiteral("初始化前备份");

// The operator's name as a part of a file name: "/", "\" (the archive reader
// takes it for a folder separator), NUL and other control characters become
// "_". Everything else is kept, Chinese included.
QString FileNameComponent(const QString& text);

struct BackupNames {
  BackupNames(const QString& operatorName, const QString& kind, const QDateTime& time);

  QString version;  // "26.1"
  QString kind;
  QString stamp;  // "yyyymmddhhmmss"
  QString baseName;

  QString StagedDataFileName() const { return baseName + QStringLiteral("_data.bak"); }
  QString ArchiveFileName() const { return baseName + QStringLiteral(".zip"); }
};

// The backup time as the log row's bakdate: "yyyy-mm-dd hh:mm:ss".
QString BackupDateText(const QDateTime& time);

}  // namespace backup
