#pragma once
// Descriptors this process reads its database files through, one per file,
// kept open for as long as the file is the one at its path. Closing a
// descriptor of a file drops every POSIX lock the process holds on that file,
// the engine's own included: another program could then take the write lock
// or remove the log while our connections still use them. A descriptor is
// let go only once its file is no longer at its path (replaced or removed),
// when no program can reach that file by its name any more, and it is closed
// when the last caller still reading through it is done: its number is never
// handed to another file while a caller holds it.
#include <QString>
#include <memory>

namespace plat::db {

// A caller's hold on a kept descriptor: the descriptor stays open while the
// hold lives, even once its file has left its path.
class KeptFile {
 public:
  struct Open;
  KeptFile() = default;
  explicit KeptFile(std::shared_ptr<const Open> open) : m_open(std::move(open)) {}
  // The descriptor; -1 when the file could not be opened. Never close it.
  int Fd() const;

 private:
  std::shared_ptr<const Open> m_open;
};

// The kept read-only descriptor of the file now at `path` (opened at the
// first call).
KeptFile KeptDescriptor(const QString& path);

}  // namespace plat::db
