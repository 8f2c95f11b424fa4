#include "records/DocumentChangeFollower.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <mutex>

namespace records {

struct DocumentChangeFollower::Entry {
  QPointer<QObject> context;
  std::function<void()> react;
  std::atomic<bool> waiting{false};  // a call is queued and has not run yet
  std::atomic<bool> followed{true};  // false once the follower is gone
};

namespace {

std::mutex g_followersMutex;

}  // namespace

std::vector<std::shared_ptr<DocumentChangeFollower::Entry>>& DocumentChangeFollower::Followers() {
  static std::vector<std::shared_ptr<Entry>> followers;
  return followers;
}

DocumentChangeFollower::DocumentChangeFollower(QObject* context, std::function<void()> react)
    : m_entry(std::make_shared<Entry>()) {
  m_entry->context = context;
  m_entry->react = std::move(react);
  std::lock_guard<std::mutex> lock(g_followersMutex);
  Followers().push_back(m_entry);
}

DocumentChangeFollower::~DocumentChangeFollower() {
  // Under the lock: a note being sent from another thread finishes first.
  std::lock_guard<std::mutex> lock(g_followersMutex);
  m_entry->followed = false;
  std::erase(Followers(), m_entry);
}

void DocumentChangeFollower::NoteChanged() noexcept {
  std::lock_guard<std::mutex> lock(g_followersMutex);
  for (const std::shared_ptr<Entry>& entry : Followers()) {
    QObject* context = entry->context.data();
    if (context == nullptr || entry->waiting.exchange(true)) continue;
    // Queued even on the context's own thread, so that the caller's work
    // (a save's reply, the rest of a batch) is never held up by the reaction.
    const bool queued = QMetaObject::invokeMethod(
        context,
        [entry] {
          entry->waiting = false;
          if (entry->followed) entry->react();
        },
        Qt::QueuedConnection);
    if (!queued) entry->waiting = false;
  }
}

}  // namespace records
