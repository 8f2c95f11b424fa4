#pragma once
// Lets one run of an operation through at a time (the start page's refresh):
// a request while a run is under way is turned away.
#include <atomic>

namespace plat::ui {

class RefreshGate {
 public:
  // True when the caller may start a run; it must End() it (from any thread).
  bool TryBegin() { return !m_running.exchange(true); }
  void End() { m_running = false; }
  bool Running() const { return m_running; }

 private:
  std::atomic<bool> m_running{false};
};

}  // namespace plat::ui
