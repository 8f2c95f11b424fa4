#pragma once
// Whoever shows figures of the book's bills and invoices (the start page's
// counts of today) learns through a follower that one was saved, voided,
// restored or deleted, right after its commit, without reading the book
// itself. The save engine and the status changes tell every follower.
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace records {

class DocumentChangeFollower {
 public:
  // `react` runs on the thread of `context`, through its event loop, after a
  // change is noted: once for all the changes noted while an earlier call still
  // waits, so a run of thousands of saves asks for a handful of calls. It is
  // never called once the follower or the context is gone.
  DocumentChangeFollower(QObject* context, std::function<void()> react);
  ~DocumentChangeFollower();
  DocumentChangeFollower(const DocumentChangeFollower&) = delete;
  DocumentChangeFollower& operator=(const DocumentChangeFollower&) = delete;

  // A bill or an invoice changed and the change is committed. Any thread; never throws.
  static void NoteChanged() noexcept;

 private:
  struct Entry;
  // Every follower alive, under the lock of the .cpp file.
  static std::vector<std::shared_ptr<Entry>>& Followers();
  std::shared_ptr<Entry> m_entry;
};

}  // namespace records
