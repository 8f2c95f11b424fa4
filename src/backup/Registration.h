#pragma once
// Hands the backup routines to the main window: the exit backup that the exit
// worker runs and the manual backup command.
namespace backup {

void RegisterWindows();

}  // namespace backup
