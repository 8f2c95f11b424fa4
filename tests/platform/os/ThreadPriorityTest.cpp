// A thread put at the lowest priority gives way to every other: its CPU time
// (nice 19) and its reads from the disk (the idle I/O class), while the other
// threads of the program keep theirs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/os/ThreadPriority.h"

namespace {

struct ThreadPriorities {
  int nice = 0;
  int ioClass = 0;
};

ThreadPriorities ThisThreadsPriorities() {
  constexpr int kWhoProcess = 1;  // with who 0: the calling thread
  const long io = ::syscall(SYS_ioprio_get, kWhoProcess, 0);
  return {::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid))), io < 0 ? -1 : int(io >> 13)};
}

TEST(ThreadPriority, TheLoweredThreadReadsAtIdleAndTheOthersKeepTheirPriority) {
  const ThreadPriorities before = ThisThreadsPriorities();
  ThreadPriorities lowered;
  bool answered = false;
  std::thread worker([&] {
    answered = plat::os::LowerThisThreadToLowest();
    lowered = ThisThreadsPriorities();
  });
  worker.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(lowered.nice, 19);
  constexpr int kIdleClass = 3;
  EXPECT_EQ(lowered.ioClass, kIdleClass);
  const ThreadPriorities after = ThisThreadsPriorities();
  EXPECT_EQ(after.nice, before.nice);
  EXPECT_EQ(after.ioClass, before.ioClass);
}

}  // namespace
