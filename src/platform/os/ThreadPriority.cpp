#include "platform/os/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::os {
namespace {

// The I/O scheduling class of a thread (linux/ioprio.h, which the C library
// does not wrap).
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

}  // namespace

bool LowerThisThreadToLowest() {
  constexpr int kLowest = 19;
  const auto thread = id_t(::syscall(SYS_gettid));
  const bool nice = ::setpriority(PRIO_PROCESS, thread, kLowest) == 0;
  // Who 0 of IOPRIO_WHO_PROCESS is the calling thread.
  const bool idleReads =
      ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift) == 0;
  return nice && idleReads;
}

}  // namespace plat::os
