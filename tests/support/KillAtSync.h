#pragma once
// A kill at any flush to the disk. The test program's own fsync, fdatasync
// and syncfs stand in front of the C library's for the whole program (the
// engine's library reaches them through the program too): they count every
// call and, once armed, end the process with SIGKILL at the chosen one, before
// it flushes. Meant for a forked child of a kill test; unarmed they only flush.
#include <functional>
#include <string>

namespace testsupport {

// From now on this process kills itself at its n-th flush (counted from 1);
// 0 disarms. The count starts again at every call.
void KillAtSync(int n);
// The flushes since the last KillAtSync.
int SyncCount();

// Runs `work` in a forked child that kills itself at its n-th flush. How the
// child ended (ChildEnd.h): "killed", or "exit 10" when `work` ran to its end
// and answered true ("exit 11" false, "exit 12" an exception).
std::string RunKilledAtSync(int n, const std::function<bool()>& work);

}  // namespace testsupport
