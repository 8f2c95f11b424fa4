#pragma once
// The program's entry in the file managers' folder-background menu, wanted or
// not according to Other/createrightmenu of config.ini (default 1). Applied at
// start-up and by the personal settings.
#include "platform/os/DesktopEntry.h"

namespace app {

// What the program's own launchers show and start: the application title,
// the installed icon (share/icons/hicolor/scalable/apps/zoravin-cashier.svg of
// the installation, else the icon theme's zoravin-cashier) and this program file.
plat::os::LaunchEntry ProgramLaunchEntry();

// 1 adds the entry of this version where it is missing or starts another
// program (the installation moved), 0 removes it, any other value changes
// nothing; a desktop shortcut the program made that starts another program is
// rewritten either way. Raises plat::FileError "Failed to set data for ''"
// when an entry cannot be written.
void SetExplorerMenuEntry(int mode);

// Other/createrightmenu of AppBaseDir/config.ini, 1 when the file or key is missing.
int ConfiguredExplorerMenuMode();

}  // namespace app
