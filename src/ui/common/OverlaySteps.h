#pragma once
// The wait-overlay switch of the list and report windows: the overlay over
// the window (for a tab window, over the main window) and their grid locked
// from the show to the hide; after the hide the grid goes back to its first
// row when asked to and when it has rows. GUI thread (a worker reaches it
// through a hand-back step).
#include <QString>

#include "platform/ui/LockableGrid.h"

class QWidget;

namespace plat::ui {
class DataGrid;
}

namespace ui {

using plat::ui::GridAfterHide;

void ShowWaitOverlayForGrid(QWidget* owner, plat::ui::DataGrid* grid, bool show, const QString& text,
                            GridAfterHide after);

// The list windows' keep-position flag: 0 selects the first row after the
// hide, any other value keeps the grid's position.
GridAfterHide GridAfterHideOf(int keepPosition);

}  // namespace ui
