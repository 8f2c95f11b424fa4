#pragma once
// Memory the heap holds free, given back to the system.

namespace plat::os {

// Gives the pages the heap holds free (of every thread's arena) back to the
// system. The heap keeps what a thread frees for its next allocations; after
// work that needed much memory for a while (the compaction of a book sorts
// and caches a hundred megabytes and more on a worker thread), the process
// would otherwise go on holding it. Costs milliseconds; does nothing where
// the C library has no such call.
void ReturnFreedMemory();

}  // namespace plat::os
