/*
 * Keeps one set of attachment routines for the whole process behind a mutex and hands out copies,
 * so a routine runs without the lock held.
 */
#include "records/AttachmentHooks.h"

#include <mutex>

namespace records {
namespace {

std::mutex& Lock() {
  static std::mutex mutex;
  return mutex;
}
AttachmentRoutines& Current() {
  static AttachmentRoutines routines;
  return routines;
}

}  // namespace

void AttachmentHooks::Install(const AttachmentRoutines& routines) {
  std::lock_guard<std::mutex> lock(Lock());
  Current() = routines;
}

AttachmentRoutines AttachmentHooks::Routines() {
  std::lock_guard<std::mutex> lock(Lock());
  return Current();
}

bool AttachmentHooks::Installed() {
  std::lock_guard<std::mutex> lock(Lock());
  // A half-filled registration counts as none.
  return Current().OpenList && Current().EditStaged;
}

}  // namespace records
