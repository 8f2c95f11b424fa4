#pragma once
// Checking a chosen backup file and staging its content for a restore: a ZIP
// archive written by the backups is extracted into the staging folder, a bare
// data file (".bak") is copied there; the data files (".bak") and print styles
// (".fr3") found are listed. Reads local files only; touches no database.
#include <QString>
#include <QVector>
#include <functional>

namespace backup {

inline const QString kKindTextDataFile = QStringLiteral("数据文件");
inline const QString kKindTextPrintStyle = QStringLiteral("打印样式");
inline const QString kInvalidBackupFile = QStringLiteral("无效的备份文件！");
inline const QString kNotAZipArchive = QStringLiteral("备份文件不是有效的zip压缩文件！");
inline const QString kCheckFailedPrefix = QStringLiteral("验证备份文件失败！详细信息：");
// The error-log code of a refused backup file or restore: the line keeps the
// library's or engine's own text, which the operator's message leaves out.
inline const QString kRestoreErrorCode = QStringLiteral("S_10010");

// One listed file of a backup.
struct RestoreEntry {
  QString name;      // entry name as stored ("Print/A.fr3"), or the bare file's name
  QString kindText;  // kKindTextDataFile or kKindTextPrintStyle
  bool dataFile = true;
  QString stagedPath;  // staging folder + name
  bool operator==(const RestoreEntry&) const = default;
};

struct ArchiveCheckResult {
  QString message;  // empty: accepted (entries may still be empty)
  QVector<RestoreEntry> entries;
};

// The extension of a name in lower case, dot included: the text from the last
// "." when no "\" or ":" follows it; "" when there is none. "/" is no separator
// here, so "Print/A.FR3" gives ".fr3".
QString BackupExtension(const QString& name);

// Free bytes where the staging folder lies; replaceable for tests.
using FreeSpaceProbe = std::function<qint64(const QString& folder)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);  // empty: the file system's figure

// Empties (or creates) the staging folder, then stages and lists `path`.
// Every failure comes back as the message to show, in the system's words and
// naming the backup file (the library's text goes to the error log); the
// staging folder is then emptied again, so nothing half-extracted stays
// behind. An archive whose data files and print styles are all refused (names
// that would leave the staging folder, links) says so. Holds the staging
// folder's mutex for the whole run.
ArchiveCheckResult CheckBackupFile(const QString& path);

}  // namespace backup
