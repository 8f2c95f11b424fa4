/*
 * Ties the deletion of a window to the number of its running workers. ReleaseWindow leads to
 * Release, which queues the deletion at once when no worker runs; otherwise the last ReleaseWorker
 * queues it. The count and the flags change under one mutex, so the two sides cannot both queue
 * it.
 */
#include "platform/ui/WorkerHost.h"

#include <QWidget>
#include <QtGlobal>

#include "platform/ui/WaitOverlay.h"

namespace plat::ui {

WorkerHost::~WorkerHost() {
  std::lock_guard lock(m_mutex);
  if (m_active > 0) qCritical("a window was destroyed while %d of its workers still run", m_active);
}

int WorkerHost::ActiveWorkers() const {
  std::lock_guard lock(m_mutex);
  return m_active;
}

bool WorkerHost::Released() const {
  std::lock_guard lock(m_mutex);
  return m_released;
}

bool WorkerHost::CloseAllowed() const { return !(RefuseCloseWhileBusy && ActiveWorkers() > 0); }

void WorkerHost::AcquireWorker() {
  std::lock_guard lock(m_mutex);
  ++m_active;
}

void WorkerHost::ReleaseWorker() {
  QObject* toDelete = nullptr;
  {
    std::lock_guard lock(m_mutex);
    --m_active;
    // A worker booked after the release can bring the count to zero a second time; m_deleteQueued
    // keeps that from posting another deletion.
    if (m_active == 0 && m_released && !m_deleteQueued) {
      m_deleteQueued = true;
      toDelete = m_deleteTarget;
    }
  }
  // Posted after the lock is left: the window (and this object) may be gone as
  // soon as the GUI thread handles the deletion. deleteLater is thread-safe.
  if (toDelete != nullptr) toDelete->deleteLater();
}

void WorkerHost::Release(QObject* deleteTarget) {
  {
    std::lock_guard lock(m_mutex);
    if (m_released) return;
    m_released = true;
    m_deleteTarget = deleteTarget;
    if (m_active > 0) return;
    m_deleteQueued = true;
  }
  deleteTarget->deleteLater();
}

void ReleaseWindow(QWidget* window) {
  if (window == nullptr) return;
  window->hide();
  WaitOverlay::ForgetOwner(window);
  // WorkerHost is no QWidget, so this casts across from one base of the window to another, which
  // static_cast cannot do.
  if (auto* host = dynamic_cast<WorkerHost*>(window)) {
    host->Release(window);
  } else {
    window->deleteLater();
  }
}

}  // namespace plat::ui
