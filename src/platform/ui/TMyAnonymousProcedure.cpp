#include "platform/ui/TMyAnonymousProcedure.h"

#include <thread>
#include <utility>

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
      } catch (...) {
        // The body reports its own failures; anything left over ends the worker.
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
