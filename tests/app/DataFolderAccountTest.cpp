// One data folder serves one account: a folder or a book file of another
// account, or a folder other accounts may write, is named with its owner and
// permission before anything opens it; so is a factory file a first start
// could not read.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/DataFolderAccount.h"
#include "support/MissingTool.h"

namespace {

// Accounts no system has: their names show as numbers.
constexpr uid_t kFirstAccount = 4242;
constexpr uid_t kSecondAccount = 4343;
constexpr gid_t kOfficeGroup = 4444;

// Runs, as the administrator would, each command a refusal tells him to run.
void FollowAdvice(const QString& refusal) {
  static const QRegularExpression command(QStringLiteral("【(?:sudo )?((?:chmod|chown) [^】]*)】"));
  for (auto it = command.globalMatch(refusal); it.hasNext();) {
    const QString line = it.next().captured(1);
    EXPECT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}), 0)
        << line.toStdString();
  }
}

// An installation's install.ini, as install.sh leaves it: the database
// password, for the installation's group alone.
void ExpectInstallIniPrivate(const QString& path) {
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
  EXPECT_EQ(info.st_gid, kOfficeGroup);
}

void MakeFile(const QString& path, uid_t owner, gid_t group, mode_t mode) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(DataFolderAccount, AFolderOrBookFileOfAnotherAccountIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other accounts needs root";
  const app::AccountIds second{kSecondAccount, {kSecondAccount, kOfficeGroup}};
  struct Case {
    const char* what;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t fileOwner;
    mode_t fileMode;
    QString said;  // %1 the folder
  } const cases[] = {
      {"its own folder and files", kSecondAccount, 0755, kSecondAccount, 0644, QString()},
      // The first account may give itself the write again at any time.
      {"its own folder, a book file of the first account the group may write", kSecondAccount, 0755,
       kFirstAccount, 0664,
       QStringLiteral("数据文件【%1/book.db】属于账户【4242】（权限 rw-rw-r--），该账户可以改动其中的数据，"
                      "本账户【4343】不能使用它！\n"
                      "数据文件夹中的文件都应属于本账户：请由管理员执行【sudo chown -R 4343 \"%1\"】"
                      "后再启动本软件！")},
      {"its own folder that the group may write", kSecondAccount, 0775, kSecondAccount, 0644,
       QStringLiteral(
           "数据文件夹【%1】（属于本账户【4343】，权限 "
           "rwxrwxr-x）其他账户也可以写入：其他账户可以替换其中的数据文件、"
           "设置和下载的升级程序，本软件不能使用这样的数据文件夹！\n"
           "请执行【chmod go-w \"%1\"】后再启动本软件；该文件夹在 FAT、exFAT 等不记录权限的盘上时，"
           "请为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
           ".local/share/zoravin-cashier）！")},
      // A FAT or exFAT folder, as such disks are mounted unless told otherwise.
      {"its own folder that everyone may write", kSecondAccount, 0777, kSecondAccount, 0777,
       QStringLiteral(
           "数据文件夹【%1】（属于本账户【4343】，权限 "
           "rwxrwxrwx）其他账户也可以写入：其他账户可以替换其中的数据文件、"
           "设置和下载的升级程序，本软件不能使用这样的数据文件夹！\n"
           "请执行【chmod go-w \"%1\"】后再启动本软件；该文件夹在 FAT、exFAT 等不记录权限的盘上时，"
           "请为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
           ".local/share/zoravin-cashier）！")},
      // The first account made the folder shared with the office's group, but
      // wrote the book under its default umask.
      {"a group-shared folder of the first account", kFirstAccount, 02775, kFirstAccount, 0644,
       QStringLiteral(
           "数据文件夹【%1】属于账户【4242】（权限 rwxrwsr-x），本账户【4343】不能使用！\n"
           "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。请用账户【4242】运行本软件，"
           "或由管理员把该文件夹交给本账户（命令【sudo chown -R 4343 \"%1\"】），"
           "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
           ".local/share/zoravin-cashier）！")},
      // Nobody is to run the bookkeeping program as root to reach it.
      {"a shared folder root made", 0, 01777, kSecondAccount, 0644,
       QStringLiteral("数据文件夹【%1】属于账户【root】（权限 rwxrwxrwt），本账户【4343】不能使用！\n"
                      "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。"
                      "请由管理员把该文件夹交给本账户（命令【sudo chown -R 4343 \"%1\"】），"
                      "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
                      ".local/share/zoravin-cashier）！")},
      {"a book file of the first account in its own folder", kSecondAccount, 0755, kFirstAccount, 0644,
       QStringLiteral(
           "数据文件【%1/book.db】本账户【4343】没有写入权限（文件属于账户【4242】，权限 rw-r--r--）！\n"
           "数据文件夹中的文件都应属于本账户并可以写入：请由管理员执行【sudo chown -R 4343 "
           "\"%1\"】后再启动本软件！")},
      {"a set-uid book file of the first account", kSecondAccount, 0755, kFirstAccount, 04600,
       QStringLiteral(
           "数据文件【%1/book.db】本账户【4343】没有写入权限（文件属于账户【4242】，权限 rwS------）！\n"
           "数据文件夹中的文件都应属于本账户并可以写入：请由管理员执行【sudo chown -R 4343 "
           "\"%1\"】后再启动本软件！")},
      {"a sticky folder of the first account", kFirstAccount, 01770, kFirstAccount, 0644,
       QStringLiteral(
           "数据文件夹【%1】属于账户【4242】（权限 rwxrwx--T），本账户【4343】不能使用！\n"
           "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。请用账户【4242】运行本软件，"
           "或由管理员把该文件夹交给本账户（命令【sudo chown -R 4343 \"%1\"】），"
           "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
           ".local/share/zoravin-cashier）！")},
      {"its own read-only book file", kSecondAccount, 0755, kSecondAccount, 0444,
       QStringLiteral(
           "数据文件【%1/book.db】本账户【4343】没有写入权限（文件属于账户【4343】，权限 r--r--r--）！\n"
           "数据文件夹中的文件都应属于本账户并可以写入：请执行【chmod -R u+w \"%1\"】后再启动本软件！")},
  };
  // The installation beside the data folder.
  QTemporaryDir install;
  const QString installIni = install.filePath(QStringLiteral("install.ini"));
  MakeFile(installIni, 0, kOfficeGroup, 0640);
  const QStringList files = {QStringLiteral("book.db"), QStringLiteral("absent.ini")};
  for (const Case& c : cases) {
    QTemporaryDir folder;
    MakeFile(folder.filePath(QStringLiteral("book.db")), c.fileOwner, kOfficeGroup, c.fileMode);
    ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), c.folderOwner, kOfficeGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), c.folderMode), 0);
    QString refusal = app::DataFolderAccountRefusal(folder.path(), files, second);
    EXPECT_EQ(refusal, QString(c.said).replace(QStringLiteral("%1"), folder.path())) << c.what;
    // What the operator is told to run, start after start, mends it.
    for (int start = 0; start < 3 && !refusal.isEmpty(); ++start) {
      FollowAdvice(refusal);
      refusal = app::DataFolderAccountRefusal(folder.path(), files, second);
    }
    EXPECT_EQ(refusal, QString()) << c.what << ": still refused after the advice was followed";
    ExpectInstallIniPrivate(installIni);
  }
}

// A folder its owner's own group may write (each account its own group, and a
// umask of 002, make every new folder so) is no folder another account may
// write. Here: root's, whose group has no other member on a plain system.
TEST(DataFolderAccount, AFolderOnlyItsOwnersPrivateGroupMayWriteIsTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "the folder is root's";
  const group* rootGroup = ::getgrgid(0);
  if (rootGroup == nullptr || rootGroup->gr_mem[0] != nullptr) GTEST_SKIP() << "root's group has members";
  QTemporaryDir folder;
  ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), 0, 0), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0775), 0);
  EXPECT_EQ(app::DataFolderAccountRefusal(folder.path(), {}, {0, {0}}), QString());
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
  EXPECT_FALSE(app::DataFolderAccountRefusal(folder.path(), {}, {0, {0}}).isEmpty())
      << "everyone may write it";
}

// The book files of this account that others may read or write get their
// owner's permission alone before anything opens them; another account's
// file (refused by the folder's check) is not touched.
TEST(DataFolderAccount, ItsOwnFilesOthersMayReachAreMadePrivate) {
  const uid_t me = ::geteuid();
  QTemporaryDir folder;
  const struct {
    const char* name;
    uid_t owner;
    mode_t before;
    mode_t after;
  } files[] = {
      {"book.db", me, 0666, 0600},
      {"book.db-wal", me, 0644, 0600},
      {"config.ini", me, 0640, 0600},
      {"grid.db", me, 0600, 0600},
      {"update.db", me, 02664, 0600},
      {"read-only.db", me, 0444, 0400},
      {"other.db", kFirstAccount, 0666, 0666},
  };
  QStringList names = {QStringLiteral("absent.db")};
  for (const auto& f : files) {
    if (f.owner != me && me != 0) continue;
    MakeFile(folder.filePath(QLatin1String(f.name)), f.owner, ::getegid(), f.before);
    names << QLatin1String(f.name);
  }
  EXPECT_EQ(app::KeepFilesPrivate(folder.path(), names, {me, {::getegid()}}), QString());
  for (const auto& f : files) {
    if (f.owner != me && me != 0) continue;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(QLatin1String(f.name))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, f.after) << f.name;
  }
}

// Whether a folder the group of `group` may write is taken, asked in a child
// whose /etc/group and /etc/passwd are the ones given (bound over the
// system's in a mount namespace of its own): 't' taken, 'r' refused, 'n' no
// namespace could be had.
char GroupWritableFolderTaken(const QString& folder, const QByteArray& group, const QByteArray& passwd) {
  QTemporaryDir files;
  const QString groupFile = files.filePath(QStringLiteral("group"));
  const QString passwdFile = files.filePath(QStringLiteral("passwd"));
  for (const auto& [path, text] : {std::pair{groupFile, group}, std::pair{passwdFile, passwd}}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return 'n';
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(QFile::encodeName(groupFile).constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(QFile::encodeName(passwdFile).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
      ::_exit('n');
    }
    const bool taken =
        app::DataFolderAccountRefusal(folder, {}, {kSecondAccount, {kSecondAccount}}).isEmpty();
    ::_exit(taken ? 't' : 'r');
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 'n';
  return char(WEXITSTATUS(status));
}

// A folder only its owner's private group may write is taken (each account
// its own group and a umask of 002 make every new folder so); a group that
// lists another account, or is another account's own, is shared: any member
// could put a book or an upgrader in the folder.
TEST(DataFolderAccount, OnlyAGroupOfItsOwnerAloneMayWriteTheFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "the accounts are bound over the system's";
  const QByteArray owner = "cashier:x:4343:4444::/nonexistent:/bin/sh\n";
  const struct {
    const char* what;
    QByteArray group;
    QByteArray passwd;
    char answer;
  } cases[] = {
      {"its owner's private group", "cashier:x:4444:\n", owner, 't'},
      {"its owner's group listing its owner", "cashier:x:4444:cashier\n", owner, 't'},
      {"a group listing another account", "office:x:4444:cashier,clerk\n",
       owner + "clerk:x:4242:100::/nonexistent:/bin/sh\n", 'r'},
      {"another account's own group", "office:x:4444:\n", owner + "clerk:x:4242:4444::/nonexistent:/bin/sh\n",
       'r'},
  };
  QTemporaryDir folder;
  ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), kSecondAccount, kOfficeGroup), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0775), 0);
  for (const auto& c : cases) {
    const char answer = GroupWritableFolderTaken(folder.path(), c.group, c.passwd);
    if (answer == 'n') SKIP_OR_FAIL_MISSING_TOOL() << "no mount namespace for the accounts";
    EXPECT_EQ(answer, c.answer) << c.what;
  }
}

// The factory folder as an install under umask 077 leaves it: a first start
// of another account that could read only part of it would lay out a data
// folder that is never filled again, so the first file or folder it cannot
// read is named, with what the administrator runs. Run as told, that opens
// what is copied and leaves install.ini beside it to the installation's group.
TEST(DataFolderAccount, AFactoryFileTheAccountCannotReadIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other accounts needs root";
  const app::AccountIds cashier{kSecondAccount, {kSecondAccount}};
  struct Case {
    const char* what;
    const char* path;  // made unreadable for the cashier ("": the factory folder)
    mode_t mode;
    QString said;  // %1 the factory folder
  } const cases[] = {
      {"everything readable", nullptr, 0, QString()},
      {"a folder it cannot enter", "Print", 0700,
       QStringLiteral(
           "本软件的出厂文件【%1/Print】本账户【4343】不能读取（属于账户【root】，权限 rwx------），"
           "不能为本账户建立数据文件夹！\n请由管理员执行【sudo chmod -R a+rX "
           "\"%1/Print\"】后再启动本软件！")},
      {"a file deep inside", "Print/styles/a.fr3", 0600,
       QStringLiteral(
           "本软件的出厂文件【%1/Print/styles/a.fr3】本账户【4343】不能读取（属于账户【root】，权限 "
           "rw-------），"
           "不能为本账户建立数据文件夹！\n请由管理员执行【sudo chmod -R a+rX "
           "\"%1/Print\"】后再启动本软件！")},
      {"the book", "book.db", 0600,
       QStringLiteral(
           "本软件的出厂文件【%1/book.db】本账户【4343】不能读取（属于账户【root】，权限 rw-------），"
           "不能为本账户建立数据文件夹！\n请由管理员执行【sudo chmod -R a+rX "
           "\"%1/book.db\"】后再启动本软件！")},
      {"the factory folder itself", "", 0700,
       QStringLiteral(
           "本软件的出厂文件【%1】本账户【4343】不能读取（属于账户【root】，权限 rwx------），"
           "不能为本账户建立数据文件夹！\n请由管理员执行【sudo chmod a+rx \"%1\"】后再启动本软件！")},
      {"the share folder it lies in", "..", 0700,
       QStringLiteral(
           "本软件的出厂文件夹【%1】所在的文件夹【%2】本账户【4343】不能进入（属于账户【root】，权限 "
           "rwx------），不能为本账户建立数据文件夹！\n请由管理员执行【sudo chmod a+x "
           "\"%2\"】后再启动本软件！")},
  };
  const QStringList entries = {QStringLiteral("book.db"), QStringLiteral("Print"), QStringLiteral("absent")};
  for (const Case& c : cases) {
    // <prefix>/share/zoravin-cashier, each folder as install.sh leaves it.
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("share/zoravin-cashier")));
    for (const char* folder : {"", "share", "share/zoravin-cashier"}) {
      ASSERT_EQ(::chmod(QFile::encodeName(prefix.filePath(QLatin1String(folder))).constData(), 0755), 0);
    }
    const QDir factory(prefix.filePath(QStringLiteral("share/zoravin-cashier")));
    ASSERT_TRUE(QDir(factory.path()).mkpath(QStringLiteral("Print/styles")));
    for (const char* folder : {"Print", "Print/styles"}) {
      ASSERT_EQ(::chmod(QFile::encodeName(factory.filePath(QLatin1String(folder))).constData(), 0755), 0);
    }
    MakeFile(factory.filePath(QStringLiteral("book.db")), 0, 0, 0644);
    MakeFile(factory.filePath(QStringLiteral("Print/styles/a.fr3")), 0, 0, 0644);
    const QString installIni = factory.filePath(QStringLiteral("install.ini"));
    MakeFile(installIni, 0, kOfficeGroup, 0640);
    if (c.path != nullptr) {
      ASSERT_EQ(::chmod(QFile::encodeName(factory.filePath(QLatin1String(c.path))).constData(), c.mode), 0);
    }
    const QString refusal = app::FactoryFilesRefusal(factory.path(), entries, cashier);
    EXPECT_EQ(refusal, QString(c.said)
                           .replace(QStringLiteral("%1"), factory.path())
                           .replace(QStringLiteral("%2"), prefix.filePath(QStringLiteral("share"))))
        << c.what;
    FollowAdvice(refusal);
    EXPECT_EQ(app::FactoryFilesRefusal(factory.path(), entries, cashier), QString())
        << c.what << ": still refused after the advice was followed";
    ExpectInstallIniPrivate(installIni);
  }
}

}  // namespace
