#include "platform/ui/EventDispatchGuard.h"

#include <exception>
#include <mutex>

#include "platform/ui/Prompts.h"

namespace plat::ui {
namespace {

std::mutex g_dispatchMutex;
EventDispatchGuard::ErrorHook g_hook;

void Report(const QString& message) {
  EventDispatchGuard::ErrorHook hook;
  {
    std::lock_guard lock(g_dispatchMutex);
    hook = g_hook;
  }
  try {
    if (hook) hook(message);
    Prompt::Info(message);
  } catch (...) {
    // Nothing more can be done about a failing report.
  }
}

}  // namespace

void EventDispatchGuard::SetErrorHook(ErrorHook hook) {
  std::lock_guard lock(g_dispatchMutex);
  g_hook = std::move(hook);
}

void EventDispatchGuard::LogError(const QString& message) noexcept {
  try {
    ErrorHook hook;
    {
      std::lock_guard lock(g_dispatchMutex);
      hook = g_hook;
    }
    if (hook) hook(message);
  } catch (...) {
    // Nothing more can be done about a failing report.
  }
}

bool EventDispatchGuard::Run(const std::function<bool()>& dispatch) {
  try {
    return dispatch();
  } catch (const std::exception& e) {
    Report(QString::fromUtf8(e.what()));
  } catch (...) {
    // An object of no known class is shown as an error without a message.
    Report(QString());
  }
  return true;
}

}  // namespace plat::ui
