#pragma once
// Files and folders a run makes in a folder other accounts may reach (a
// shared backup folder, a stick, a folder of 1777 like /tmp): each is made
// new under a name no other run can hold (a random part, O_EXCL), never
// through a link, private to this account (files 0600, folders 0700 whatever
// the umask), and held (an flock on its descriptor) while the run that made
// it uses it, so that what a run that ended left is told from what a run
// still uses. Nothing found under such a name is followed, reused or
// emptied unless it is provably a leftover of this account's own.
#include <sys/types.h>

#include <QString>
#include <functional>
#include <optional>

#include "platform/fs/ModeText.h"

namespace plat::fs {

// The first folder on a path (the folder itself included) whose entries
// another account may add, rename or remove, and why.
struct OpenFolder {
  QString folder;
  uid_t owner = 0;
  bool ownedByOther = false;  // neither this account's nor root's
};

// Nothing when no account but this one (and root) can rename or remove an
// entry of `folder` or of any folder on its path: each belongs to this
// account or to root, and neither its group nor others may write it unless
// its sticky bit keeps each entry to its owner (as /tmp's does) or the
// group's write is the owner's alone (GroupOfOwnerAlone). A folder that is
// not there (or not a folder) is nothing to tell either; its creation fails
// on its own.
std::optional<OpenFolder> FolderOpenToOthers(const QString& folder);

// The group is the owner's own: no other account is a member of it, by the
// group's list or as its primary group (a private group, as the systems that
// give each account one and a umask of 002 make every new folder's group).
bool GroupOfOwnerAlone(gid_t gid, uid_t owner);

// A file or folder this run made and holds. Closing the descriptor (the
// destructor) lets the hold go; it removes nothing.
class HeldEntry {
 public:
  HeldEntry() = default;
  HeldEntry(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}
  ~HeldEntry();
  HeldEntry(HeldEntry&& other) noexcept;
  HeldEntry& operator=(HeldEntry&& other) noexcept;
  HeldEntry(const HeldEntry&) = delete;
  HeldEntry& operator=(const HeldEntry&) = delete;

  bool Made() const { return m_fd >= 0; }
  const QString& Path() const { return m_path; }
  // A file: open for writing; a folder: open for reading. -1 when not made.
  int Fd() const { return m_fd; }
  // The system's error number when it was not made.
  int error = 0;

 private:
  QString m_path;
  int m_fd = -1;
};

// A new file in `folder` named prefix + six random letters or digits +
// suffix, opened for writing (O_EXCL, O_NOFOLLOW), of mode 0600, checked
// through its descriptor to be a file of this account with one name, and
// held. Not made (error set) when it cannot be.
HeldEntry CreateNewFile(const QString& folder, const QString& prefix, const QString& suffix = QString());
// A new folder in `folder` named prefix + six random letters or digits, of
// mode 0700, opened without following a link, checked through its descriptor
// to be a folder of this account, and held. Its path ends in "/".
HeldEntry CreateNewFolder(const QString& folder, const QString& prefix);

// Who holds the name `path` (a link is never followed).
enum class NameHolder { Nobody, ThisAccount, AnotherAccount };
// ThisAccount: a file or a link of this account, which this account may
// replace. AnotherAccount (its owner in *owner): a file or a link of another
// account, or something that is no file nor link (a folder, a device).
NameHolder HolderOfName(const QString& path, uid_t* owner = nullptr);

// What the operator reads when the name `path` is held by another account:
// "文件名【<path>】已被其他账户（<account>）的文件或链接占用，…".
QString NameOfAnotherAccountText(const QString& path, uid_t owner);

// Renames `from` over `to`, both in one folder: a link at `to` is replaced,
// never followed; a name no one held is taken only while still free (where
// the file system can tell), one another account holds is never replaced.
// 0 when done, else the error number (EEXIST: another account holds `to`,
// its owner in *owner).
int PlaceFile(const QString& from, const QString& to, uid_t* owner = nullptr);

// Removes from `folder` the entries `leftover(name)` selects that a run of
// this account left and no run holds any more: a file with one name, or a
// folder (emptied without following any link), of this account, that no
// descriptor holds. A link, an entry of another account and one in use stay;
// so does everything in a folder others may change (FolderOpenToOthers),
// where a name checked is not the entry then removed. Returns how many were
// removed.
int RemoveEndedRunsLeftovers(const QString& folder, const std::function<bool(const QString& name)>& leftover);

// Creates `folder` with its missing parents (new ones 0700) and gives a
// folder of this account there its owner's permission alone (0700). False
// when it is not a folder afterwards; a link or a folder of another account
// is left as it is.
bool MakePrivateFolder(const QString& folder);

}  // namespace plat::fs
