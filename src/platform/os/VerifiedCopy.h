#pragma once
// The bytes of a signed file, checked once and kept where no other account
// can reach them: what runs is what was verified, not whatever lies at the
// file's path (or at any other path) by the time it runs.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace plat::os {

// The prefix of the work folders the upgrader makes in the temporary folder;
// a folder holds "pid", the process that uses it, once that process runs.
inline const QString kPrivateFolderPrefix = QStringLiteral("zoravin-upgrade.");

// True when no account but this one (and root) can add, remove or rename an
// entry of `folder` or of any folder on its path: each belongs to this
// account or to root, and neither its group nor others may write it unless
// its sticky bit keeps each entry to its owner (as /tmp's does). A folder
// another account may rename away could be put back as a folder of its own,
// with files of its own, under the same path.
bool FolderKeepsEntriesPrivate(const QString& folder);

// What keeps a folder from FolderKeepsEntriesPrivate: it is not there, it is
// no folder, or a folder on its path (`at`: the folder itself or one above
// it) belongs to another account or lets group or others rename its entries.
struct PrivateFolderFault {
  enum Kind { Missing, NotAFolder, OtherOwner, OpenToOthers } kind = Missing;
  QString at;
  uid_t owner = 0;
  mode_t mode = 0;
};
std::optional<PrivateFolderFault> PrivateFolderFaultOf(const QString& folder);

// The temporary folder as the environment names it (TMPDIR, else /tmp),
// there or not: the one the upgrader is given.
QString TemporaryFolder();

// The verified bytes in an unnamed file of this process (a memory file,
// sealed against any change): no folder holds it, so nobody can rename
// another file over it.
class VerifiedCopy {
 public:
  VerifiedCopy() = default;
  ~VerifiedCopy();
  VerifiedCopy(VerifiedCopy&& other) noexcept;
  VerifiedCopy& operator=(VerifiedCopy&& other) noexcept;
  VerifiedCopy(const VerifiedCopy&) = delete;
  VerifiedCopy& operator=(const VerifiedCopy&) = delete;

  // The descriptor of the copy (close-on-exec), -1 on failure.
  int Fd() const { return m_fd; }
  // The system's words: what went wrong, for the error log; empty once made.
  QString failure;

 private:
  friend VerifiedCopy CopyVerified(const QString& file, const QByteArray& publicKey);
  int m_fd = -1;
};

// Reads `file` once, checks its detached signature ("<file>.sig") against the
// raw Ed25519 `publicKey` on the bytes read, and puts those bytes into a copy.
VerifiedCopy CopyVerified(const QString& file, const QByteArray& publicKey);

}  // namespace plat::os
