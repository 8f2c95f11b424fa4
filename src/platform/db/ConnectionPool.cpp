/*
 * Lends out database handles by definition name and takes them back for reuse. Checkout reserves a
 * place under the mutex, then takes an idle handle or opens a new one; Checkin cleans the handle
 * and either queues it as idle or closes it. One mutex guards the definitions, their counts and
 * the open or closed state, and one condition variable links checkouts, checkins and CloseAll.
 * Opening, rolling back, checkpointing and closing handles happen outside the mutex, so slow file
 * work on one book does not stall the others.
 */
#include "platform/db/ConnectionPool.h"

#include <QDebug>
#include <utility>

#include "platform/base/AppException.h"
#include "platform/db/KeptLog.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"

namespace plat::db {

std::atomic<qint64> ConnectionPool::s_openCount{0};
std::atomic<int> ConnectionPool::s_liveCount{0};

ConnectionPool& ConnectionPool::instance() {
  static ConnectionPool pool;
  return pool;
}

ConnectionPool::~ConnectionPool() {
  std::vector<sqlite3*> toClose;
  for (auto& entry : m_defs) DrainIdle(entry.second, toClose);
  CloseHandles(toClose);
}

void ConnectionPool::AddDefinition(const QString& defName, const QString& path, const QByteArray& password,
                                   bool readOnly, PoolLimits limits, const QStringList& requiredTables) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_defs.count(defName)) {
    throw DbError(QStringLiteral("connection definition [%1] already exists").arg(defName));
  }
  Definition& def = m_defs[defName];
  def.path = path;
  def.password = password;
  def.readOnly = readOnly;
  def.requiredTables = requiredTables;
  def.limits = limits;
  // A number of its own for each registration lets Checkin tell a handle of an earlier definition
  // from one of the current definition under the same name.
  def.generation = m_nextGeneration++;
  def.lastSweep = std::chrono::steady_clock::now();
  m_active = true;
}

void ConnectionPool::RemoveDefinition(const QString& defName) {
  std::vector<sqlite3*> toClose;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_defs.find(defName);
    if (it == m_defs.end()) return;
    DrainIdle(it->second, toClose);
    m_defs.erase(it);
  }
  CloseHandles(toClose);
}

void ConnectionPool::RemoveAllDefinitions() {
  std::vector<sqlite3*> toClose;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_defs) DrainIdle(entry.second, toClose);
    m_defs.clear();
  }
  CloseHandles(toClose);
}

bool ConnectionPool::HasDefinition(const QString& defName) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_defs.count(defName) != 0;
}

ConnectionPool::DefinitionInfo ConnectionPool::Describe(const QString& defName) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_defs.find(defName);
  if (it == m_defs.end()) throw DbError(QStringLiteral("connection definition [%1] not found").arg(defName));
  // Returns copies, which stay valid after the definition is removed.
  return DefinitionInfo{it->second.path, it->second.password, it->second.readOnly, it->second.requiredTables};
}

bool ConnectionPool::CloseAll(std::chrono::milliseconds waitForCheckedOut) {
  std::vector<sqlite3*> toClose;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // While this count is above zero, Checkout waits and Checkin closes returned handles instead
    // of pooling them. The wait below releases the mutex, without which no handle could be checked
    // in.
    ++m_closers;
    const bool drained = m_cv.wait_for(lock, waitForCheckedOut, [this] { return m_checkedOut == 0; });
    --m_closers;
    if (drained) {
      m_active = false;
      for (auto& entry : m_defs) DrainIdle(entry.second, toClose);
    }
    // Wakes the checkouts held back by m_closers. After a drain they find the pool closed and
    // throw; after a timeout they go on as usual, unless another CloseAll is still waiting.
    m_cv.notify_all();
    if (!drained) return false;
  }
  // The log is copied in and emptied, but for a book that takes no writes
  // (damaged) or keeps its log out (KeptLog.h): it and its log stay as they are.
  for (sqlite3* db : toClose) {
    if (!HandleWritesRefused(db)) CheckpointBook(db, SQLITE_CHECKPOINT_TRUNCATE);
  }
  CloseHandles(toClose);
  return true;
}

void ConnectionPool::SetActive(bool active) {
  std::vector<sqlite3*> toClose;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active = active;
    if (!active) {
      for (auto& entry : m_defs) DrainIdle(entry.second, toClose);
    }
  }
  CloseHandles(toClose);
}

bool ConnectionPool::Active() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_active;
}

qint64 ConnectionPool::OpenCount() { return s_openCount.load(); }

int ConnectionPool::LiveHandleCount() { return s_liveCount.load(); }

int ConnectionPool::IdleCount(const QString& defName) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_defs.find(defName);
  return it == m_defs.end() ? 0 : int(it->second.idle.size());
}

int ConnectionPool::CheckedOutCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_checkedOut;
}

ConnectionPool::Lease ConnectionPool::Checkout(const QString& defName) {
  Lease lease;
  lease.defName = defName;
  QString path;
  QByteArray password;
  bool readOnly = false;
  QStringList requiredTables;
  std::vector<sqlite3*> toClose;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_closers == 0; });
    if (!m_active) throw DbError(QStringLiteral("the connection pool is closed"));
    const auto it = m_defs.find(defName);
    if (it == m_defs.end()) {
      throw DbError(QStringLiteral("connection definition [%1] not found").arg(defName));
    }
    Definition& def = it->second;
    SweepExpired(def, std::chrono::steady_clock::now(), toClose);
    if (!def.idle.empty()) {
      // Taking the newest handle leaves the older ones untouched at the front, where they can
      // expire.
      lease.db = def.idle.back().db;
      def.idle.pop_back();
    } else if (def.checkedOut + int(def.idle.size()) >= def.limits.maxItems) {
      // The idle queue is empty here, so checkedOut alone decides: with maxItems 2 and two handles
      // out, a third checkout throws at once instead of waiting.
      throw DbError(QStringLiteral("connection definition [%1]: all %2 connections are in use")
                        .arg(defName)
                        .arg(def.limits.maxItems));
    }
    lease.generation = def.generation;
    path = def.path;
    password = def.password;
    readOnly = def.readOnly;
    requiredTables = def.requiredTables;
    // The place is taken before the mutex is released, so opens running in parallel count against
    // maxItems and CloseAll waits for a handle that is still being opened.
    ++def.checkedOut;
    ++m_checkedOut;
  }
  CloseHandles(toClose);
  if (lease.db) return lease;
  try {
    // A save opens its handle inside the wait it promises (kSaveWaitLimit),
    // not after the engine's longer one: a book another program holds for a
    // restore or compaction is told as busy within it.
    lease.db = OpenKeyedHandle(path, password, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite,
                               requiredTables, kNewFilePageSize, readOnly ? kBusyLimit : kSaveWaitLimit);
    // No commit reaches a book found damaged, or a file that is no longer the
    // one opened; no checkpoint a book that keeps its log out.
    if (!readOnly) {
      GuardWrites(lease.db, path);
      CheckpointAutomatically(lease.db);
    }
  } catch (...) {
    Checkin(lease);  // gives the reserved place back
    throw;
  }
  ++s_openCount;
  ++s_liveCount;
  return lease;
}

void ConnectionPool::Checkin(Lease& lease) noexcept {
  // Emptying the lease makes its Connection read as not connected, so a second Close does not
  // check in again. Each checkout must be matched by one checkin, because m_checkedOut drops even
  // when the handle is null.
  sqlite3* db = std::exchange(lease.db, nullptr);
  const bool reusable = db && Reusable(db);
  std::vector<sqlite3*> toClose;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_checkedOut;
    const auto it = m_defs.find(lease.defName);
    // If a name was registered as generation 1, removed and registered again as 2, a handle of
    // generation 1 is closed here and leaves the new definition's count alone.
    const bool current = it != m_defs.end() && it->second.generation == lease.generation;
    if (current) --it->second.checkedOut;
    if (db) {
      if (current && reusable && m_active && m_closers == 0) {
        const TimePoint now = std::chrono::steady_clock::now();
        it->second.idle.push_back(Idle{db, now});
        SweepExpired(it->second, now, toClose);
      } else {
        toClose.push_back(db);
      }
    }
    // CloseAll may be waiting for m_checkedOut to reach zero.
    m_cv.notify_all();
  }
  CloseHandles(toClose);
}

bool ConnectionPool::Reusable(sqlite3* db) noexcept {
  if (sqlite3_next_stmt(db, nullptr)) {
    qWarning("a database handle came back with a live statement; it is closed, not pooled");
    return false;
  }
  if (!sqlite3_get_autocommit(db)) {
    // A save that died half-way leaves nothing behind.
    if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  }
  return true;
}

void ConnectionPool::SweepExpired(Definition& def, TimePoint now, std::vector<sqlite3*>& toClose) {
  if (now - def.lastSweep < std::chrono::milliseconds(def.limits.cleanupMs)) return;
  def.lastSweep = now;
  const auto expire = std::chrono::milliseconds(def.limits.expireMs);
  // The newest handle on a book this program writes stays for the program's
  // life: its read lock is what shows another program (BookHolders.h) that
  // this one has the book open, and without it a restore there would replace
  // the book under this program's open windows.
  const size_t keep = def.readOnly ? 0 : 1;
  // Handles queue in order of return, so the loop can stop at the first one still fresh. With the
  // default ten minutes, handles idle for 12, 11 and 1 minutes lose the first two.
  while (def.idle.size() > keep && now - def.idle.front().lastUse >= expire) {
    toClose.push_back(def.idle.front().db);
    def.idle.pop_front();
  }
}

// Unlike a sweep, this takes the last handle too. The caller holds m_mutex and passes toClose to
// CloseHandles once it is released.
void ConnectionPool::DrainIdle(Definition& def, std::vector<sqlite3*>& toClose) {
  for (const Idle& idle : def.idle) toClose.push_back(idle.db);
  def.idle.clear();
}

void ConnectionPool::CloseHandles(const std::vector<sqlite3*>& handles) noexcept {
  for (sqlite3* db : handles) {
    CloseHandle(db);
    // Balances the increment Checkout makes after a successful open.
    --s_liveCount;
  }
}

}  // namespace plat::db
