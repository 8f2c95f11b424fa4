#pragma once
// The bytes of a signed file, checked once and kept where no other account
// can change them: what runs is what was verified, not whatever lies at the
// file's path by the time it runs.
#include <QByteArray>
#include <QString>

namespace plat::os {

// The prefix of the private folders in the temporary folder; a folder also
// holds "pid", the process that uses it, once that process runs.
inline const QString kPrivateFolderPrefix = QStringLiteral("zoravin-upgrade.");

// True when no account but this one (and root) can add, remove or rename an
// entry of `folder`: it belongs to this account or to root, and neither its
// group nor others may write it unless its sticky bit keeps each entry to its
// owner (as /tmp's does).
bool FolderKeepsEntriesPrivate(const QString& folder);

struct VerifiedCopy {
  QString path;     // the copy, in a folder of its own (mode 0700) in `parent`; empty on failure
  QString failure;  // the system's words: what went wrong, for the error log
};

// Reads `file` once, checks its detached signature ("<file>.sig") against the
// raw Ed25519 `publicKey` on the bytes read, and writes those bytes into a new
// private folder in `parent` (a folder FolderKeepsEntriesPrivate must hold).
VerifiedCopy CopyVerified(const QString& file, const QByteArray& publicKey, const QString& parent);

}  // namespace plat::os
