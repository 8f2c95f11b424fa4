#include "backup/RestoreArchiveCheck.h"

#include <QSet>
#include <QStorageInfo>
#include <cmath>
#include <optional>

#include "backup/BackupArchive.h"
#include "core/ErrorLog.h"
#include "platform/archive/ZipEntryCount.h"
#include "platform/archive/ZipEntryName.h"
#include "platform/archive/ZipReader.h"
#include "platform/base/AppException.h"
#include "platform/fs/Files.h"

namespace backup {
namespace {

FreeSpaceProbe& Probe() {
  static FreeSpaceProbe probe;
  return probe;
}

qint64 FreeBytes(const QString& folder) {
  if (Probe()) return Probe()(folder);
  return QStorageInfo(folder).bytesAvailable();
}

void EmptyStaging(const QString& staging) {
  try {
    if (plat::fs::DirectoryExists(staging)) plat::fs::EmptyFolder(staging);
  } catch (...) {
    // Best effort: the staging folder is emptied again before every check and
    // restore, so a leftover costs disk space only.
  }
}

QString ExceptionMessage(const std::exception& e) {
  if (const auto* app = dynamic_cast<const plat::AppException*>(&e)) return app->Message();
  return QString::fromLocal8Bit(e.what());
}

using RefuseCall = std::function<void(const QString& text, const QString& detail)>;

bool IsDataFileName(const QString& name) { return BackupExtension(name) == QStringLiteral(".bak"); }
bool IsListedName(const QString& name) {
  return IsDataFileName(name) || BackupExtension(name) == QStringLiteral(".fr3");
}

QString TooManyEntriesText(const QString& shown, qint64 count, bool atLeast = false) {
  const QString held = atLeast ? QStringLiteral("含有超过 %1 个文件").arg(count - 1)
                               : QStringLiteral("含有 %1 个文件").arg(count);
  return QStringLiteral("备份文件") + shown + held +
         QStringLiteral("，本软件的备份文件最多含有 %1 个文件，它不是本软件的备份文件！")
             .arg(kMaxBackupEntries);
}

// What the directory alone shows, before anything is staged; false after a refusal.
bool CheckDirectory(const plat::archive::ZipReader& reader, const QString& shown, const RefuseCall& refuse) {
  const QString prefix = QStringLiteral("备份文件") + shown;
  if (reader.FileCount() > kMaxBackupEntries) {
    refuse(TooManyEntriesText(shown, reader.FileCount()), QString());
    return false;
  }
  if (reader.UncompressedSize() < 0) {
    refuse(prefix + QStringLiteral("中声明的文件大小超出范围，备份文件已被篡改或损坏！"),
           QStringLiteral("the declared sizes of the entries do not add up in 63 bits"));
    return false;
  }
  QStringList dataNames;
  QSet<QString> styles;
  QString archiveInside;
  bool listable = false;
  for (int i = 0; i < reader.FileCount(); ++i) {
    const QString name = reader.FileName(i);
    if (BackupExtension(name) == QStringLiteral(".zip") && archiveInside.isEmpty()) archiveInside = name;
    if (!IsListedName(name)) continue;
    listable = true;
    // Names the extraction refuses (leaving the staging folder, links) stage nothing.
    const QString staged = plat::archive::SafeEntryPath(name);
    if (staged.isEmpty() || reader.IsLink(i)) continue;
    if (IsDataFileName(name)) {
      dataNames << name;
      continue;
    }
    // A style named twice extracts the later entry over the earlier one: the
    // list would show one style and the restore would write the other.
    if (styles.contains(staged)) {
      refuse(prefix + QStringLiteral("中的打印样式【") + name +
                 QStringLiteral("】出现了不止一次，备份文件已被篡改或损坏！"),
             QString());
      return false;
    }
    styles.insert(staged);
  }
  // A backup of this program holds one data file. Two (one name twice, the
  // same name in another case, or two names) leave open which is the book,
  // and a restore of both would replace it twice.
  if (dataNames.size() > 1) {
    const bool sameName =
        dataNames.size() == 2 && dataNames[0].compare(dataNames[1], Qt::CaseInsensitive) == 0;
    refuse(prefix + (sameName ? QStringLiteral("中的数据文件【") + dataNames[0] +
                                    QStringLiteral("】出现了不止一次，备份文件已被篡改或损坏！")
                              : QStringLiteral("中含有 %1 个数据文件（【").arg(dataNames.size()) +
                                    dataNames.mid(0, 3).join(QStringLiteral("】、【")) +
                                    (dataNames.size() > 3 ? QStringLiteral("】等") : QStringLiteral("】")) +
                                    QStringLiteral(
                                        "），本软件的备份只含有一个数据文件，它不是本软件的备份文件！")),
           QString());
    return false;
  }
  if (!listable) {
    QString text =
        prefix +
        QStringLiteral("中没有本软件的数据文件（*.bak）或打印样式（*.fr3），它不是本软件的备份文件！");
    if (!archiveInside.isEmpty()) {
      text += QStringLiteral("其中的【") + archiveInside +
              QStringLiteral("】是另一个压缩文件，请先将它解压出来，再选择其中的备份文件！");
    }
    refuse(text, QString());
    return false;
  }
  return true;
}

// A size in MB with one decimal, rounded up for what is needed and down for
// what is free, so that the two never read as if the space were enough.
QString MegaBytes(qint64 bytes, bool up) {
  constexpr double kTenth = 1024.0 * 1024.0 / 10;
  const double tenths = up ? std::ceil(double(bytes) / kTenth) : std::floor(double(bytes) / kTenth);
  return QString::number(tenths / 10, 'f', 1);
}

// Extracts a ZIP archive into the staging folder and lists its data files and
// print styles; a refusal goes through `refuse`.
void ListArchive(const QString& path, const QString& staging, const QString& shown,
                 ArchiveCheckResult& result, const RefuseCall& refuse) {
  // The count comes from the archive's end records before its directory is
  // parsed: opening an archive reads every entry of it first.
  std::optional<plat::archive::ZipReader> opened;
  try {
    const plat::archive::ZipEntryCount count = plat::archive::CountZipEntries(path, kMaxBackupEntries);
    if (count.count > kMaxBackupEntries) {
      refuse(TooManyEntriesText(shown, count.count, count.atLeast), QString());
      return;
    }
    if (count.count >= 0) opened = plat::archive::ZipReader::OpenIfValid(path);
  } catch (const std::exception& e) {
    refuse(QStringLiteral("无法打开备份文件") + shown + QStringLiteral("！"), ExceptionMessage(e));
    return;
  }
  if (!opened) {
    result.message = kNotAZipArchive;
    return;
  }
  const plat::archive::ZipReader& reader = *opened;
  if (!CheckDirectory(reader, shown, refuse)) return;
  const qint64 needed = reader.UncompressedSize();
  const qint64 free = FreeBytes(staging);
  if (free >= 0 && needed > free) {
    refuse(QStringLiteral("磁盘空间不足：解压需要 %1 MB，可用 %2 MB！")
               .arg(MegaBytes(needed, true), MegaBytes(free, false)),
           QString());
    return;
  }
  try {
    reader.ExtractZipFile(staging);
  } catch (const plat::archive::ExtractError& e) {
    using Reason = plat::archive::ExtractError::Reason;
    const QString entry = QStringLiteral("【") + e.Entry() + QStringLiteral("】");
    if (e.Why() == Reason::Oversize) {
      refuse(QStringLiteral("备份文件") + shown + QStringLiteral("中的") + entry +
                 QStringLiteral("解压后超出其声明的大小，备份文件已被篡改或损坏！"),
             e.Message());
    } else if (e.Why() == Reason::Damaged) {
      refuse(QStringLiteral("备份文件") + shown + QStringLiteral("已损坏，其中的") + entry +
                 QStringLiteral("无法读取！"),
             e.Message());
    } else {
      refuse(QStringLiteral("无法解压备份文件") + shown + QStringLiteral("中的") + entry +
                 QStringLiteral("，请检查磁盘空间和临时文件夹的权限！"),
             e.Message());
    }
    return;
  }
  int refused = 0;
  for (int i = 0; i < reader.FileCount(); ++i) {
    const QString name = reader.FileName(i);
    if (!IsListedName(name)) continue;
    const bool data = IsDataFileName(name);
    const QString staged = staging + name;
    // Entries the extraction refused (names that would leave the staging
    // folder, links) are not listed either.
    if (!plat::fs::FileExists(staged) || !InsideStagingFolder(staged)) {
      ++refused;
      continue;
    }
    result.entries.append({name, data ? kKindTextDataFile : kKindTextPrintStyle, data, staged});
  }
  if (result.entries.isEmpty() && refused > 0) {
    refuse(QStringLiteral("备份文件") + shown +
               QStringLiteral("中的数据文件和打印样式的名称都指向临时文件夹以外的位置（如含有“.."
                              "”、绝对路径或链接），已全部拒绝！"),
           QString());
  }
}

}  // namespace

QString BackupExtension(const QString& name) {
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  const QString tail = name.mid(dot);
  if (tail.contains(QLatin1Char('\\')) || tail.contains(QLatin1Char(':'))) return QString();
  return tail.toLower();
}

void SetFreeSpaceProbe(FreeSpaceProbe probe) { Probe() = std::move(probe); }

ArchiveCheckResult CheckBackupFile(const QString& path) {
  std::lock_guard<std::mutex> lock(StagingFolderMutex());
  ArchiveCheckResult result;
  const QString staging = StagingFolder();
  const QString shown = QStringLiteral("【") + plat::fs::ExtractFileName(path) + QStringLiteral("】");
  // The operator's text, and the library's for the error log.
  const auto refuse = [&](const QString& text, const QString& detail) {
    result.message = kCheckFailedPrefix + text;
    if (!detail.isEmpty())
      core::WriteErrorLog(kRestoreErrorCode, detail + QStringLiteral(" (") + path + QLatin1Char(')'), -1, -1);
  };
  try {
    if (plat::fs::DirectoryExists(staging)) {
      plat::fs::EmptyFolder(staging);
    } else {
      plat::fs::ForceDirectories(staging);
    }
    const QString ext = BackupExtension(path);
    if (ext == QStringLiteral(".bak")) {
      const QString fileName = plat::fs::ExtractFileName(path);
      const QString staged = staging + fileName;
      if (!plat::fs::CopyFileReplace(path, staged)) {
        refuse(QStringLiteral("无法读取备份文件") + shown + QStringLiteral("，或临时文件夹无法写入！"),
               QString());
      } else {
        result.entries.append({fileName, kKindTextDataFile, true, staged});
      }
    } else if (ext == QStringLiteral(".zip")) {
      ListArchive(path, staging, shown, result, refuse);
    } else {
      result.message = kInvalidBackupFile;
    }
  } catch (const std::exception& e) {
    refuse(QStringLiteral("无法读取备份文件") + shown + QStringLiteral("！"), ExceptionMessage(e));
  }
  if (!result.message.isEmpty()) {
    result.entries.clear();
    EmptyStaging(staging);
  }
  return result;
}

}  // namespace backup
