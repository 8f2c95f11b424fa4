#pragma once
// The scheduling priority of the calling thread.

namespace plat::os {

// Puts the calling thread at the lowest priority (nice 19), so that every
// other thread of the machine comes first, and its reads from the disk in
// the idle class (they wait while any other program reads). An unprivileged
// process usually cannot raise it back: call it on a thread of its own that
// ends with its work. False when the system refused either.
bool LowerThisThreadToLowest();

}  // namespace plat::os
