/*
 * Describes how the program is launched and passes that one description to both the desktop
 * shortcut and the file managers' menu entry, so the two refer to the same program file.
 */
#include "app/ExplorerMenuEntry.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "platform/os/IniFile.h"

namespace app {

plat::os::LaunchEntry ProgramLaunchEntry() {
  plat::os::LaunchEntry entry;
  entry.title = core::ApplicationTitle();
  entry.programPath = QCoreApplication::applicationFilePath();
  const QString installed =
      data::InstallFolder() + QStringLiteral("/share/icons/hicolor/scalable/apps/zoravin-cashier.svg");
  entry.iconPath = QFileInfo::exists(installed) ? installed : QStringLiteral("zoravin-cashier");
  return entry;
}

void SetExplorerMenuEntry(int mode) {
  const plat::os::LaunchEntry entry = ProgramLaunchEntry();
  // Only the last suffix is cut from the program's file name, so app.v2.bin gives app.v2. An
  // exception here leaves the menu entry untouched.
  plat::os::RefreshDesktopShortcut(QFileInfo(entry.programPath).completeBaseName(), entry);
  plat::os::SetExplorerMenuEntry(mode, entry, core::VersionText());
}

int ConfiguredExplorerMenuMode() {
  const plat::os::IniFile config(core::AppBaseDir.Get() + QStringLiteral("/config.ini"));
  return config.ReadInteger(QStringLiteral("Other"), QStringLiteral("createrightmenu"), 1);
}

}  // namespace app
