#pragma once
// What the program entry calls before the start-up sequence runs: the start-up
// layer then builds this main window after the login, a first start copies
// the start page's assets into the data folder, and the grid and lookup
// helpers format numbers with the loaded settings.
#include "ui/common/DisplaySettings.h"

namespace shell {

void RegisterShell();

// The display values of the loaded settings.
ui::DisplaySettings LoadedDisplaySettings();

}  // namespace shell
