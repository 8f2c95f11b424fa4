#include "platform/ui/WaitOverlaySteps.h"

#include "platform/ui/WaitOverlay.h"

namespace plat::ui {

void ShowWaitOverlay(QWidget* owner, bool show, const QString& text) {
  try {
    if (show) {
      WaitOverlay::Show(owner, text);
    } else {
      WaitOverlay::Hide(owner);
    }
  } catch (...) {
    // The overlay is a courtesy; the work goes on without it.
  }
}

void ShowStepOverlay(QWidget* owner, bool show, const QString& text) {
  try {
    if (show) {
      WaitOverlay::Show(owner, text, false);
    } else {
      WaitOverlay::Hide(owner);
    }
  } catch (...) {
    // As above: the work goes on without its overlay.
  }
}

void ShowWaitProgress(QWidget* owner, const QString& step, int permille) {
  try {
    WaitOverlay::SetProgress(owner, step, permille);
  } catch (...) {
    // As above: the work goes on without its bar.
  }
}

void ShowWaitOverlayOn(QWidget* owner, bool show, const QString& text) { ShowWaitOverlay(owner, show, text); }

void ShowWaitOverlayForGrid(QWidget* owner, LockableGrid* grid, bool show, const QString& text,
                            GridAfterHide after) {
  ShowWaitOverlay(owner, show, text);
  if (grid == nullptr) return;
  if (show) {
    grid->BeginUpdate();
    return;
  }
  grid->EndUpdate();
  if (after == GridAfterHide::SelectFirstRow && grid->RowCount() > 0) grid->FocusFirstRow();
}

}  // namespace plat::ui
