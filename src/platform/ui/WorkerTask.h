#pragma once
// The one way a window runs work off the GUI thread. Start() runs a body on a
// new thread of its own and returns at once; the body reaches the window only
// through its HandBack. The worker is booked with the window (WorkerHost) and
// with the process (WorkerRegistry): a released window stays alive until the
// body has returned, and the exit drains every worker. An exception leaving
// the body ends the worker and is written to the error log once, through
// EventDispatchGuard; the exit's StepDropped and a deliberate abort
// (AbortMarker) end it silently.
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/ui/HandBack.h"
#include "platform/ui/WindowGuard.h"
#include "platform/ui/WorkerBody.h"
#include "platform/ui/WorkerHost.h"

namespace plat::ui {

class WorkerTask {
 public:
  using Body = WorkerBody;

  // Starts `body` for `window` (a WorkerHost, a plain widget, or nullptr for
  // work that belongs to no window). Called on the GUI thread. A body that is
  // no NamedWorkerBody does not compile (WorkerBody refuses it).
  template <class W, class F>
  static void Start(W* window, F body) {
    Launch(HostOf(window), WindowGuard(window), Body(std::move(body)));
  }
  template <class F>
  static void Start(std::nullptr_t, F body) {
    Launch(nullptr, WindowGuard(), Body(std::move(body)));
  }

  // The common task with one result: work() runs on the worker, and what it
  // returns is moved into show(result) on the GUI thread, unless the window is
  // gone or closed by then.
  template <class W, class Work, class Show>
  static void Run(W* window, Work work, Show show) {
    static_assert(!std::is_void_v<std::invoke_result_t<Work&>>, "the work returns what the window shows");
    Start(window, [work = std::move(work), show = std::move(show)](HandBack& back) mutable {
      back.Deliver(work(), show);
    });
  }

  template <class W>
  static WorkerHost* HostOf(W* window) {
    if constexpr (std::is_base_of_v<WorkerHost, W>) {
      return window;
    } else {
      return nullptr;
    }
  }

  // Starts the worker: books it, runs the body with a HandBack over `guard`,
  // logs what escapes, and unbooks it as its last act.
  static void Launch(WorkerHost* host, WindowGuard guard, Body body);
};

}  // namespace plat::ui
