#include "app/DataFolderAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>

namespace app {
namespace {

QString AccountName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// "rwxr-xr-x" of a mode.
QString PermissionText(mode_t mode) {
  const char marks[] = "rwxrwxrwx";
  QString text;
  for (int bit = 0; bit < 9; ++bit) {
    text += (mode & (0400 >> bit)) != 0 ? QLatin1Char(marks[bit]) : QLatin1Char('-');
  }
  return text;
}

// Write permission as the system grants it: the owner's, the group's or everyone's bits.
bool MayWrite(const struct stat& info, const AccountIds& account) {
  if (account.uid == 0) return true;
  if (info.st_uid == account.uid) return (info.st_mode & S_IWUSR) != 0;
  if (std::find(account.groups.begin(), account.groups.end(), info.st_gid) != account.groups.end()) {
    return (info.st_mode & S_IWGRP) != 0;
  }
  return (info.st_mode & S_IWOTH) != 0;
}

const QString kOwnFolderAdvice = QStringLiteral(
    "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。请用账户【%1】运行本软件，"
    "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
    ".local/share/zoravin-cashier）！");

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
  if (info.st_uid != account.uid) {
    return QStringLiteral("数据文件夹【%1】属于账户【%2】（权限 %3），本账户【%4】不能使用！\n")
               .arg(shown, AccountName(info.st_uid), PermissionText(info.st_mode), AccountName(account.uid)) +
           kOwnFolderAdvice.arg(AccountName(info.st_uid));
  }
  for (const QString& name : files) {
    const QString path = folder + QLatin1Char('/') + name;
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 || MayWrite(file, account)) continue;
    const QString me = AccountName(account.uid);
    return QStringLiteral(
               "数据文件【%1】本账户【%2】没有写入权限（文件属于账户【%3】，权限 %4）！\n"
               "数据文件夹中的文件都应属于本账户：请由管理员执行【chown %2 \"%1\"】后再启动本软件！")
        .arg(QDir::toNativeSeparators(path), me, AccountName(file.st_uid), PermissionText(file.st_mode));
  }
  return QString();
}

}  // namespace app
