#include "platform/ui/PopupKeys.h"

#include <QApplication>
#include <QKeyEvent>

namespace plat::ui {

void PopupKeys::Install(QCoreApplication& app) {
  if (app.findChild<PopupKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  app.installEventFilter(new PopupKeys(&app));
}

bool PopupKeys::IsPopupKey(const QKeyEvent& key) {
  if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::NoModifier)
    return false;
  switch (key.key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Space:
    case Qt::Key_F4:
      return true;
    default:
      return false;
  }
}

bool PopupKeys::eventFilter(QObject* /*watched*/, QEvent* event) {
  // A short-cut is tried only when the widget with the keyboard does not
  // claim the key first: an open popup claims its keys, which then reach it.
  if (event->type() != QEvent::ShortcutOverride) return false;
  if (QApplication::activePopupWidget() == nullptr) return false;
  if (!IsPopupKey(*static_cast<QKeyEvent*>(event))) return false;
  event->accept();
  return true;
}

}  // namespace plat::ui

#include "moc_PopupKeys.cpp"
