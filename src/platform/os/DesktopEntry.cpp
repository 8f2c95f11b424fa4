/*
 * Builds the text of freedesktop entry files, writes them and decides when an existing one needs
 * replacing. The menu functions handle a pair of files for each version key, the shortcut
 * functions a single file, and both write through WriteEntryFile. Icon and program path are
 * escaped by the same functions for writing and for the comparison in StartsTheSame; if the two
 * sides differed, entries would be rewritten on every call.
 */
#include "platform/os/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/base/AppException.h"

namespace plat::os {
namespace {

// Mode 0755: everyone may read and execute, only the owner may write.
constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther;

// Escapes of a value of type string.
QString EscapeValue(const QString& text) {
  QString out;
  // Going character by character keeps added backslashes from being escaped again. A raw line
  // break in a title would end the value and start a new line of the entry.
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// QSaveFile writes a temporary file that commit() renames over the target, so a failed write
// leaves the old entry whole. Permissions come last, on the final file; if setting them fails, the
// result is false although the new text is in place.
bool WriteEntryFile(const QString& path, const QString& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) return false;
  return QFile::setPermissions(path, kExecutable);
}

// The entry at `path` starts this program with this icon: its Exec and Icon
// lines are the ones this entry writes.
bool StartsTheSame(const QString& path, const LaunchEntry& e) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> lines = file.readAll().split('\n');
  // Whole lines are compared, so a path that merely begins alike does not match, and a changed
  // title alone goes unnoticed. A file that cannot be opened counts as different.
  return lines.contains(QStringLiteral("Exec=%1").arg(DesktopExecValue(e.programPath)).toUtf8()) &&
         lines.contains(QStringLiteral("Icon=%1").arg(EscapeValue(e.iconPath)).toUtf8());
}

// arg() with several arguments fills all places in one pass, so a "%3" inside a title stays as it
// is; chained calls would replace it.
QString ShortcutText(const LaunchEntry& e) {
  return QStringLiteral(
             "[Desktop Entry]\nType=Application\nVersion=1.0\nName=%1\nIcon=%2\nExec=%3\n"
             "Terminal=false\n")
      .arg(EscapeValue(e.title), EscapeValue(e.iconPath), DesktopExecValue(e.programPath));
}

// The desktop shortcut "<exeName>.desktop" in `desktopFolder` (empty: the
// account's desktop); "" when the account has no desktop folder.
QString ShortcutPath(const QString& exeName, const QString& desktopFolder) {
  const QString folder = desktopFolder.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                             : desktopFolder;
  return folder.isEmpty() ? QString() : QDir(folder).filePath(exeName + QStringLiteral(".desktop"));
}

QString ServiceMenuText(const LaunchEntry& e) {
  return QStringLiteral(
             "[Desktop Entry]\nType=Service\nMimeType=inode/directory;\n"
             "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\nActions=open;\n\n"
             "[Desktop Action open]\nName=%1\nIcon=%2\nExec=%3\n")
      .arg(EscapeValue(e.title), EscapeValue(e.iconPath), DesktopExecValue(e.programPath));
}

QString FileManagerActionText(const LaunchEntry& e) {
  return QStringLiteral(
             "[Desktop Entry]\nType=Action\nName=%1\nIcon=%2\nProfiles=main;\n"
             "TargetLocation=true\nTargetContext=false\n\n"
             "[X-Action-Profile main]\nMimeTypes=inode/directory;\nExec=%3\n")
      .arg(EscapeValue(e.title), EscapeValue(e.iconPath), DesktopExecValue(e.programPath));
}

}  // namespace

QString ExplorerMenuKeyName(const QString& versionText) {
  return QStringLiteral("divovuv_clt_d_") + versionText;
}

QStringList ExplorerMenuFiles(const QString& keyName, const QString& dataHome) {
  const QString home =
      dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataHome;
  return {home + QStringLiteral("/kio/servicemenus/") + keyName + QStringLiteral(".desktop"),
          home + QStringLiteral("/file-manager/actions/") + keyName + QStringLiteral(".desktop")};
}

void SetExplorerMenuEntry(int mode, const LaunchEntry& entry, const QString& versionText,
                          const QString& dataHome) {
  if (mode != 0 && mode != 1) return;
  const QStringList files = ExplorerMenuFiles(ExplorerMenuKeyName(versionText), dataHome);
  const QString texts[] = {ServiceMenuText(entry), FileManagerActionText(entry)};
  // Files and texts are paired by index: service menu first, file-manager action second, the order
  // ExplorerMenuFiles returns.
  for (int i = 0; i < files.size(); ++i) {
    const bool present = QFileInfo::exists(files[i]);
    if (mode == 0 && present) QFile::remove(files[i]);
    // The first failed write ends the loop, so after a failure on the service menu the action file
    // is not visited.
    if (mode == 1 && (!present || !StartsTheSame(files[i], entry)) && !WriteEntryFile(files[i], texts[i])) {
      throw FileError(QStringLiteral("Failed to set data for '%1'").arg(QString()));
    }
  }
}

bool CreateDesktopShortcut(const QString& exeName, const LaunchEntry& entry, const QString& desktopFolder) {
  const QString path = ShortcutPath(exeName, desktopFolder);
  if (path.isEmpty()) return false;
  if (!WriteEntryFile(path, ShortcutText(entry))) return false;
  // GNOME starts a desktop launcher only once it is marked trusted; elsewhere nothing to do.
  if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) {
      // Waits for gio to finish and ignores its exit code: the shortcut is already written, so the
      // result stays true.
      QProcess::execute(
          gio, {QStringLiteral("set"), path, QStringLiteral("metadata::trusted"), QStringLiteral("true")});
    }
  }
  return true;
}

bool RefreshDesktopShortcut(const QString& exeName, const LaunchEntry& entry, const QString& desktopFolder) {
  const QString path = ShortcutPath(exeName, desktopFolder);
  if (path.isEmpty()) return false;
  if (!QFileInfo::exists(path) || StartsTheSame(path, entry)) return false;
  return WriteEntryFile(path, ShortcutText(entry));
}

// Quoting comes first and string escaping second, so backslashes added here are doubled again:
// /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b". A backslash in the path ends up as four.
QString DesktopExecValue(const QString& programPath) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : programPath) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
    if (c == QLatin1Char('%')) quoted += c;  // "%%" is a literal percent sign
  }
  quoted += QLatin1Char('"');
  return EscapeValue(quoted);
}

}  // namespace plat::os
