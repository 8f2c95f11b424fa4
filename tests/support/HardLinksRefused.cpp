/*
 * Puts a link() of its own in the test program, which a HardLinksRefused object switches to
 * failing through two process-wide atomics. The destructor clears only the flag; the count stays
 * until the next object resets it.
 */
#include "support/HardLinksRefused.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace testsupport {
namespace {

std::atomic<bool> g_linksRefused{false};
std::atomic<int> g_linksRefusedCount{0};

}  // namespace

HardLinksRefused::HardLinksRefused() {
  g_linksRefusedCount = 0;
  g_linksRefused = true;
}

HardLinksRefused::~HardLinksRefused() { g_linksRefused = false; }

int HardLinksRefused::Refused() const { return g_linksRefusedCount; }

}  // namespace testsupport

extern "C" int link(const char* from, const char* to) {
  if (testsupport::g_linksRefused) {
    ++testsupport::g_linksRefusedCount;
    errno = EPERM;
    return -1;
  }
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
