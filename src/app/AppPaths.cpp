#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

#include "data/ConnectionDefinitions.h"
#include "platform/fs/Files.h"

namespace app {
namespace {

struct SeedList {
  std::mutex mutex;
  QList<SeedEntry> extra;
};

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
    plat::fs::ForceDirectories(QFileInfo(target).absolutePath());
    plat::fs::CopyFileReplace(source, target);
  }
}

}  // namespace

QString ResolveAppBaseDir(const QString& envValue, const QString& programDir, const QString& dataHome) {
  if (!envValue.isEmpty()) return QDir::cleanPath(QDir(envValue).absolutePath());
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
    if (known.source == entry.source && known.target == entry.target) return;
  }
  list.extra.append(entry);
}

bool SeedIfEmpty(const QString& installDir, const QString& appBaseDir) {
  const QDir base(appBaseDir);
  if (base.exists() && !base.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    return false;
  }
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
    plat::fs::ForceDirectories(toFolder);
    plat::fs::CopyFileReplace(from.filePath(name), target);
  }
}

}  // namespace app
