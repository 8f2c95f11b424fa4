#pragma once
// A database file held against every other program while this one replaces
// it: the engine's lock bytes of the file (pending, reserved and the shared
// range) held with a write lock, as the engine's own exclusive lock holds
// them. Another program's engine that opens the file meanwhile waits for its
// busy limit and then gives up; one that held it open already is found, and
// the lock is not taken. Taking the lock is therefore the check "is another
// program holding the file" and the hold until the act, in one step.
//
// POSIX locks belong to the process: while the lock is held no handle of this
// process may be opened or closed on the file (the engine's unlock would drop
// it), and Release closes the lock's descriptor, which drops every lock this
// process holds on the file. Take it with the pool closed; take it again after
// a handle of this process used the file. A copy of the held file is read
// through Fd(), never through a descriptor of its own.
//
// A file without write permission is held through a read-only descriptor: the
// answer is the same (another program holding it is found by its lock), but
// the hold is a read lock, which keeps writers out and lets readers in.
#include <QString>

namespace plat::db {

class BookLock {
 public:
  BookLock() = default;
  ~BookLock();
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;

  // Takes (or takes again) the lock on the file now at `path`. 0 when it is
  // held; else the process id of a program holding the file open (-1 when
  // unknown), and nothing is held.
  qint64 Take(const QString& path);
  // Lets the file go. Nothing when nothing is held.
  void Release() noexcept;
  bool Held() const { return m_fd >= 0; }
  // The descriptor the lock is held through; -1 when nothing is held. Never close it.
  int Fd() const { return m_fd; }

 private:
  int m_fd = -1;
  bool m_readOnly = false;
};

}  // namespace plat::db
