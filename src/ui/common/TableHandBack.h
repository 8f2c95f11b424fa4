#pragma once
// The select helpers fill a caller's memory table in one piece; a table that a
// grid shows belongs to the GUI thread, so a load made on a worker is handed
// to the GUI thread. The program entry installs this once, right after the
// application object exists.
namespace ui {

void InstallTableHandBack();

}  // namespace ui
