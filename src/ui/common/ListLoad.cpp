#include "ui/common/ListLoad.h"

#include <QPointer>
#include <QWidget>

#include "platform/grid/DataGrid.h"
#include "platform/ui/Synchronize.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/OverlaySteps.h"

namespace ui {
namespace {

// Runs `step` on the GUI thread unless the window is gone or was released.
void Step(const QPointer<QWidget>& window, const plat::ui::WorkerHost* host,
          const std::function<void()>& step) {
  plat::ui::SynchronizeCall([&] {
    if (!window.isNull() && (host == nullptr || !host->Released())) step();
  });
}

}  // namespace

void RunListLoadBody(QWidget* window, plat::ui::DataGrid* grid, const std::function<void()>& query,
                     const QString& waitText, plat::ui::GridAfterHide after) {
  QPointer<QWidget> guard;
  const plat::ui::WorkerHost* host = nullptr;
  plat::ui::SynchronizeCall([&] {
    guard = window;
    host = dynamic_cast<const plat::ui::WorkerHost*>(window);
  });
  Step(guard, host, [&] { ShowWaitOverlayForGrid(guard, grid, true, waitText, after); });
  try {
    query();
  } catch (...) {
    // The query routine has logged its failure; the grid shows what it left.
  }
  Step(guard, host, [&] { grid->ClearSorting(); });
  Step(guard, host, [&] { ShowWaitOverlayForGrid(guard, grid, false, QString(), after); });
}

}  // namespace ui
