/*
 * Finds the backup archives a damaged data file can be replaced from, and carries out that
 * replacement. StartArchiveFolders gives the folders, ListStartArchives turns them into a list
 * sorted by time, and the path picked from it goes to RestoreOverDamagedBook. There the archive is
 * checked first, and only its data file entries go on to RestoreEntries, which does the replacing.
 * Each refusal is both logged and returned as text in the outcome.
 */
#include "backup/DamagedBookRestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "backup/BackupNames.h"
#include "book/CompactionFiles.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "datamodule/TClt_DM1.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"

namespace backup {
namespace {

void Log(const QString& text) { core::WriteErrorLog(kDamagedBookLogCode, text, -1, -1); }

// Gives one spelling per folder, so links and trailing slashes do not make two of it. Qt returns
// an empty canonical path for a folder that does not exist; the cleaned path then stands in.
QString Canonical(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

// "26.1_出纳_手动备份_20240115093012.zip": the kind and the stamp of a name the backups gave.
void ReadName(const QString& fileName, StartArchive& archive) {
  // Anchored at the end only, so underscores in the operator's name do no harm: the kind is the
  // part directly before the 14 digits. The example above gives "手动备份" and 2024-01-15 09:30:12.
  static const QRegularExpression named(QStringLiteral("_([^_]+)_(\\d{14})(?:_data)?\\.(?:zip|bak)$"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = named.match(fileName);
  if (m.hasMatch()) {
    const QDateTime stamp = QDateTime::fromString(m.captured(2), QStringLiteral("yyyyMMddHHmmss"));
    // Fourteen digits need not be a date: with month 13 the stamp is invalid and the caller's file
    // time stays. An unknown kind likewise leaves the caller's word.
    if (stamp.isValid()) archive.time = stamp;
    for (const QString& kind : {kKindExit, kKindManual, kKindBeforeErase}) {
      if (m.captured(1) == kind) archive.kind = kind;
    }
  }
}

}  // namespace

QStringList StartArchiveFolders() {
  QStringList folders{core::AppBaseDir.Get() + QStringLiteral("/自动备份数据/")};
  // Without a data module there are no settings to ask, and the automatic folder is the whole
  // list.
  if (data::Clt_DM1 != nullptr) {
    const QString configured = data::Clt_DM1->Backup().BakFolder;
    if (!configured.isEmpty() && plat::fs::DirectoryExists(configured)) folders << configured;
  }
  return folders;
}

QVector<StartArchive> ListStartArchives(const QStringList& folders) {
  QVector<StartArchive> archives;
  QStringList seen;
  for (const QString& folder : folders) {
    const QString canonical = Canonical(folder);
    if (seen.contains(canonical)) continue;
    seen << canonical;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Readable)) {
      const QString suffix = file.suffix().toLower();
      if (suffix != QLatin1String("zip") && suffix != QLatin1String("bak")) continue;
      StartArchive archive;
      archive.path = file.absoluteFilePath();
      // These defaults must be set before ReadName, which overwrites only what the name really
      // tells.
      archive.time = file.lastModified();
      archive.kind = QStringLiteral("备份");
      archive.size = file.size();
      ReadName(file.fileName(), archive);
      archives << archive;
    }
  }
  // Stable, so archives with equal times keep the order of the folders they were found in.
  std::stable_sort(archives.begin(), archives.end(),
                   [](const StartArchive& a, const StartArchive& b) { return a.time > b.time; });
  return archives;
}

QString KeptDamagedPath(const QDateTime& time) {
  return data::KeptBookPath(data::KeepReplaced::Damaged, time);
}

DamagedBookRestoreOutcome RestoreOverDamagedBook(const QString& archivePath, const QDateTime& now,
                                                 const RestoreOptions& options) {
  DamagedBookRestoreOutcome outcome;
  Log(QStringLiteral("restore at start from ") + archivePath);
  const ArchiveCheckResult checked = CheckBackupFile(archivePath);
  QVector<RestoreEntry> dataFiles;
  for (const RestoreEntry& entry : checked.entries) {
    if (entry.dataFile) dataFiles << entry;
  }
  // Nothing on disk has been replaced yet at this point. An archive that passes the check but
  // holds only print styles is refused here too.
  if (!checked.message.isEmpty() || dataFiles.isEmpty()) {
    outcome.failure = checked.message.isEmpty()
                          ? kRestoreFailedPrefix + QStringLiteral("备份文件【") +
                                plat::fs::ExtractFileName(archivePath) + QStringLiteral("】中没有数据文件！")
                          : checked.message;
    Log(QStringLiteral("the backup was refused: ") + outcome.failure);
    return outcome;
  }
  // The damaged file (and its log) is kept under its dated name by the
  // replacement itself, once the restored file has the data file's name.
  RestoreOptions keeping = options;
  // Set on a copy, whatever the caller's options said: the damaged file must be kept, under the
  // time given as now.
  keeping.keepReplaced = data::KeepReplaced::Damaged;
  keeping.keptAt = now;
  const RestoreOutcome restored = RestoreEntries(dataFiles, keeping);
  if (!restored.dataReplaced) {
    outcome.failure = restored.failure.isEmpty() ? kRestoreFailedPrefix : restored.failure;
    Log(QStringLiteral("the restore was refused: ") + outcome.failure);
    return outcome;
  }
  // The new data file is already in place here, so a failure text alone does not mean that the old
  // one still stands.
  if (restored.keptAs.isEmpty()) {
    Log(QStringLiteral("the damaged data file could not be kept"));
    outcome.failure = QStringLiteral("数据文件已恢复，但无法保留损坏的数据文件，请退出软件后重新启动！");
    return outcome;
  } else {
    Log(QStringLiteral("the damaged data file is kept as ") + restored.keptAs);
  }
  outcome.keptAs = restored.keptAs;
  outcome.removedOlder = restored.removedOlder;
  // A failure reported after the replacement is passed on together with keptAs.
  if (!restored.failure.isEmpty()) outcome.failure = restored.failure;
  Log(QStringLiteral("the data file of ") + archivePath + QStringLiteral(" is in place"));
  return outcome;
}

}  // namespace backup
