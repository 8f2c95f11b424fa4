#pragma once
// The engine's default file system with the flushes of each file counted:
// registered as the default while it lives, so that every handle opened
// meanwhile goes through it. One at a time.
#include <QHash>
#include <QString>
#include <mutex>

namespace dbtest {

class SyncCountingVfs {
 public:
  SyncCountingVfs();
  ~SyncCountingVfs();
  SyncCountingVfs(const SyncCountingVfs&) = delete;
  SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

  // The flushes (xSync) of the file at `path` so far.
  int Syncs(const QString& path) const;

  void Count(const QString& path);

 private:
  mutable std::mutex m_mutex;
  QHash<QString, int> m_syncs;
};

}  // namespace dbtest
