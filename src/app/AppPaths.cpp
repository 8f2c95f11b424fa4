/*
 * Works out which folder holds the data and gives a new one its first contents. SeedIfEmpty asks
 * NeedsSeeding first, then copies what SeedEntries returns: three fixed files followed by the
 * entries registered through AddSeedEntry. Those sit in one process-wide list behind a mutex. An
 * entry has to be registered before SeedIfEmpty runs, since a folder that received files no longer
 * counts as empty.
 */
#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

#include "app/DataFolderRoom.h"
#include "data/ConnectionDefinitions.h"
#include "platform/fs/Files.h"

namespace app {
namespace {

// The folder of the daily error logs in a data folder (core::ErrorLogFolder).
const QString kErrorLogFolderName = QStringLiteral("ErrorLog");

struct SeedList {
  std::mutex mutex;
  QList<SeedEntry> extra;
};

// The list is built on the first call, so code that registers entries during static initialization
// finds it ready whatever the order of the source files.
SeedList& Extra() {
  static SeedList list;
  return list;
}

bool IsWritableFolder(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() && info.isWritable();
}

void CopyEntry(const QString& source, const QString& target) {
  const QFileInfo info(source);
  if (info.isDir()) {
    plat::fs::CopyFolderTree(source, target);
  } else if (info.isFile()) {
    // A target such as a/b.txt needs its folder a in place before the copy.
    plat::fs::ForceDirectories(QFileInfo(target).absolutePath());
    plat::fs::CopyFileReplace(source, target);
  }
}

}  // namespace

QString ResolveAppBaseDir(const QString& envValue, const QString& programDir, const QString& dataHome) {
  if (!envValue.isEmpty()) return QDir::cleanPath(QDir(envValue).absolutePath());
  // A config.ini alone is not enough: when this account cannot write the program folder, the data
  // home is used.
  if (IsWritableFolder(programDir) && plat::fs::FileExists(programDir + QStringLiteral("/config.ini"))) {
    return QDir::cleanPath(programDir);
  }
  return QDir::cleanPath(dataHome + QStringLiteral("/zoravin-cashier"));
}

QString ResolveAppBaseDir() {
  return ResolveAppBaseDir(qEnvironmentVariable("ZORAVIN_APPBASEDIR"), QCoreApplication::applicationDirPath(),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QList<SeedEntry> SeedEntries() {
  QList<SeedEntry> entries;
  for (const QString& name : {data::DataFileName(), data::GridCfgFileName(), data::UpdateCfgFileName()}) {
    entries.append({name, name});
  }
  SeedList& list = Extra();
  // The lock covers copying the registered entries; callers then loop over their own list without
  // holding it.
  std::lock_guard<std::mutex> lock(list.mutex);
  entries.append(list.extra);
  return entries;
}

void AddSeedEntry(const QString& source, const QString& target) {
  SeedList& list = Extra();
  std::lock_guard<std::mutex> lock(list.mutex);
  const SeedEntry entry{source, target.isEmpty() ? source : target};
  // A registration that runs twice adds its entries once.
  for (const SeedEntry& known : list.extra) {
    // One source under two targets stays two entries, as both paths must match to count as known.
    if (known.source == entry.source && known.target == entry.target) return;
  }
  list.extra.append(entry);
}

QStringList SeedSources() {
  QStringList sources;
  for (const SeedEntry& entry : SeedEntries()) sources.append(entry.source);
  return sources;
}

bool NeedsSeeding(const QString& appBaseDir) {
  const QDir base(appBaseDir);
  if (!base.exists()) return true;
  // What a start leaves before the folder is filled (one refused, or one
  // that found no factory files): the room reserve and the error log. A
  // folder holding nothing else holds no data of the account's.
  const QFileInfo reserve(RoomReservePath(appBaseDir));
  // Hidden and System bring dot files and dangling links into the listing; any of them but the
  // reserve itself keeps the folder from being filled.
  for (const QFileInfo& entry :
       base.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    if (entry.fileName() == reserve.fileName() && entry.isFile() && !entry.isSymLink()) continue;
    if (entry.fileName() == kErrorLogFolderName && entry.isDir() && !entry.isSymLink()) continue;
    return false;
  }
  return true;
}

QString InstallationFolderRefusal(const QString& appBaseDir, const QString& installDir) {
  const auto real = [](const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The closing slash makes the prefix test compare whole folder names: /opt/app2/ does not
    // start with /opt/app/, while /opt/app/data/ does. A path that does not exist has no canonical
    // form, so its cleaned absolute path stands in.
    return (canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical) + QLatin1Char('/');
  };
  const QString data = real(appBaseDir);
  const QString install = real(installDir);
  if (!data.startsWith(install) && !install.startsWith(data)) return QString();
  return QStringLiteral(
             "数据文件夹【%1】与本软件安装目录中的出厂文件夹【%2】是同一个文件夹（或一个在另一个之中），"
             "重新安装或在线升级本软件时其中的数据文件会被出厂文件替换，本软件不能使用这个数据文件夹！\n"
             "请把本软件重新安装到其他目录（例如安装命令的默认目录 /opt/zoravin-cashier），"
             "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR）并把该文件夹中已有的数据复制过去，"
             "再启动本软件！")
      .arg(QDir::toNativeSeparators(appBaseDir), QDir::toNativeSeparators(installDir));
}

bool SeedIfEmpty(const QString& installDir, const QString& appBaseDir) {
  if (!NeedsSeeding(appBaseDir)) return false;
  // False therefore also means that the folder could not be created.
  if (!plat::fs::ForceDirectories(appBaseDir)) return false;
  for (const SeedEntry& entry : SeedEntries()) {
    CopyEntry(installDir + QLatin1Char('/') + entry.source, appBaseDir + QLatin1Char('/') + entry.target);
  }
  return true;
}

void RestoreMissingFiles(const QString& fromFolder, const QString& toFolder) {
  const QDir from(fromFolder);
  for (const QString& name : from.entryList(QDir::Files)) {
    const QString target = toFolder + QLatin1Char('/') + name;
    if (QFileInfo::exists(target)) continue;
    // Made only once a file is found lacking, so an empty source creates no folder.
    plat::fs::ForceDirectories(toFolder);
    plat::fs::CopyFileReplace(from.filePath(name), target);
  }
}

}  // namespace app
