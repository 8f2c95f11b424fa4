#pragma once
// The body of a list or report window's load worker, the same in every such
// window: the overlay over the window with the grid locked, the window's query
// on the worker (its failures discarded: the query routine reports its own),
// the sort of every column cleared, the overlay removed and the grid released.
// The steps go through the worker's HandBack: those of a window that was
// closed meanwhile are skipped.
#include <QString>
#include <functional>

#include "platform/ui/HandBack.h"
#include "platform/ui/LockableGrid.h"
#include "platform/ui/WorkerBody.h"

class QWidget;

namespace plat::ui {
class DataGrid;
}

namespace ui {

// Worker thread only. `window` is the window whose worker runs (its grid
// `grid`), `back` that worker's way back to it; `query` fills the grid's data
// set through the select helpers and may hand steps back through `back`.
void RunListLoadBody(plat::ui::HandBack& back, QWidget* window, plat::ui::DataGrid* grid,
                     const plat::ui::WorkerBody& query, const QString& waitText,
                     plat::ui::GridAfterHide after);

}  // namespace ui
