#pragma once
// A kill at any flush to the disk. The test program's own fsync, fdatasync
// and syncfs stand in front of the C library's for the whole program (the
// engine's library reaches them through the program too): they count every
// call and, once armed, end the process with SIGKILL at the chosen one, before
// it flushes. Meant for a forked child of a kill test; unarmed they only flush.
namespace testsupport {

// From now on this process kills itself at its n-th flush (counted from 1);
// 0 disarms. The count starts again at every call.
void KillAtSync(int n);
// The flushes since the last KillAtSync.
int SyncCount();

}  // namespace testsupport
