/*
 * Orders the writers of this process before they ask the engine for its write lock. WaitTurn holds
 * ordinary writers back while a Priority object lives for the same definition, and BeginInLine
 * lets the writers of one file try in the order they came. Both waits end at a time limit and the
 * writer then goes on, so they give precedence, not exclusion; the engine's lock decides who
 * writes.
 */
#include "platform/db/WriterGate.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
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

// The ordinary writers of this process waiting for each file, in the order
// they came (tickets).
std::mutex g_lineMutex;
// Shared by the lines of all files, so each change must wake every waiter to test its own line.
std::condition_variable g_lineMoved;
std::map<QByteArray, std::deque<quint64>> g_lines;
quint64 g_lastTicket = 0;

// A writer's place in the line of its file, left on every way out.
class PlaceInLine {
 public:
  // Returns at the deadline too, with the ticket still in the line, so the writer need not be
  // first by then.
  PlaceInLine(const QByteArray& file, Clock::time_point deadline) : m_file(file) {
    std::unique_lock<std::mutex> lock(g_lineMutex);
    m_ticket = ++g_lastTicket;
    g_lines[m_file].push_back(m_ticket);
    g_lineMoved.wait_until(lock, deadline, [this] { return g_lines[m_file].front() == m_ticket; });
  }
  ~PlaceInLine() {
    {
      const std::lock_guard<std::mutex> lock(g_lineMutex);
      auto line = g_lines.find(m_file);
      // Searched for, not popped, as a writer whose wait ran out may leave from the middle: 5, 6,
      // 7 becomes 5, 7.
      line->second.erase(std::find(line->second.begin(), line->second.end(), m_ticket));
      if (line->second.empty()) g_lines.erase(line);
    }
    g_lineMoved.notify_all();
  }
  PlaceInLine(const PlaceInLine&) = delete;
  PlaceInLine& operator=(const PlaceInLine&) = delete;

 private:
  QByteArray m_file;
  quint64 m_ticket = 0;
};

struct PollState {
  Clock::time_point deadline;
};

// Returning 0 makes the engine give up with its busy error; 1 makes it try the lock again.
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

// Priority writers are counted, so with two of them on a definition the gate opens only when the
// second has left.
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
  // The handler points at this local, so it must be replaced before the function returns or
  // throws.
  PollState poll{Clock::now() + limit};
  sqlite3_busy_handler(db, PollEveryMillisecond, &poll);
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  // Back to the wait every handle of the pool has.
  sqlite3_busy_timeout(db, int(kBusyLimit.count()));
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, QStringLiteral("BEGIN IMMEDIATE"));
}

void WriterGate::BeginInLine(sqlite3* db, std::chrono::milliseconds limit) {
  // One deadline covers both waits: of 500 ms, 450 spent in the line leave 50 for polling.
  const Clock::time_point deadline = Clock::now() + limit;
  const char* file = sqlite3_db_filename(db, "main");
  // Held until the function ends, so the next writer starts polling once this one has begun its
  // transaction or failed.
  const PlaceInLine place(QByteArray(file ? file : ""), deadline);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  BeginPolling(db, std::max(left, std::chrono::milliseconds(1)));
}

}  // namespace plat::db
