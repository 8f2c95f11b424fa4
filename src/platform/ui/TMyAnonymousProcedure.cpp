#include "platform/ui/TMyAnonymousProcedure.h"

#include <thread>
#include <utility>

#include "platform/base/AppException.h"
#include "platform/ui/EventDispatchGuard.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/WorkerRegistry.h"

namespace plat::ui {

TMyAnonymousProcedure::TMyAnonymousProcedure(WorkerHost* window, std::function<void()> body)
    : m_host(window), m_body(std::move(body)) {}

void TMyAnonymousProcedure::Start() {
  const WorkerRegistry::WorkerId id = WorkerRegistry::Register();
  if (m_host != nullptr) m_host->AcquireWorker();
  WorkerHost* host = m_host;
  try {
    std::thread([id, host, body = m_body]() mutable {
      WorkerRegistry::EnterWorker(id);
      try {
        body();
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
