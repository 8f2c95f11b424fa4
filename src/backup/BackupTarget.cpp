#include "backup/BackupTarget.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "backup/BackupArchive.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "platform/base/OperatorWords.h"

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
  const QString folder = QFileInfo(archivePath).absolutePath();
  if (const std::optional<plat::fs::OpenFolder> open = plat::fs::FolderOpenToOthers(folder)) {
    return OpenBackupFolderText(folder, *open);
  }
  uid_t holder = 0;
  if (plat::fs::HolderOfName(archivePath, &holder) == plat::fs::NameHolder::AnotherAccount &&
      holder != ::geteuid()) {
    return plat::fs::NameOfAnotherAccountText(archivePath, holder);
  }
  return QString();
}

QString OpenBackupFolderText(const QString& folder, const plat::fs::OpenFolder& open) {
  const QString shown = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
  const QString where = QDir::toNativeSeparators(open.folder);
  QString text = QStringLiteral("备份文件夹【%1】").arg(plat::OperatorWords(shown));
  if (QFileInfo(folder).canonicalFilePath() != open.folder) {
    text += QStringLiteral("所在的文件夹【%1】").arg(plat::OperatorWords(where));
  }
  text += open.ownedByOther ? QStringLiteral("属于其他账户（%1）").arg(plat::fs::AccountName(open.owner))
                            : QStringLiteral("其他账户也可以写入");
  text += QStringLiteral(
      "，其中的备份文件可能被其他账户替换或删除，本软件不在这里备份！请选择只有本账户可以写入的文件夹");
  if (!open.ownedByOther && open.owner == ::geteuid()) {
    text += QStringLiteral("，或执行【chmod go-w \"%1\"】后再备份").arg(plat::OperatorWords(where));
  }
  return text + QStringLiteral("！");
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
