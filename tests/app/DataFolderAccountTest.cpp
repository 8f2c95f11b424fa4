// One data folder serves one account: a folder or a book file of another
// account, or a folder other accounts may write, is named with its owner and
// permission before anything opens it; so is a factory file a first start
// could not read.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/DataFolderAccount.h"

namespace {

// Accounts no system has: their names show as numbers.
constexpr uid_t kFirstAccount = 4242;
constexpr uid_t kSecondAccount = 4343;
constexpr gid_t kOfficeGroup = 4444;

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
      {"its own folder, a book file the group may write", kSecondAccount, 0755, kFirstAccount, 0664,
       QString()},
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
           "数据文件夹【%1】属于账户【4242】（权限 rwxrwxr-x），本账户【4343】不能使用！\n"
           "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。请用账户【4242】运行本软件，"
           "或由管理员把该文件夹交给本账户（命令【sudo chown -R 4343 \"%1\"】），"
           "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
           ".local/share/zoravin-cashier）！")},
      // Nobody is to run the bookkeeping program as root to reach it.
      {"a shared folder root made", 0, 01777, kSecondAccount, 0644,
       QStringLiteral("数据文件夹【%1】属于账户【root】（权限 rwxrwxrwx），本账户【4343】不能使用！\n"
                      "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。"
                      "请由管理员把该文件夹交给本账户（命令【sudo chown -R 4343 \"%1\"】），"
                      "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
                      ".local/share/zoravin-cashier）！")},
      {"a book file of the first account in its own folder", kSecondAccount, 0755, kFirstAccount, 0644,
       QStringLiteral(
           "数据文件【%1/book.db】本账户【4343】没有写入权限（文件属于账户【4242】，权限 rw-r--r--）！\n"
           "数据文件夹中的文件都应属于本账户并可以写入：请由管理员执行【sudo chown -R 4343 "
           "\"%1\"】后再启动本软件！")},
      {"its own read-only book file", kSecondAccount, 0755, kSecondAccount, 0444,
       QStringLiteral(
           "数据文件【%1/book.db】本账户【4343】没有写入权限（文件属于账户【4343】，权限 r--r--r--）！\n"
           "数据文件夹中的文件都应属于本账户并可以写入：请执行【chmod -R u+w \"%1\"】后再启动本软件！")},
  };
  for (const Case& c : cases) {
    QTemporaryDir folder;
    MakeFile(folder.filePath(QStringLiteral("book.db")), c.fileOwner, kOfficeGroup, c.fileMode);
    ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), c.folderOwner, kOfficeGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), c.folderMode), 0);
    EXPECT_EQ(app::DataFolderAccountRefusal(
                  folder.path(), {QStringLiteral("book.db"), QStringLiteral("absent.ini")}, second),
              QString(c.said).replace(QStringLiteral("%1"), folder.path()))
        << c.what;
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

// The factory folder as an install under umask 077 leaves it: a first start
// of another account that could read only part of it would lay out a data
// folder that is never filled again, so the first file or folder it cannot
// read is named, with what the administrator runs.
TEST(DataFolderAccount, AFactoryFileTheAccountCannotReadIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other accounts needs root";
  const app::AccountIds cashier{kSecondAccount, {kSecondAccount}};
  struct Case {
    const char* what;
    const char* path;  // made unreadable for the cashier
    mode_t mode;
    QString said;  // %1 the factory folder
  } const cases[] = {
      {"everything readable", nullptr, 0, QString()},
      {"a folder it cannot enter", "Print", 0700,
       QStringLiteral(
           "本软件的出厂文件【%1/Print】本账户【4343】不能读取（属于账户【root】，权限 rwx------），"
           "不能为本账户建立数据文件夹！\n请由管理员执行【sudo chmod -R a+rX \"%1\"】后再启动本软件！")},
      {"a file deep inside", "Print/styles/a.fr3", 0600,
       QStringLiteral(
           "本软件的出厂文件【%1/Print/styles/a.fr3】本账户【4343】不能读取（属于账户【root】，权限 "
           "rw-------），"
           "不能为本账户建立数据文件夹！\n请由管理员执行【sudo chmod -R a+rX \"%1\"】后再启动本软件！")},
  };
  for (const Case& c : cases) {
    QTemporaryDir factory;
    ASSERT_EQ(::chmod(QFile::encodeName(factory.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(factory.path()).mkpath(QStringLiteral("Print/styles")));
    for (const char* folder : {"Print", "Print/styles"}) {
      ASSERT_EQ(::chmod(QFile::encodeName(factory.filePath(QLatin1String(folder))).constData(), 0755), 0);
    }
    MakeFile(factory.filePath(QStringLiteral("book.db")), 0, 0, 0644);
    MakeFile(factory.filePath(QStringLiteral("Print/styles/a.fr3")), 0, 0, 0644);
    if (c.path != nullptr) {
      ASSERT_EQ(::chmod(QFile::encodeName(factory.filePath(QLatin1String(c.path))).constData(), c.mode), 0);
    }
    EXPECT_EQ(app::FactoryFilesRefusal(
                  factory.path(),
                  {QStringLiteral("book.db"), QStringLiteral("Print"), QStringLiteral("absent")}, cashier),
              QString(c.said).replace(QStringLiteral("%1"), factory.path()))
        << c.what;
  }
}

}  // namespace
