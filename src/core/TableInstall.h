#pragma once
// Putting the rows of a finished load into a caller's memory table. A table
// that a grid shows belongs to the GUI thread, so a load made on a worker is
// handed to the GUI thread in one blocking step: the grid never sees a
// half-filled table.
#include <functional>

#include "platform/dataset/MemTable.h"

namespace core {

// Runs a step on the GUI thread and returns when it has run.
using TableHandBack = std::function<void(const std::function<void()>& step)>;

// Installed once by the window layer at start-up. Without one (tools, tests),
// tables are filled on the calling thread.
void SetTableHandBack(TableHandBack handBack);

// Closes the target and clears its sort (IndexFieldNames), then moves the
// loaded rows and fields in and opens it; a null `loaded` leaves the target
// closed. Runs directly on the GUI thread, else through the hand-back.
void InstallLoadedTable(plat::db::MemTable& target, plat::db::MemTable* loaded);

}  // namespace core
