#pragma once
// Base of every window that starts workers. It counts the workers that run on
// the window's behalf and keeps the window object alive until the last one has
// ended: openers hand a finished window to ReleaseWindow instead of deleting it.
#include <mutex>

class QObject;
class QWidget;

namespace plat::ui {

class WorkerHost {
 public:
  WorkerHost() = default;
  virtual ~WorkerHost();
  WorkerHost(const WorkerHost&) = delete;
  WorkerHost& operator=(const WorkerHost&) = delete;

  // Workers started on this window that have not ended yet.
  int ActiveWorkers() const;
  // True once the window was handed to ReleaseWindow: its hand-back steps are skipped.
  bool Released() const;
  // A window where stopping half-way makes no sense sets this; its close handler
  // then asks CloseAllowed() and keeps the window open while a worker runs.
  bool RefuseCloseWhileBusy = false;
  bool CloseAllowed() const;

  // Worker bookkeeping, used by TMyAnonymousProcedure.
  void AcquireWorker();
  void ReleaseWorker();

 private:
  friend void ReleaseWindow(QWidget* window);
  void Release(QObject* deleteTarget);

  mutable std::mutex m_mutex;
  int m_active = 0;
  bool m_released = false;
  bool m_deleteQueued = false;
  QObject* m_deleteTarget = nullptr;
};

// Ends the life of a window that its opener is done with (after a modal run, or
// when a tab window closes): hides it, drops its wait overlays, and deletes it
// as soon as none of its workers runs any more, without waiting for them here.
// A window that is no WorkerHost is deleted at the next event-loop pass.
void ReleaseWindow(QWidget* window);

}  // namespace plat::ui
