#pragma once
// Freedesktop entries that start the program: the folder-background menu entry of
// the file managers (in place of the Explorer context-menu keys) and the desktop
// shortcut.
#include <QString>
#include <QStringList>

namespace plat::os {

struct LaunchEntry {
  QString title;        // shown name: the application title
  QString programPath;  // started without arguments
  QString iconPath;
};

// "divovuv_clt_d_" + version text ("divovuv_clt_d_26.1").
QString ExplorerMenuKeyName(const QString& versionText);
// The two entry files of a key: the Dolphin service menu and the file-manager
// action (Nautilus, Caja, Nemo). dataHome empty = $XDG_DATA_HOME.
QStringList ExplorerMenuFiles(const QString& keyName, const QString& dataHome = QString());

// Mode 1 writes each entry file that is missing or that starts another
// program or shows another icon (the installation moved; an entry that only
// differs otherwise is kept as it is), 0 removes those present, any other
// mode does nothing. Entries of
// other versions are never touched. A file that cannot be written raises
// plat::FileError "Failed to set data for ''".
void SetExplorerMenuEntry(int mode, const LaunchEntry& entry, const QString& versionText,
                          const QString& dataHome = QString());

// "<exeName>.desktop" in the desktop folder (empty = the user's desktop), replaced
// when present. True only when the file was written.
bool CreateDesktopShortcut(const QString& exeName, const LaunchEntry& entry,
                           const QString& desktopFolder = QString());

// Rewrites "<exeName>.desktop" in the desktop folder when it is there and
// starts another program or shows another icon; a missing one stays missing.
// True only when the file was rewritten.
bool RefreshDesktopShortcut(const QString& exeName, const LaunchEntry& entry,
                            const QString& desktopFolder = QString());

// The Exec value that starts the program at this path: one quoted argument, with
// the quoting of the desktop-entry rules and the escapes of a string value.
QString DesktopExecValue(const QString& programPath);

}  // namespace plat::os
