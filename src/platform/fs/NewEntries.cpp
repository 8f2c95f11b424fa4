#include "platform/fs/NewEntries.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <utility>

#include "platform/base/OperatorWords.h"
#include "platform/fs/Files.h"

namespace plat::fs {
namespace {

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

QString RandomPart() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString part;
  for (int i = 0; i < 6; ++i) part += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(62)]);
  return part;
}

// The attempts at a free random name before the folder is given up.
constexpr int kNameAttempts = 64;

QString InFolder(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Holds the entry behind `fd` for this run; a file system without such locks
// holds nothing, and what it keeps is then never taken for a leftover.
void Hold(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

HeldEntry NotMade(int error) {
  HeldEntry entry;
  entry.error = error;
  return entry;
}

// True when `fd` is `expected` as lstat saw it: the same file, still there.
bool SameAsSeen(int fd, const struct stat& seen) {
  struct stat now {};
  return ::fstat(fd, &now) == 0 && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino;
}

}  // namespace

bool GroupOfOwnerAlone(gid_t gid, uid_t owner) {
  const group* entry = ::getgrgid(gid);
  if (entry == nullptr) return false;
  const passwd* self = ::getpwuid(owner);
  const QByteArray ownerName = self != nullptr ? QByteArray(self->pw_name) : QByteArray();
  for (char** member = entry->gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (ownerName != *member) return false;
  }
  bool alone = true;
  ::setpwent();
  while (const passwd* account = ::getpwent()) {
    if (account->pw_gid == gid && account->pw_uid != owner) {
      alone = false;
      break;
    }
  }
  ::endpwent();
  return alone;
}

std::optional<OpenFolder> FolderOpenToOthers(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty()) return std::nullopt;
  const uid_t self = ::geteuid();
  for (QString path = canonical;; path = QFileInfo(path).path()) {
    struct stat info {};
    if (::stat(Encoded(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    const bool ownedByOther = info.st_uid != self && info.st_uid != 0;
    const bool groupWrites = (info.st_mode & S_IWGRP) != 0 && !GroupOfOwnerAlone(info.st_gid, info.st_uid);
    const bool othersWrite = (groupWrites || (info.st_mode & S_IWOTH) != 0) && (info.st_mode & S_ISVTX) == 0;
    // In a sticky folder only an entry's owner may rename it, and the entry
    // on the path (the folder checked before) is this account's or root's.
    if (ownedByOther || othersWrite) return OpenFolder{path, info.st_uid, ownedByOther};
    if (path == QStringLiteral("/")) return std::nullopt;
  }
}

HeldEntry::~HeldEntry() {
  if (m_fd >= 0) ::close(m_fd);
}

HeldEntry::HeldEntry(HeldEntry&& other) noexcept
    : error(other.error), m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)) {}

HeldEntry& HeldEntry::operator=(HeldEntry&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_path = std::move(other.m_path);
    error = other.error;
  }
  return *this;
}

HeldEntry CreateNewFile(const QString& folder, const QString& prefix, const QString& suffix) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString path = InFolder(folder, prefix + RandomPart() + suffix);
    const int fd =
        ::open(Encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return NotMade(errno);
    }
    struct stat made {};
    errno = 0;
    // Made by this call, so it is ours; the umask does not narrow it (a file
    // system that keeps no permissions has its mount's, which fchmod cannot change).
    if (::fstat(fd, &made) != 0 || !S_ISREG(made.st_mode) || made.st_uid != ::geteuid() ||
        made.st_nlink != 1) {
      const int error = errno != 0 ? errno : EPERM;
      ::close(fd);
      ::unlink(Encoded(path).constData());
      return NotMade(error);
    }
    ::fchmod(fd, 0600);
    Hold(fd);
    return HeldEntry(path, fd);
  }
  return NotMade(EEXIST);
}

HeldEntry CreateNewFolder(const QString& folder, const QString& prefix) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString path = InFolder(folder, prefix + RandomPart());
    const QByteArray encoded = Encoded(path);
    if (::mkdir(encoded.constData(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return NotMade(errno);
    }
    // Opened by the name just made: a link or another account's folder put in
    // its place meanwhile (where others may rename entries) is refused.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat made {};
    if (fd >= 0) errno = 0;
    if (fd < 0 || ::fstat(fd, &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != ::geteuid()) {
      const int error = errno != 0 ? errno : EPERM;
      if (fd >= 0) ::close(fd);
      return NotMade(error);
    }
    ::fchmod(fd, 0700);
    Hold(fd);
    return HeldEntry(path + QLatin1Char('/'), fd);
  }
  return NotMade(EEXIST);
}

NameHolder HolderOfName(const QString& path, uid_t* owner) {
  struct stat info {};
  if (::lstat(Encoded(path).constData(), &info) != 0) return NameHolder::Nobody;
  if (owner != nullptr) *owner = info.st_uid;
  const bool fileOrLink = S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
  return fileOrLink && info.st_uid == ::geteuid() ? NameHolder::ThisAccount : NameHolder::AnotherAccount;
}

QString NameOfAnotherAccountText(const QString& path, uid_t owner) {
  return QStringLiteral(
             "文件名【%1】已被其他账户（%2）的文件或链接占用，本软件不会覆盖它，请换一个文件名或文件夹！")
      .arg(OperatorWords(QDir::toNativeSeparators(path)), AccountName(owner));
}

int PlaceFile(const QString& from, const QString& to, uid_t* owner) {
  const QByteArray source = Encoded(from);
  const QByteArray target = Encoded(to);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const NameHolder holder = HolderOfName(to, owner);
    if (holder == NameHolder::AnotherAccount) return EEXIST;
    if (holder == NameHolder::ThisAccount) {
      // Another account can neither rename nor remove an entry of ours where
      // the backup writes (FolderOpenToOthers): what replaces it is ours.
      return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
    }
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
      return 0;
    if (errno == EEXIST) continue;  // taken meanwhile: told by its holder
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot tell a free name in the rename: the name was
    // free when looked at; a link planted since is replaced, never followed.
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
  }
  return EEXIST;
}

int RemoveEndedRunsLeftovers(const QString& folder,
                             const std::function<bool(const QString& name)>& leftover) {
  if (FolderOpenToOthers(folder)) return 0;
  const QDir dir(folder);
  int removed = 0;
  for (const QString& name :
       dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (!leftover(name)) continue;
    const QString path = dir.filePath(name);
    const QByteArray encoded = Encoded(path);
    struct stat seen {};
    if (::lstat(encoded.constData(), &seen) != 0 || seen.st_uid != ::geteuid()) continue;
    const bool isFolder = S_ISDIR(seen.st_mode);
    if (!isFolder && !(S_ISREG(seen.st_mode) && seen.st_nlink == 1)) continue;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0);
    const int fd = ::open(encoded.constData(), flags);
    if (fd < 0) continue;
    // A run that still uses it holds it; one that ended (killed, cut off) does not.
    if (SameAsSeen(fd, seen) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (isFolder) {
        EmptyFolder(path);
        if (::rmdir(encoded.constData()) == 0) ++removed;
      } else if (::unlink(encoded.constData()) == 0) {
        ++removed;
      }
    }
    ::close(fd);
  }
  return removed;
}

bool MakePrivateFolder(const QString& folder) {
  const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  QString path;
  for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + part;
    ::mkdir(Encoded(path).constData(), 0700);  // one already there stays as it is
  }
  struct stat info {};
  if (::lstat(Encoded(absolute).constData(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return QFileInfo(absolute).isDir();
  if (!S_ISDIR(info.st_mode)) return false;
  if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
    const int fd = ::open(Encoded(absolute).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      if (SameAsSeen(fd, info)) ::fchmod(fd, 0700);
      ::close(fd);
    }
  }
  return true;
}

}  // namespace plat::fs
