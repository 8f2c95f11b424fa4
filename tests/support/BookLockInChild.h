#pragma once
// Another program's whole-book step (a restore, a compaction) holding the
// book's lock: a forked child that takes the lock on the book and keeps it
// until End() or the object's end.
#include <unistd.h>

#include <QString>
#include <chrono>
#include <string>

#include "platform/db/BookLock.h"
#include "support/ChildEnd.h"

namespace testsupport {

class BookLockInChild {
 public:
  explicit BookLockInChild(const QString& book) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(m_release) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(m_release[1]);
      ::close(ready[0]);
      plat::db::BookLock lock;
      const char held = lock.Take(book) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &held, 1);
      char end;
      (void)!::read(m_release[0], &end, 1);  // until the parent lets go
      ::_exit(0);
    }
    ::close(m_release[0]);
    ::close(ready[1]);
    char held = 0;
    m_held = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
  }
  ~BookLockInChild() { End(); }
  BookLockInChild(const BookLockInChild&) = delete;
  BookLockInChild& operator=(const BookLockInChild&) = delete;

  bool Held() const { return m_held; }
  pid_t Pid() const { return m_pid; }
  // Lets the lock go; how the child ended ("exit 0" when it held and let go).
  std::string End() {
    if (m_pid <= 0) return m_end;
    ::close(m_release[1]);
    m_end = ChildEnd(m_pid, std::chrono::seconds(10));
    m_pid = 0;
    return m_end;
  }

 private:
  int m_release[2] = {-1, -1};
  pid_t m_pid = -1;
  bool m_held = false;
  std::string m_end;
};

}  // namespace testsupport
