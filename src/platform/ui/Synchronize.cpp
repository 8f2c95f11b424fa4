#include "platform/ui/Synchronize.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <exception>

#include "platform/ui/GuiThread.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/WorkerRegistry.h"

namespace plat::ui {

void SynchronizeCall(const std::function<void()>& step) {
  if (IsGuiThread()) {
    step();
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || WorkerRegistry::GateClosed()) throw StepDropped();

  const WorkerRegistry::WorkerId worker = WorkerRegistry::CurrentWorker();
  bool ran = false;
  std::exception_ptr failure;
  // A blocking call to another thread: the event is delivered on the GUI thread
  // and this thread waits until it has been handled (or discarded at shutdown).
  QMetaObject::invokeMethod(
      app,
      [&] {
        ran = true;
        WorkerRegistry::StepScope scope(worker);
        try {
          step();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (!ran) throw StepDropped();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace plat::ui
