#pragma once
// One background operation of a window: Start() runs the bound body once on a
// new thread of its own and returns at once. The window is kept alive until the
// body has returned (WorkerHost). An exception leaving the body ends the
// worker; its message goes to the error log through EventDispatchGuard's hook,
// except for the exit's StepDropped and a deliberate abort (AbortMarker).
#include <functional>
#include <type_traits>

#include "platform/ui/WorkerHost.h"

namespace plat::ui {

class TMyAnonymousProcedure {
 public:
  template <class W, class C>
  TMyAnonymousProcedure(W* window, void (C::*body)())
      : TMyAnonymousProcedure(window, std::function<void()>([window, body] { (window->*body)(); })) {
    static_assert(std::is_base_of_v<WorkerHost, W>, "a window that starts workers derives from WorkerHost");
    static_assert(std::is_base_of_v<C, W>, "the body must be a method of the window");
  }
  TMyAnonymousProcedure(WorkerHost* window, std::function<void()> body);

  // Starts one worker thread running the body; every call starts another one.
  void Start();
  // Runs the body on the calling thread.
  void Invoke() const { m_body(); }

 private:
  WorkerHost* m_host;
  std::function<void()> m_body;
};

}  // namespace plat::ui
