#include "platform/ui/WorkerTask.h"

#include <thread>

#include "platform/base/AppException.h"
#include "platform/ui/EventDispatchGuard.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/WorkerRegistry.h"

namespace plat::ui {

void WorkerTask::Launch(WorkerHost* host, WindowGuard guard, Body body) {
  const WorkerRegistry::WorkerId id = WorkerRegistry::Register();
  if (host != nullptr) host->AcquireWorker();
  try {
    std::thread([id, host, guard = std::move(guard), body = std::move(body)]() mutable {
      WorkerRegistry::EnterWorker(id);
      try {
        HandBack back(std::move(guard));
        body(back);
      } catch (const StepDropped&) {
        // The program is closing: the body ends here on purpose.
      } catch (const AbortMarker&) {
        // A deliberate abort: its result is already set.
      } catch (const std::exception& e) {
        // The body reports the failures it expects; one it let through ends the
        // worker and is logged here.
        const QString text = QString::fromUtf8(e.what());
        if (text != AbortMarker::Text()) EventDispatchGuard::LogError(text);
      } catch (...) {
        EventDispatchGuard::LogError(QStringLiteral("unknown failure"));
      }
      body = nullptr;  // the closure's copies go before the window may go
      guard = WindowGuard();
      if (host != nullptr) host->ReleaseWorker();
      WorkerRegistry::Unregister(id);
    }).detach();
  } catch (...) {
    if (host != nullptr) host->ReleaseWorker();
    WorkerRegistry::Unregister(id);
    throw;
  }
}

}  // namespace plat::ui
