#pragma once
// The way back from a worker body to the window it works for. Each call hands
// one step to the GUI thread and waits until it has run; steps run in the order
// the body calls them. A step runs only while the window is alive and not
// released (closed); otherwise it is skipped. What a step needs is moved or
// copied into it: a step never refers to the worker's own variables, so it
// would stay sound even if the wait went away. A step that cannot be delivered
// (the exit under way) throws StepDropped, which ends the body quietly; an
// exception thrown by a step is thrown again in the worker.
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/ui/WindowGuard.h"

namespace plat::ui {

class HandBack {
 public:
  explicit HandBack(WindowGuard guard) : m_guard(std::move(guard)) {}

  // Runs step() on the GUI thread. True when it ran.
  template <class Step>
  bool Post(Step step) {
    static_assert(std::is_invocable_v<Step&>, "a posted step takes no argument");
    return Run([&step] { step(); });
  }

  // Moves `value` into step(value) on the GUI thread. True when it ran.
  template <class T, class Step>
  bool Deliver(T value, Step step) {
    static_assert(std::is_invocable_v<Step&, T&&>, "the step takes the delivered value");
    return Run([&value, &step] { step(std::move(value)); });
  }

  // Runs ask() on the GUI thread and hands its answer back to the worker;
  // `otherwise` when the window is gone or closed.
  template <class Question, class R = std::invoke_result_t<Question&>>
  R Ask(Question ask, std::type_identity_t<R> otherwise) {
    R answer = std::move(otherwise);
    Run([&ask, &answer] { answer = ask(); });
    return answer;
  }

 private:
  // The one place that crosses to the GUI thread: `step` is the helper's own
  // closure over the values above, alive until the wait ends.
  bool Run(const std::function<void()>& step);

  WindowGuard m_guard;
};

}  // namespace plat::ui
