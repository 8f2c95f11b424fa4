#pragma once
// What a worker runs: a callable taking the HandBack by name. Every place
// that keeps or passes a body on (WorkerTask, TMyAnonymousProcedure, a
// window's own StartWorker) holds a WorkerBody, so the rule below is checked
// wherever a body enters, not only where it is started.
//
// A worker body names the type it takes: `[this](HandBack& back)`, never
// `[this](auto& back)`. A generic body hides that it is a worker (the hand-back
// check knows a body by its HandBack& parameter), so a call it queues itself,
// or a step holding a pointer to its own local, would pass unseen. A class
// body has one operator() that is no template; a function pointer names its
// parameters anyway. A std::function taking the HandBack is refused too: it
// may hold a generic body that was converted on the way.
#include <functional>
#include <type_traits>
#include <utility>

namespace plat::ui {

class HandBack;

// A std::function that takes arguments (a body of no arguments cannot be
// generic).
template <class F>
inline constexpr bool kIsStdFunctionWithArguments = false;
template <class R, class... A>
inline constexpr bool kIsStdFunctionWithArguments<std::function<R(A...)>> = sizeof...(A) > 0;

template <class F>
concept NamedWorkerBody =
    !kIsStdFunctionWithArguments<F> && (!std::is_class_v<F> || requires { &F::operator(); });

class WorkerBody {
 public:
  WorkerBody() = default;
  WorkerBody(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, WorkerBody>>>
  WorkerBody(F body) : m_body(Take(std::move(body))) {}

  void operator()(HandBack& back) const { m_body(back); }
  explicit operator bool() const { return static_cast<bool>(m_body); }

 private:
  template <class F>
  static std::function<void(HandBack&)> Take(F body) {
    static_assert(NamedWorkerBody<F>, "a worker body takes HandBack& by name, not auto& (NamedWorkerBody)");
    return std::function<void(HandBack&)>(std::move(body));
  }

  std::function<void(HandBack&)> m_body;
};

}  // namespace plat::ui
