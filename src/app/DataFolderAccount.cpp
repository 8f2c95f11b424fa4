#include "app/DataFolderAccount.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/fs/ModeText.h"
#include "platform/fs/NewEntries.h"

namespace app {
namespace {

using plat::fs::AccountName;
using plat::fs::ModeText;

// A permission as the system grants it: the owner's, the group's or everyone's
// bits of `bits` (the owner's: S_IRUSR, S_IWUSR, S_IXUSR; shifted for the others).
bool Grants(const struct stat& info, const AccountIds& account, mode_t ownerBits) {
  if (account.uid == 0) return true;
  if (info.st_uid == account.uid) return (info.st_mode & ownerBits) == ownerBits;
  if (std::find(account.groups.begin(), account.groups.end(), info.st_gid) != account.groups.end()) {
    return (info.st_mode & (ownerBits >> 3)) == (ownerBits >> 3);
  }
  return (info.st_mode & (ownerBits >> 6)) == (ownerBits >> 6);
}

bool MayWrite(const struct stat& info, const AccountIds& account) { return Grants(info, account, S_IWUSR); }

using plat::fs::GroupOfOwnerAlone;

const QString kOwnFolderAdvice = QStringLiteral(
    "为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
    ".local/share/zoravin-cashier）！");

// The first file or folder under `path` (itself included) that `account` may
// not read, a folder it may not enter among them; "" when there is none.
QString FirstUnreadable(const QString& path, const AccountIds& account, struct stat& info) {
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return QString();
  if (S_ISREG(info.st_mode)) return Grants(info, account, S_IRUSR) ? QString() : path;
  if (!S_ISDIR(info.st_mode)) return QString();
  if (!Grants(info, account, S_IRUSR | S_IXUSR)) return path;
  for (const QString& name :
       QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    const QString found = FirstUnreadable(path + QLatin1Char('/') + name, account, info);
    if (!found.isEmpty()) return found;
  }
  return QString();
}

}  // namespace

AccountIds AccountIds::Current() {
  AccountIds ids;
  ids.uid = ::geteuid();
  ids.groups.push_back(::getegid());
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<size_t>(count));
    const int got = ::getgroups(count, more.data());
    if (got > 0) ids.groups.insert(ids.groups.end(), more.begin(), more.begin() + got);
  }
  return ids;
}

QString DataFolderAccountRefusal(const QString& folder, const QStringList& files, const AccountIds& account) {
  struct stat info {};
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0) return QString();
  const QString shown = QDir::toNativeSeparators(folder);
  const QString me = AccountName(account.uid);
  // Whoever may hand the folder over does it with one command for all of it.
  const QString handOver = QStringLiteral("【sudo chown -R %1 \"%2\"】").arg(me, shown);
  if (info.st_uid != account.uid) {
    // The program is never to be run as root to reach a folder root owns.
    const QString runAsOwner =
        info.st_uid == 0 ? QString()
                         : QStringLiteral("请用账户【%1】运行本软件，或").arg(AccountName(info.st_uid));
    return QStringLiteral(
               "数据文件夹【%1】属于账户【%2】（权限 %3），本账户【%4】不能使用！\n"
               "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。%5"
               "由管理员把该文件夹交给本账户（命令%6），或")
               .arg(shown, AccountName(info.st_uid), ModeText(info.st_mode), me,
                    runAsOwner.isEmpty() ? QStringLiteral("请") : runAsOwner, handOver) +
           kOwnFolderAdvice;
  }
  // Whoever may write the folder may put a book, a setting or a downloaded
  // upgrader of its own in place of this account's.
  const bool groupMayWrite = (info.st_mode & S_IWGRP) != 0 && !GroupOfOwnerAlone(info.st_gid, info.st_uid);
  if ((info.st_mode & S_IWOTH) != 0 || groupMayWrite) {
    return QStringLiteral(
               "数据文件夹【%1】（属于本账户【%2】，权限 "
               "%3）其他账户也可以写入：其他账户可以替换其中的数据文件、"
               "设置和下载的升级程序，本软件不能使用这样的数据文件夹！\n"
               "请执行【chmod go-w \"%1\"】后再启动本软件；该文件夹在 FAT、exFAT 等不记录权限的盘上时，请")
               .arg(shown, me, ModeText(info.st_mode)) +
           kOwnFolderAdvice;
  }
  for (const QString& name : files) {
    const QString path = folder + QLatin1Char('/') + name;
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) continue;
    // A file of another account stays that account's to change (it may give
    // itself the write at any time), whatever its permission says now.
    if (file.st_uid != account.uid && MayWrite(file, account)) {
      return QStringLiteral(
                 "数据文件【%1】属于账户【%2】（权限 "
                 "%3），该账户可以改动其中的数据，本账户【%4】不能使用它！\n"
                 "数据文件夹中的文件都应属于本账户：请由管理员执行%5后再启动本软件！")
          .arg(QDir::toNativeSeparators(path), AccountName(file.st_uid), ModeText(file.st_mode), me,
               handOver);
    }
    if (MayWrite(file, account)) continue;
    const QString command = file.st_uid == account.uid
                                ? QStringLiteral("执行【chmod -R u+w \"%1\"】").arg(shown)
                                : QStringLiteral("由管理员执行") + handOver;
    return QStringLiteral(
               "数据文件【%1】本账户【%2】没有写入权限（文件属于账户【%3】，权限 %4）！\n"
               "数据文件夹中的文件都应属于本账户并可以写入：请%5后再启动本软件！")
        .arg(QDir::toNativeSeparators(path), me, AccountName(file.st_uid), ModeText(file.st_mode), command);
  }
  return QString();
}

QString KeepFilesPrivate(const QString& folder, const QStringList& files, const AccountIds& account) {
  for (const QString& name : files) {
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat file {};
    if (::lstat(encoded.constData(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
    if (file.st_uid != account.uid || (file.st_mode & (S_IRWXG | S_IRWXO | S_ISUID | S_ISGID)) == 0) continue;
    // The engine gives the log it makes beside a book the book's permission.
    if (::chmod(encoded.constData(), file.st_mode & S_IRWXU) == 0) continue;
    if ((file.st_mode & (S_IWGRP | S_IWOTH)) == 0) continue;  // others may read it, no more
    return QStringLiteral(
               "数据文件【%1】（属于本账户【%2】，权限 %3）其他账户也可以写入，本软件不能使用它！\n"
               "请执行【chmod go-rwx \"%1\"】后再启动本软件！")
        .arg(QDir::toNativeSeparators(path), AccountName(account.uid), ModeText(file.st_mode));
  }
  return QString();
}

QString FactoryFilesRefusal(const QString& installDir, const QStringList& entries,
                            const AccountIds& account) {
  const QString me = AccountName(account.uid);
  const auto refusal = [&me](const QString& path, const struct stat& info, const QString& command) {
    return QStringLiteral(
               "本软件的出厂文件【%1】本账户【%2】不能读取（属于账户【%3】，权限 "
               "%4），不能为本账户建立数据文件夹！\n"
               "请由管理员执行【%5】后再启动本软件！")
        .arg(QDir::toNativeSeparators(path), me, AccountName(info.st_uid), ModeText(info.st_mode), command);
  };
  // A folder on the way that this account may not pass (a share folder made
  // 0700 for a while) hides every factory file as if none were there.
  const QString absolute = QDir::cleanPath(QDir(installDir).absolutePath());
  QStringList way;
  for (QString above = QFileInfo(absolute).path(); above != QStringLiteral("/");
       above = QFileInfo(above).path())
    way.prepend(above);
  way.prepend(QStringLiteral("/"));
  for (const QString& above : way) {
    struct stat info {};
    if (::stat(QFile::encodeName(above).constData(), &info) != 0 || Grants(info, account, S_IXUSR)) continue;
    return QStringLiteral(
               "本软件的出厂文件夹【%1】所在的文件夹【%2】本账户【%3】不能进入（属于账户【%4】，权限 "
               "%5），不能为本账户建立数据文件夹！\n"
               "请由管理员执行【sudo chmod a+x \"%2\"】后再启动本软件！")
        .arg(QDir::toNativeSeparators(installDir), QDir::toNativeSeparators(above), me,
             AccountName(info.st_uid), ModeText(info.st_mode));
  }
  // The factory folder also holds install.ini (the database password, for
  // the installation's group alone): what the administrator is told to run
  // opens the entries that are copied and leaves that file as it is.
  struct stat folder {};
  if (::stat(QFile::encodeName(installDir).constData(), &folder) == 0 && !Grants(folder, account, S_IXUSR)) {
    return refusal(installDir, folder,
                   QStringLiteral("sudo chmod a+rx \"%1\"").arg(QDir::toNativeSeparators(installDir)));
  }
  QString first;
  struct stat firstInfo {};
  QStringList opened;
  for (const QString& entry : entries) {
    struct stat info {};
    const QString top = installDir + QLatin1Char('/') + entry;
    const QString path = FirstUnreadable(top, account, info);
    if (path.isEmpty()) continue;
    if (first.isEmpty()) {
      first = path;
      firstInfo = info;
    }
    opened << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(top));
  }
  if (first.isEmpty()) return QString();
  return refusal(first, firstInfo, QStringLiteral("sudo chmod -R a+rX ") + opened.join(QLatin1Char(' ')));
}

}  // namespace app
