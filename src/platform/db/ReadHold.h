#pragma once
// A database file held against a replacement for as long as this program
// reads it through handles of its own: a read lock on the engine's shared
// range, taken on the open file description of the file's kept descriptor
// (KeptDescriptors.h). A step replacing the file in another program takes a
// write lock there (plat::db::BookLock) and is refused meanwhile; the
// engine's readers and writers pass, this program's own handles included.
//
// Unlike the engine's locks, which belong to the process (the engine's own
// unlock of the range, or the close of any descriptor of the file, drops
// them), a lock of an open file description lasts until it is let go here,
// whatever handles open and close on the file meanwhile. Another program sees
// no process id for it (-1).
#include <QString>

#include "platform/db/KeptDescriptors.h"

namespace plat::db {

class ReadHold {
 public:
  ReadHold() = default;
  ~ReadHold();
  ReadHold(const ReadHold&) = delete;
  ReadHold& operator=(const ReadHold&) = delete;

  // Holds the file now at `path`. 0 when it is held, or when it cannot be
  // held by such a lock at all (no file there, a file system without these
  // locks: Held() then answers false); else the process id of the program
  // that holds the file for writing (-1 when unknown), and nothing is held.
  qint64 Take(const QString& path);
  // Lets the file go. Nothing when nothing is held.
  void Release() noexcept;
  bool Held() const { return m_held; }
  // The descriptor of the held file; -1 when nothing is held. Never close it.
  int Fd() const { return m_held ? m_file.Fd() : -1; }

 private:
  KeptFile m_file;
  bool m_held = false;
};

}  // namespace plat::db
