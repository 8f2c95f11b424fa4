/*
 * Holds the program's one replaceable time source, guarded by a mutex.
 */
#include "platform/base/Clock.h"

#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
std::function<QDateTime()> g_source;
}  // namespace

QDateTime Clock::Now() {
  // Copied under the lock but called after its release, so a source may itself call SetSource
  // without deadlock.
  std::function<QDateTime()> source;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    source = g_source;
  }
  return source ? source() : QDateTime::currentDateTime();
}

void Clock::SetSource(std::function<QDateTime()> source) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_source = std::move(source);
}

void Clock::SetFixed(const QDateTime& local) {
  SetSource([local] { return local; });
}

}  // namespace plat
