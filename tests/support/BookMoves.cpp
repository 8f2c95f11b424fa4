/*
 * Puts its own link() and rename() in front of the C library's, reports the moves that match the
 * watched paths to a callback and can make link() fail. The watch and HardLinksRefused objects
 * switch this on and off through the globals below. There is one set of them per process, so a
 * second watch replaces the paths and the callback of the first.
 */
#include "support/BookMoves.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "support/HardLinksRefused.h"

namespace testsupport {
namespace {

std::atomic<bool> g_linksRefused{false};
std::atomic<int> g_linksRefusedCount{0};

std::mutex g_watchMutex;
QByteArray g_book;
QByteArray g_aside;
std::function<void(BookMove)> g_at;
std::atomic<bool> g_watched{false};

// The watch's callback for a move onto `to`; empty when none watches it.
std::function<void(BookMove)> WatchOf(const char* to, const QByteArray& name) {
  if (!g_watched || to == nullptr) return {};
  const std::lock_guard<std::mutex> lock(g_watchMutex);
  // Hands out a copy, so the callback runs without the mutex held; a callback that moves files
  // itself would otherwise lock it twice.
  return name == to ? g_at : std::function<void(BookMove)>();
}

}  // namespace

BookMovesWatched::BookMovesWatched(const QString& book, const QString& aside,
                                   std::function<void(BookMove)> at) {
  const std::lock_guard<std::mutex> lock(g_watchMutex);
  g_book = QFile::encodeName(book);
  g_aside = QFile::encodeName(aside);
  g_at = std::move(at);
  g_watched = true;
}

BookMovesWatched::~BookMovesWatched() {
  g_watched = false;
  const std::lock_guard<std::mutex> lock(g_watchMutex);
  g_at = {};
}

HardLinksRefused::HardLinksRefused() {
  g_linksRefusedCount = 0;
  g_linksRefused = true;
}

HardLinksRefused::~HardLinksRefused() { g_linksRefused = false; }

int HardLinksRefused::Refused() const { return g_linksRefusedCount; }

}  // namespace testsupport

extern "C" int link(const char* from, const char* to) {
  using namespace testsupport;
  if (g_watched) {
    // The book linked onto its set-aside name, or onto any other (its kept name).
    if (const auto at = WatchOf(to, g_aside) ? WatchOf(to, g_aside) : WatchOf(from, g_book)) {
      at(BookMove::SettingAside);
    }
  }
  if (g_linksRefused) {
    ++g_linksRefusedCount;
    errno = EPERM;
    return -1;
  }
  // linkat() with these arguments does the work of link() without coming back into this function.
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int rename(const char* from, const char* to) {
  using namespace testsupport;
  // RTLD_NEXT skips this definition; a plain call to rename() would recurse.
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  if (g_watched && to != nullptr && QByteArray(to).endsWith("/book.replacing")) {
    std::function<void(BookMove)> journal;
    {
      const std::lock_guard<std::mutex> lock(g_watchMutex);
      journal = g_at;
    }
    if (journal) journal(BookMove::NamingJournal);
  }
  // Fetched once, so TookName goes to the same callback as TakingName even if the watch ends in
  // between.
  const auto at = g_watched ? WatchOf(to, g_book) : std::function<void(BookMove)>();
  if (at) at(BookMove::TakingName);
  const int done = real(from, to);
  if (at && done == 0) at(BookMove::TookName);
  return done;
}
