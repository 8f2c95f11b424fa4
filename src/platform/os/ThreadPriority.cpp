#include "platform/os/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::os {

bool LowerThisThreadToLowest() {
  constexpr int kLowest = 19;
  const auto thread = id_t(::syscall(SYS_gettid));
  return ::setpriority(PRIO_PROCESS, thread, kLowest) == 0;
}

}  // namespace plat::os
