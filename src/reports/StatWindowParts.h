#pragma once
// Pieces the statistics windows build their condition column from.
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QKeyEvent;
class QPushButton;
class QWidget;

namespace reports {

// Caption and object name `caption`, the window font family Segoe UI.
void PrepareStatWindow(QWidget* window, const QString& caption);

// Esc closes a statistics window: true when `event` was Esc and the window
// was asked to close.
bool CloseOnEscape(QWidget* window, QKeyEvent* event);

// The "日期类型" box: one radio button a type, joined into `group` with the
// type's index as id; the second type is chosen.
QGroupBox* MakeDateTypeBox(QWidget* parent, const QStringList& types, QButtonGroup* group);

// The bold "统计" button at the foot of the condition column.
QPushButton* MakeStatButton(QWidget* parent);

}  // namespace reports
