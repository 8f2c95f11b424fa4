#include "app/ExplorerMenuEntry.h"

#include <QCoreApplication>

#include "core/Globals.h"
#include "platform/os/DesktopEntry.h"
#include "platform/os/IniFile.h"

namespace app {

void SetExplorerMenuEntry(int mode) {
  plat::os::LaunchEntry entry;
  entry.title = core::ApplicationTitle();
  entry.programPath = QCoreApplication::applicationFilePath();
  entry.iconPath = core::AppBaseDir.Get() + QStringLiteral("/clt_logo.ico");
  plat::os::SetExplorerMenuEntry(mode, entry, core::VersionText());
}

int ConfiguredExplorerMenuMode() {
  const plat::os::IniFile config(core::AppBaseDir.Get() + QStringLiteral("/config.ini"));
  return config.ReadInteger(QStringLiteral("Other"), QStringLiteral("createrightmenu"), 1);
}

}  // namespace app
