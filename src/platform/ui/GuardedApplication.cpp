/*
 * Routes Qt's event delivery through EventDispatchGuard::Run, so an event whose handler threw is
 * reported to Qt as handled.
 */
#include "platform/ui/GuardedApplication.h"

#include "platform/ui/EventDispatchGuard.h"

namespace plat::ui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  return EventDispatchGuard::Run([&] { return QApplication::notify(receiver, event); });
}

}  // namespace plat::ui

#include "moc_GuardedApplication.cpp"
