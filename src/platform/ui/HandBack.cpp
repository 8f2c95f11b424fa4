/*
 * Tests the window inside the synchronized call, right before the step, not beforehand in the
 * worker.
 */
#include "platform/ui/HandBack.h"

#include "platform/ui/Synchronize.h"

namespace plat::ui {

bool HandBack::Run(const std::function<void()>& step) {
  bool ran = false;
  SynchronizeCall([&] {
    if (!m_guard.Alive()) return;
    ran = true;
    step();
  });
  return ran;
}

}  // namespace plat::ui
