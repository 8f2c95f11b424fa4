#include "platform/ui/ScreenFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace plat::ui {
namespace {

// Windows a cashier moves and sizes: not menus, tooltips or splash pictures.
bool IsPlacedWindow(const QWidget& widget) {
  if (!widget.isWindow()) return false;
  const Qt::WindowType type = widget.windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

}  // namespace

void ScreenFit::Install(QCoreApplication& app) {
  if (app.findChild<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  app.installEventFilter(new ScreenFit(&app));
}

void ScreenFit::Fit(QWidget& window) {
  const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  // A maximised window is fitted too: its size is the one it keeps when the
  // desktop does not maximise it (or restores it).
  if (screen == nullptr || window.isFullScreen()) return;
  const QRect area = screen->availableGeometry();
  // The title bar and borders the desktop adds, once it has added them.
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  const QSize border(frame.width() - inner.width(), frame.height() - inner.height());
  const QSize room = (area.size() - border).expandedTo(QSize(1, 1));
  const QSize least = window.minimumSize();
  if (least.width() > room.width() || least.height() > room.height()) {
    window.setMinimumSize(least.boundedTo(room));
  }
  const QSize size = window.size().boundedTo(room);
  if (size != window.size()) window.resize(size);
  const QSize outer = size + border;
  const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - outer.width());
  const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - outer.height());
  if (x != frame.x() || y != frame.y()) window.move(x, y);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Show && type != QEvent::Resize) return false;
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (!IsPlacedWindow(*widget) || (type != QEvent::Show && !widget->isVisible())) return false;
  Fit(*widget);
  return false;
}

}  // namespace plat::ui

#include "moc_ScreenFit.cpp"
