#pragma once
// The program's application object: every event is dispatched inside
// EventDispatchGuard, so an exception from a handler is logged and shown
// instead of ending the program.
#include <QApplication>

namespace plat::ui {

class GuardedApplication : public QApplication {
  Q_OBJECT
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace plat::ui
