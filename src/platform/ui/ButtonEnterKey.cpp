/*
 * Filters the application's events and turns a plain Enter press on a focused button into click().
 */
#include "platform/ui/ButtonEnterKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace plat::ui {

void ButtonEnterKey::Install(QCoreApplication& app) {
  // The filter is a direct child of the application, which makes it its own mark of being
  // installed.
  if (app.findChild<ButtonEnterKey*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  app.installEventFilter(new ButtonEnterKey(&app));
}

bool ButtonEnterKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // The keypad's Enter carries KeypadModifier, so that one is ignored; Ctrl, Shift or Alt leave
  // the key alone.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  QAbstractButton* button = qobject_cast<QPushButton*>(watched);
  if (button == nullptr) button = qobject_cast<QToolButton*>(watched);
  if (button == nullptr || !button->hasFocus() || !button->isEnabled() || !button->isVisible()) return false;
  if (key->isAutoRepeat()) return true;  // one press per key stroke
  button->click();
  return true;
}

}  // namespace plat::ui

#include "moc_ButtonEnterKey.cpp"
