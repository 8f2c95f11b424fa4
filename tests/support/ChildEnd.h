#pragma once
// How a forked child of a kill test ended: "killed" (SIGKILL), "signal" (any
// other), "exit N", or "hung" when it had not ended within `limit` (it is then
// killed and reaped).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

inline std::string ChildEnd(pid_t child, std::chrono::seconds limit) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? "killed" : "signal";
  return "exit " + std::to_string(WEXITSTATUS(status));
}

}  // namespace testsupport
