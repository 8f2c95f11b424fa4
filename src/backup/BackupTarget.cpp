#include "backup/BackupTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "backup/BackupArchive.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"

namespace backup {
namespace {

// The path with every link resolved that exists along it.
QString Resolved(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') +
                         info.fileName());
}

QString ResolvedFolder(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return QDir::cleanPath(canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical);
}

bool Below(const QString& path, const QString& folder) {
  return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

bool IsDataFolderFile(const QString& name) {
  const QString lower = name.toLower();
  for (const char* suffix : {".mdb", ".mdb-wal", ".mdb-shm", ".mdb-journal"}) {
    if (lower.endsWith(QLatin1String(suffix))) return true;
  }
  return lower == QStringLiteral("config.ini") || lower == QStringLiteral("install.ini") ||
         lower == QStringLiteral("bak");
}

}  // namespace

QString RefusedBackupTarget(const QString& archivePath) {
  if (InsideStagingFolder(archivePath)) return kStagingTargetRefused;
  const QString path = Resolved(archivePath);
  const QFileInfo info(path);
  const QString base = ResolvedFolder(core::AppBaseDir.Get());
  if (info.absolutePath() == base && IsDataFolderFile(info.fileName())) return kOwnFileTargetRefused;
  for (const char* sub : {"/Print", "/Print_bak", "/ErrorLog"}) {
    if (Below(path, base + QLatin1String(sub))) return kOwnFileTargetRefused;
  }
  if (path == ResolvedFolder(QCoreApplication::applicationFilePath())) return kOwnFileTargetRefused;
  const QString programFolder = ResolvedFolder(QCoreApplication::applicationDirPath());
  // A portable copy keeps its data in the program's folder; there only the
  // data folder's own files above are refused.
  if (programFolder != base && Below(path, programFolder)) return kOwnFileTargetRefused;
  if (Below(path, ResolvedFolder(data::InstallDataDir()))) return kOwnFileTargetRefused;
  return QString();
}

}  // namespace backup
