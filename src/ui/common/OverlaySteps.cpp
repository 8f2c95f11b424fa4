/*
 * Lets the platform's wait overlay lock a DataGrid by wrapping the grid in an adapter that
 * forwards each call to it.
 */
#include "ui/common/OverlaySteps.h"

#include "platform/grid/DataGrid.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace ui {
namespace {

class DataGridLock : public plat::ui::LockableGrid {
 public:
  explicit DataGridLock(plat::ui::DataGrid* grid) : m_grid(grid) {}
  void BeginUpdate() override { m_grid->BeginUpdate(); }
  void EndUpdate() override { m_grid->EndUpdate(); }
  int RowCount() const override { return m_grid->DataController().GetRowCount(); }
  void FocusFirstRow() override { m_grid->FocusFirstRow(); }

 private:
  plat::ui::DataGrid* m_grid;
};

}  // namespace

void ShowWaitOverlayForGrid(QWidget* owner, plat::ui::DataGrid* grid, bool show, const QString& text,
                            GridAfterHide after) {
  // A wrapper around null would pass for a grid and fail on its first forwarded call, so null is
  // handed on as null.
  if (grid == nullptr) {
    plat::ui::ShowWaitOverlayForGrid(owner, nullptr, show, text, after);
    return;
  }
  // The adapter lasts for this call only; any lock state stays in the grid.
  DataGridLock lock(grid);
  plat::ui::ShowWaitOverlayForGrid(owner, &lock, show, text, after);
}

GridAfterHide GridAfterHideOf(int keepPosition) {
  return keepPosition == 0 ? GridAfterHide::SelectFirstRow : GridAfterHide::KeepPosition;
}

}  // namespace ui
