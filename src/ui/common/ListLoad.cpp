#include "ui/common/ListLoad.h"

#include <QWidget>

#include "platform/grid/DataGrid.h"
#include "platform/ui/StepDropped.h"
#include "ui/common/OverlaySteps.h"

namespace ui {

void RunListLoadBody(plat::ui::HandBack& back, QWidget* window, plat::ui::DataGrid* grid,
                     const plat::ui::WorkerBody& query, const QString& waitText,
                     plat::ui::GridAfterHide after) {
  back.Post([window, grid, waitText, after] { ShowWaitOverlayForGrid(window, grid, true, waitText, after); });
  try {
    query(back);
  } catch (const plat::ui::StepDropped&) {
    throw;  // the exit: nothing more is shown
  } catch (...) {
    // The query routine has logged its failure; the grid shows what it left.
  }
  back.Post([grid] { grid->ClearSorting(); });
  back.Post([window, grid, after] { ShowWaitOverlayForGrid(window, grid, false, QString(), after); });
}

}  // namespace ui
