#pragma once
#include <QEvent>
#include <QKeyEvent>

namespace ui {

// Enter or Return pressed: the editors move to the next field on it.
inline bool IsEnterKeyPress(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace ui
