// One data folder serves one account: a folder or a book file of another
// account is named with its owner and permission before anything opens it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
      // The first account made the folder shared with the office's group, but
      // wrote the book under its default umask.
      {"a group-shared folder of the first account", kFirstAccount, 02775, kFirstAccount, 0644,
       QStringLiteral(
           "数据文件夹【%1】属于账户【4242】（权限 rwxrwxr-x），本账户【4343】不能使用！\n"
           "每个账户使用自己的数据文件夹，多个账户不能共用一个数据文件夹。请用账户【4242】运行本软件，"
           "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR，不设时为本账户主目录下的 "
           ".local/share/zoravin-cashier）！")},
      {"a book file of the first account in its own folder", kSecondAccount, 0755, kFirstAccount, 0644,
       QStringLiteral(
           "数据文件【%1/book.db】本账户【4343】没有写入权限（文件属于账户【4242】，权限 rw-r--r--）！\n"
           "数据文件夹中的文件都应属于本账户：请由管理员执行【chown 4343 \"%1/book.db\"】后再启动本软件！")},
      {"its own read-only book file", kSecondAccount, 0755, kSecondAccount, 0444,
       QStringLiteral(
           "数据文件【%1/book.db】本账户【4343】没有写入权限（文件属于账户【4343】，权限 r--r--r--）！\n"
           "数据文件夹中的文件都应属于本账户：请由管理员执行【chown 4343 \"%1/book.db\"】后再启动本软件！")},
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

}  // namespace
