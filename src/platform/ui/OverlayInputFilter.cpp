#include "platform/ui/OverlayInputFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "platform/ui/WaitOverlay.h"

namespace plat::ui {

void OverlayInputFilter::EnsureInstalled() {
  static QPointer<OverlayInputFilter> installed;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !installed.isNull()) return;
  installed = new OverlayInputFilter(app);
  app->installEventFilter(installed);
}

bool OverlayInputFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  if (!watched->isWidgetType() || !WaitOverlay::BlocksInput(static_cast<QWidget*>(watched))) return false;
  // An accepted override keeps the shortcut map from firing; the key press that
  // would follow is eaten here as well.
  event->accept();
  return true;
}

}  // namespace plat::ui

#include "moc_OverlayInputFilter.cpp"
