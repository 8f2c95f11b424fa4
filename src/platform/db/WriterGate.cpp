#include "platform/db/WriterGate.h"

#include <QHash>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

std::mutex g_gateMutex;
std::condition_variable g_opened;
QHash<QString, int> g_closed;  // priority writers per definition

using Clock = std::chrono::steady_clock;

struct PollState {
  Clock::time_point deadline;
};

int PollEveryMillisecond(void* state, int /*attempts*/) {
  const auto* poll = static_cast<const PollState*>(state);
  if (Clock::now() >= poll->deadline) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

}  // namespace

void WriterGate::WaitTurn(const QString& defName, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(g_gateMutex);
  if (g_closed.value(defName, 0) == 0) return;
  g_opened.wait_for(lock, limit, [&] { return g_closed.value(defName, 0) == 0; });
}

WriterGate::Priority::Priority(const QString& defName) : m_defName(defName) {
  std::lock_guard<std::mutex> lock(g_gateMutex);
  ++g_closed[m_defName];
}

WriterGate::Priority::~Priority() {
  {
    std::lock_guard<std::mutex> lock(g_gateMutex);
    if (--g_closed[m_defName] <= 0) g_closed.remove(m_defName);
  }
  g_opened.notify_all();
}

void WriterGate::BeginPolling(sqlite3* db, std::chrono::milliseconds limit) {
  PollState poll{Clock::now() + limit};
  sqlite3_busy_handler(db, PollEveryMillisecond, &poll);
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  // Back to the wait every handle of the pool has.
  sqlite3_busy_timeout(db, int(kBusyLimit.count()));
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, QStringLiteral("BEGIN IMMEDIATE"));
}

}  // namespace plat::db
