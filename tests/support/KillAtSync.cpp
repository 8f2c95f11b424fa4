/*
 * Replaces the three flush functions with versions that count the call, perhaps kill the process,
 * and then pass on to the real function. The count and the armed number are process-wide;
 * RunKilledAtSync arms them after the fork, so the parent's own stay untouched.
 */
#include "support/KillAtSync.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "support/ChildEnd.h"

namespace testsupport {
namespace {

std::atomic<int> g_killAt{0};
std::atomic<int> g_count{0};

template <typename Fn>
Fn Real(const char* name) {
  // RTLD_NEXT skips this program's definition; a plain lookup could find the wrapper itself and
  // recurse.
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

void Counted() {
  const int n = ++g_count;
  if (g_killAt != 0 && n == g_killAt) ::kill(::getpid(), SIGKILL);
}

}  // namespace

void KillAtSync(int n) {
  g_count = 0;
  g_killAt = n;
}

int SyncCount() { return g_count; }

std::string RunKilledAtSync(int n, const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    KillAtSync(n);
    // _exit keeps the child from running the exit handlers and flushing the stdio buffers it
    // inherited from the parent.
    try {
      ::_exit(work() ? 10 : 11);
    } catch (...) {
      ::_exit(12);
    }
  }
  return ChildEnd(child, std::chrono::seconds(30));
}

}  // namespace testsupport

extern "C" int fsync(int fd) {
  static const auto real = testsupport::Real<int (*)(int)>("fsync");
  testsupport::Counted();
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = testsupport::Real<int (*)(int)>("fdatasync");
  testsupport::Counted();
  return real(fd);
}

extern "C" int syncfs(int fd) {
  static const auto real = testsupport::Real<int (*)(int)>("syncfs");
  testsupport::Counted();
  return real(fd);
}
