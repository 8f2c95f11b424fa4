#include "backup/RestoreArchiveCheck.h"

#include <QStorageInfo>

#include "backup/BackupArchive.h"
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
  }
}

QString ExceptionMessage(const std::exception& e) {
  if (const auto* app = dynamic_cast<const plat::AppException*>(&e)) return app->Message();
  return QString::fromLocal8Bit(e.what());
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
        throw plat::FileError(QStringLiteral("无法复制备份文件：") + path);
      }
      result.entries.append({fileName, kKindTextDataFile, true, staged});
    } else if (ext == QStringLiteral(".zip")) {
      if (!plat::archive::ZipReader::IsValid(path)) {
        result.message = kNotAZipArchive;
      } else {
        const plat::archive::ZipReader reader(path);
        const qint64 needed = reader.UncompressedSize();
        const qint64 free = FreeBytes(staging);
        if (free >= 0 && needed > free) {
          throw plat::FileError(QStringLiteral("磁盘空间不足：解压需要 %1 字节，可用 %2 字节")
                                    .arg(needed)
                                    .arg(free));
        }
        reader.ExtractZipFile(staging);
        for (int i = 0; i < reader.FileCount(); ++i) {
          const QString name = reader.FileName(i);
          const QString entryExt = BackupExtension(name);
          const bool data = entryExt == QStringLiteral(".bak");
          if (!data && entryExt != QStringLiteral(".fr3")) continue;
          const QString staged = staging + name;
          // Entries the extraction refused (names that would leave the
          // staging folder, links) are not listed either.
          if (!plat::fs::FileExists(staged) || !InsideStagingFolder(staged)) continue;
          // The extraction checked every entry's CRC.
          result.entries.append({name, data ? kKindTextDataFile : kKindTextPrintStyle, data, staged, true});
        }
      }
    } else {
      result.message = kInvalidBackupFile;
    }
  } catch (const std::exception& e) {
    result.message = kCheckFailedPrefix + ExceptionMessage(e);
  }
  if (!result.message.isEmpty()) {
    result.entries.clear();
    EmptyStaging(staging);
  }
  return result;
}

}  // namespace backup
