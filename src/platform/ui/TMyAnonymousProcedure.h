#pragma once
// One background operation of a window, by the name the windows know it: a
// body bound to its window, started with Start() through WorkerTask (a new
// thread of its own; the window stays alive until the body has returned; what
// escapes the body is logged once). A body either takes the HandBack through
// which it reaches its window, or takes nothing and uses TMySyncProcedure steps.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/ui/HandBack.h"
#include "platform/ui/WindowGuard.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerTask.h"

namespace plat::ui {

class TMyAnonymousProcedure {
 public:
  // A body method of the window, void Body() or void Body(HandBack&).
  template <class W, class C, class... P>
  TMyAnonymousProcedure(W* window, void (C::*body)(P...))
      : TMyAnonymousProcedure(window, [window, body](HandBack& back) {
          if constexpr (sizeof...(P) == 0) {
            (window->*body)();
          } else {
            (window->*body)(back);
          }
        }) {
    static_assert(std::is_base_of_v<WorkerHost, W>, "a window that starts workers derives from WorkerHost");
    static_assert(std::is_base_of_v<C, W>, "the body must be a method of the window");
  }

  // A closure body, void() or void(HandBack&).
  template <class W, class F, class = std::enable_if_t<!std::is_member_function_pointer_v<F>>>
  TMyAnonymousProcedure(W* window, F body)
      : m_host(WorkerTask::HostOf(window)), m_guard(window), m_body(Wrap(std::move(body))) {}
  template <class F>
  TMyAnonymousProcedure(std::nullptr_t, F body) : m_body(Wrap(std::move(body))) {}

  // Starts one worker thread running the body; every call starts another one.
  void Start() { WorkerTask::Launch(m_host, m_guard, m_body); }
  // Runs the body on the calling thread.
  void Invoke() const {
    HandBack back(m_guard);
    m_body(back);
  }

 private:
  template <class F>
  static WorkerTask::Body Wrap(F body) {
    static_assert(NamedWorkerBody<F>, "a worker body takes HandBack& by name, not auto& (NamedWorkerBody)");
    if constexpr (std::is_invocable_v<F&, HandBack&>) {
      return WorkerTask::Body(std::move(body));
    } else {
      static_assert(std::is_invocable_v<F&>, "a body takes a HandBack or nothing");
      return [body = std::move(body)](HandBack&) mutable { body(); };
    }
  }

  WorkerHost* m_host = nullptr;
  WindowGuard m_guard;
  WorkerTask::Body m_body;
};

}  // namespace plat::ui
