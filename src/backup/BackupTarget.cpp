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

// The folders of the data folder the program itself fills or reads.
constexpr const char* kWorkingFolders[] = {"T_Zip",     "Print",   "Print_bak", "ErrorLog", "Template",
                                           "Navigator", "MyFile",  "MyWeb",     "Filetype", "Tmp",
                                           "T_Camera",  "T_Paste", "T_Video"};

bool AtOrBelow(const QString& path, const QString& folder) { return path == folder || Below(path, folder); }

// True when the archive's folder is one of the backup folders inside the data
// folder: the automatic backups' folder or the configured one (the data
// folder itself only for its top level, never its other folders).
bool InBackupFolder(const QString& path, const QString& base, const QString& configuredFolder) {
  const QString folder = QFileInfo(path).absolutePath();
  const QString automatic = base + QStringLiteral("/自动备份数据");
  if (folder == automatic || Below(folder, automatic)) return true;
  if (configuredFolder.trimmed().isEmpty() || !RefusedBackupFolder(configuredFolder).isEmpty()) return false;
  const QString configured = ResolvedFolder(configuredFolder);
  return folder == configured || (configured != base && Below(folder, configured));
}

}  // namespace

QString RefusedBackupTarget(const QString& archivePath, const QString& configuredFolder) {
  if (InsideStagingFolder(archivePath)) return kStagingTargetRefused;
  const QString path = Resolved(archivePath);
  const QFileInfo info(path);
  const QString base = ResolvedFolder(core::AppBaseDir.Get());
  if (info.absolutePath() == base && IsDataFolderFile(info.fileName())) return kOwnFileTargetRefused;
  if (path == ResolvedFolder(QCoreApplication::applicationFilePath())) return kOwnFileTargetRefused;
  // What is refused: a file of the program's that would be overwritten, or a
  // new file put among them.
  const QString refused = info.exists() ? kOwnFileTargetRefused : kOwnFolderTargetRefused;
  for (const char* sub : {"/Print", "/Print_bak", "/ErrorLog"}) {
    if (Below(path, base + QLatin1String(sub))) return refused;
  }
  // The data folder holds the program's working files (templates, pages,
  // pictures): only its backup folders take an archive.
  if (Below(path, base) && !InBackupFolder(path, base, configuredFolder)) return refused;
  const QString programFolder = ResolvedFolder(QCoreApplication::applicationDirPath());
  if (programFolder != base && Below(path, programFolder)) return refused;
  if (Below(path, ResolvedFolder(data::InstallDataDir()))) return refused;
  return QString();
}

QString RefusedBackupFolder(const QString& folder) {
  const QString resolved = ResolvedFolder(folder);
  const QString base = ResolvedFolder(core::AppBaseDir.Get());
  // Backups beside the book would go with it when the folder is lost.
  if (resolved == base) return kOwnFolderRefused;
  if (AtOrBelow(resolved, ResolvedFolder(StagingFolder()))) return kOwnFolderRefused;
  for (const char* sub : kWorkingFolders) {
    if (AtOrBelow(resolved.toLower(), (base + QLatin1Char('/') + QLatin1String(sub)).toLower())) {
      return kOwnFolderRefused;
    }
  }
  const QString programFolder = ResolvedFolder(QCoreApplication::applicationDirPath());
  if (programFolder != base && AtOrBelow(resolved, programFolder)) return kOwnFolderRefused;
  if (AtOrBelow(resolved, ResolvedFolder(data::InstallDataDir()))) return kOwnFolderRefused;
  return QString();
}

}  // namespace backup
