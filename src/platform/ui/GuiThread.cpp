/*
 * Compares the calling thread with the one the application object belongs to.
 */
#include "platform/ui/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

namespace plat::ui {

bool IsGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace plat::ui
