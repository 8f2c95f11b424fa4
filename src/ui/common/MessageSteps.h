#pragma once
// How a window reports to the operator from its worker, and how a tab window
// keeps its tab in step. The message steps may be called from a worker: the
// box is shown on the GUI thread and the worker waits until it is closed.
#include <QString>

class QWidget;

namespace ui {

// An information box titled "提示" with one OK button.
void ShowInfoBox(const QString& text);

// The list of records an operation failed on ("以下为 失败 的记录："), one per
// line, in a small modal window owned by `owner`.
void ShowInfoText(QWidget* owner, const QString& text);

// Selects (activate) or removes the main window's first tab captioned
// `caption`. Called by a tab window with its own caption from its activation
// (true) and its close (false). No tab with that caption: nothing happens.
// GUI thread.
void SyncMdiTab(const QString& caption, bool activate);

}  // namespace ui
