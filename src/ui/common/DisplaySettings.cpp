/*
 * Holds one process-wide settings source under a mutex and queries it afresh for every read.
 */
#include "ui/common/DisplaySettings.h"

#include <mutex>
#include <utility>

namespace ui {
namespace {

std::mutex g_mutex;
DisplaySettingsSource g_source;

}  // namespace

void SetDisplaySettingsSource(DisplaySettingsSource source) {
  std::lock_guard lock(g_mutex);
  g_source = std::move(source);
}

DisplaySettings CurrentDisplaySettings() {
  DisplaySettingsSource source;
  {
    // Only the copy is made under the lock; the source runs after it, so it may call back in here
    // without deadlock.
    std::lock_guard lock(g_mutex);
    source = g_source;
  }
  return source ? source() : DisplaySettings{};
}

}  // namespace ui
