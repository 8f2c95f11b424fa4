#pragma once
// Named connection definitions and the pool of physical handles behind them.
// Registering a definition opens nothing; a Connection checks a handle out on
// Open and back in on Close. Opening a keyed file costs tens of milliseconds
// (key derivation), so idle handles are kept per definition (last used first)
// and reused; one handle serves one thread at a time. Thread-safe.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

struct sqlite3;

namespace plat::db {

struct PoolLimits {
  int cleanupMs = 36000;  // least time between two sweeps for expired idle handles
  int expireMs =
      600000;           // an idle handle unused this long is closed (but the last of a read-write definition)
  int maxItems = 1000;  // handles per definition, checked out and idle together
};

class ConnectionPool {
 public:
  static ConnectionPool& instance();
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // DbError when the name is taken. Registering also reopens a pool that
  // CloseAll or SetActive(false) closed. Every handle of the definition is
  // refused unless its file holds requiredTables (see OpenKeyedHandle).
  void AddDefinition(const QString& defName, const QString& path, const QByteArray& password, bool readOnly,
                     PoolLimits limits = {}, const QStringList& requiredTables = {});
  // Idle handles of the definition are closed now, checked-out ones when they
  // come back (also after the name was registered again).
  void RemoveDefinition(const QString& defName);
  void RemoveAllDefinitions();
  bool HasDefinition(const QString& defName) const;
  struct DefinitionInfo {
    QString path;
    QByteArray password;
    bool readOnly = false;
    QStringList requiredTables;
  };
  // DbError when the name is not registered.
  DefinitionInfo Describe(const QString& defName) const;

  // For exclusive work on the files: holds new checkouts back, waits up to
  // waitForCheckedOut for every checked-out handle to come back, then
  // checkpoints and closes every handle and leaves the pool closed. False (and
  // the pool open as before) when a handle is still out.
  bool CloseAll(std::chrono::milliseconds waitForCheckedOut);
  // A closed pool refuses checkouts with DbError; closing it closes the idle handles.
  void SetActive(bool active);
  bool Active() const;

  // Observation for tests and diagnostics.
  static qint64 OpenCount();     // physical opens by the pool since the start
  static int LiveHandleCount();  // physical handles of the pool open now
  int IdleCount(const QString& defName) const;
  int CheckedOutCount() const;

  // A handle on loan; used by Connection.
  struct Lease {
    sqlite3* db = nullptr;
    QString defName;
    quint64 generation = 0;
  };
  // Reuses an idle handle or opens one (DbError on failure: missing file, wrong key, ...).
  Lease Checkout(const QString& defName);
  // Rolls back an open transaction and keeps the handle for reuse, or closes
  // it when its definition is gone or was registered again, or a statement
  // on it is still alive.
  void Checkin(Lease& lease) noexcept;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Idle {
    sqlite3* db;
    TimePoint lastUse;
  };
  struct Definition {
    QString path;
    QByteArray password;
    bool readOnly = false;
    QStringList requiredTables;
    PoolLimits limits;
    quint64 generation = 0;
    int checkedOut = 0;
    std::deque<Idle> idle;  // oldest first; checkout takes the back
    TimePoint lastSweep;
  };

  ConnectionPool() = default;
  static void SweepExpired(Definition& def, TimePoint now, std::vector<sqlite3*>& toClose);
  static void DrainIdle(Definition& def, std::vector<sqlite3*>& toClose);
  static void CloseHandles(const std::vector<sqlite3*>& handles) noexcept;
  static bool Reusable(sqlite3* db) noexcept;

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::map<QString, Definition> m_defs;
  quint64 m_nextGeneration = 1;
  int m_checkedOut = 0;
  int m_closers = 0;  // CloseAll calls waiting for checked-out handles
  bool m_active = true;

  static std::atomic<qint64> s_openCount;
  static std::atomic<int> s_liveCount;
};

}  // namespace plat::db
