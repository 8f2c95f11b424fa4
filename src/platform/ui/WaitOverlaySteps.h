#pragma once
// The overlay switches that every window's own ShowWaitOverlay step calls.
// GUI thread; failures inside are swallowed, a hide without a show is harmless.
#include <QString>

#include "platform/ui/LockableGrid.h"

class QWidget;

namespace plat::ui {

// Covers `owner` (or, for a window shown as a tab, the main window) while show
// is true; show false undoes one show of the owner.
void ShowWaitOverlay(QWidget* owner, bool show, const QString& text);
// The same for work that must not be left: the overlay has no "X" and goes
// only with the hide.
void ShowStepOverlay(QWidget* owner, bool show, const QString& text);
// The bar of the overlay shown for `owner` (see WaitOverlay::SetProgress).
void ShowWaitProgress(QWidget* owner, const QString& step, int permille);
// The same switch named after the form that the data module's steps use.
void ShowWaitOverlayOn(QWidget* owner, bool show, const QString& text);
// The list-window variant: the grid is locked from show to hide; after the
// hide it goes back to its first row when asked to and when it has rows.
void ShowWaitOverlayForGrid(QWidget* owner, LockableGrid* grid, bool show, const QString& text,
                            GridAfterHide after);

}  // namespace plat::ui
