#pragma once
// The last line of defence around event dispatch: an exception that a handler
// let through is not allowed to unwind through the event loop. Its text goes to
// the error-log hook and is shown in a "提示" box; the dispatch counts as done.
#include <QString>
#include <functional>

namespace plat::ui {

class EventDispatchGuard {
 public:
  using ErrorHook = std::function<void(const QString& message)>;

  // Where the message of a caught exception is written (the error log).
  static void SetErrorHook(ErrorHook hook);
  // Writes `message` through the hook only, without a box: a failure on a
  // worker thread that nothing else reported. Any thread; never raises.
  static void LogError(const QString& message) noexcept;
  // Runs one dispatch; returns its result, or true after a caught exception.
  static bool Run(const std::function<bool()>& dispatch);
};

}  // namespace plat::ui
