#pragma once
// The statistics windows the main window's ribbon opens.

namespace reports {

void RegisterWindows();

}  // namespace reports
