#pragma once
// Hand-back of a step from a worker thread to the GUI thread. The worker
// blocks until the step has run; steps run in the order they are posted; an
// exception thrown by the step is thrown again in the worker. Called on the
// GUI thread, the step runs at once.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace plat::ui {

// Runs `step` on the GUI thread and waits for it. Throws StepDropped when the
// step cannot be delivered (no application object, or the exit has drained
// the workers).
void SynchronizeCall(const std::function<void()>& step);

struct TThread {
  // The first argument is always nullptr, as in every call of the program.
  template <class Step>
  static void Synchronize(std::nullptr_t, Step&& step) {
    if constexpr (std::is_invocable_v<Step&>) {
      SynchronizeCall([&step] { step(); });
    } else {
      SynchronizeCall([&step] { step.Invoke(); });
    }
  }
};

}  // namespace plat::ui
