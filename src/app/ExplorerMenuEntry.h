#pragma once
// The program's entry in the file managers' folder-background menu, wanted or
// not according to Other/createrightmenu of config.ini (default 1). Applied at
// start-up and by the personal settings.
namespace app {

// 1 adds the entry of this version where it is missing (an existing one is
// never rewritten), 0 removes it, any other value changes nothing. The entry
// shows the application title with the icon AppBaseDir/clt_logo.ico and starts
// this program file. Raises plat::FileError "Failed to set data for ''" when an
// entry cannot be written.
void SetExplorerMenuEntry(int mode);

// Other/createrightmenu of AppBaseDir/config.ini, 1 when the file or key is missing.
int ConfiguredExplorerMenuMode();

}  // namespace app
