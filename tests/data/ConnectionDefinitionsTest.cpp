/*
 * Checks how the three pool definitions are registered from the program folder and the
 * installation settings, and which step reports which trouble. OpenConnectionPool reads
 * install.ini and fails with a FileError, but it does not open the database files; a missing file,
 * a wrong password or a read-only folder appears as a DbError when a Connection opens. The
 * permission tests do their work in a forked child when run as root. Tests that point the settings
 * at another folder set the factory folder again at their end, because that choice outlives the
 * test.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <functional>

#include "DataFixture.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/fs/Files.h"

namespace {

using plat::db::ConnectionPool;

class Definitions : public datatest::DataTest {
 protected:
  // Goes through the pool by definition name, so a definition that cannot be opened throws here.
  // count(*) gives one row even for an empty table, so the field can be read without an end check.
  int ReadCount(const QString& defName, const QString& table) {
    plat::db::Connection connection(defName);
    plat::db::Query query(connection);
    query.SetSQL(QStringLiteral("select count(*) as n from ") + table);
    query.Open();
    return query.FieldByName(QStringLiteral("n")).AsInteger();
  }
};

TEST_F(Definitions, ThreeDefinitionsPointAtTheFilesOfTheProgramFolder) {
  const ConnectionPool& pool = ConnectionPool::instance();
  const auto data = pool.Describe(core::DbPoolName);
  const auto grid = pool.Describe(core::GridCfgPoolName);
  const auto update = pool.Describe(core::UpdateCfgPoolName);
  EXPECT_EQ(data.path, m_app->Path() + QStringLiteral("/TP_datacfg26.1.mdb"));
  EXPECT_EQ(grid.path, m_app->Path() + QStringLiteral("/TP_gridcfg26.1.mdb"));
  EXPECT_EQ(update.path, m_app->Path() + QStringLiteral("/TP_updatecfg26.1.mdb"));
  EXPECT_FALSE(data.readOnly);
  EXPECT_TRUE(grid.readOnly);
  EXPECT_TRUE(update.readOnly);
  for (const auto& d : {data, grid, update}) EXPECT_EQ(d.password, testsupport::FactoryPassword());
  EXPECT_GT(ReadCount(core::DbPoolName, QStringLiteral("xt_accountset")), 0);
  // A count is never negative, so the comparison always holds; the check is that opening and
  // reading with the registered password does not throw.
  EXPECT_GE(ReadCount(core::GridCfgPoolName, QStringLiteral("xt_gridcfg")), 0) << "opens with the password";
  EXPECT_EQ(ReadCount(core::UpdateCfgPoolName, QStringLiteral("detaildb")), 0);
}

TEST_F(Definitions, RegisteringAgainDropsTheOldDefinitionsAndConnectionsStillWork) {
  ConnectionPool& pool = ConnectionPool::instance();
  // A copy is needed, because the global name itself is replaced further down.
  const QString oldName = core::DbPoolName;
  EXPECT_GT(ReadCount(oldName, QStringLiteral("aa_staff")), 0);
  // Two calls in a row under the same names: the second meets definitions that already exist and
  // must replace them, not fail on the duplicates.
  data::OpenConnectionPool();
  data::OpenConnectionPool();
  EXPECT_TRUE(pool.Active());
  EXPECT_GT(ReadCount(core::DbPoolName, QStringLiteral("aa_staff")), 0);

  // A new run of the program registers under new names: the old ones are gone.
  core::DbPoolName = QStringLiteral("renamed_Pool_Clt_DBName_26.1");
  // Only the data file's name has changed. The grid and update definitions keep theirs, so they
  // must be there again after the old set is dropped.
  data::OpenConnectionPool();
  EXPECT_FALSE(pool.HasDefinition(oldName));
  EXPECT_TRUE(pool.HasDefinition(core::DbPoolName));
  EXPECT_TRUE(pool.HasDefinition(core::GridCfgPoolName));
  EXPECT_TRUE(pool.HasDefinition(core::UpdateCfgPoolName));
  EXPECT_GT(ReadCount(core::DbPoolName, QStringLiteral("aa_staff")), 0);
}

TEST_F(Definitions, AMissingFileFailsOnlyWhenAConnectionOpens) {
  ASSERT_TRUE(QFile::remove(m_app->GridFile()));
  EXPECT_NO_THROW(data::OpenConnectionPool());
  // Constructing the connection does not touch the file yet; the failure belongs to Open, and the
  // data file's definition keeps working.
  plat::db::Connection connection(core::GridCfgPoolName);
  EXPECT_THROW(connection.Open(), plat::DbError);
  EXPECT_GT(ReadCount(core::DbPoolName, QStringLiteral("aa_staff")), 0);
}

TEST_F(Definitions, ThePasswordComesOnlyFromTheInstallationSettings) {
  QTemporaryDir other;
  data::SetInstallDataDir(other.path());
  EXPECT_THROW(data::OpenConnectionPool(), plat::FileError) << "no install.ini";

  QFile ini(other.filePath(QStringLiteral("install.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Install]\nDbPassword=wrongpw\nNetdiskApiKey=k1\n");
  ini.close();
  data::SetInstallDataDir(other.path());
  EXPECT_EQ(data::LoadInstallSettings().NetdiskApiKey, QStringLiteral("k1"));
  // A wrong password passes here, since registering opens no database file. It is found out at
  // connection.Open() below.
  data::OpenConnectionPool();
  plat::db::Connection connection(core::DbPoolName);
  try {
    connection.Open();
    ADD_FAILURE() << "a wrong password opened the data file";
  } catch (const plat::DbError& e) {
    // The message may reach a log or the screen, so it must not carry the password.
    EXPECT_FALSE(e.Message().contains(QStringLiteral("wrongpw")));
  }
  // The temporary folder is deleted when the test returns, so the setting must not go on pointing
  // at it.
  data::SetInstallDataDir(testsupport::FactoryDir());
}

// Runs `work` and returns its text. Root reads and writes every file, so when
// run as root the work runs in a forked child under an unprivileged user,
// which hands the text back through a pipe.
QString AsUnprivilegedUser(const std::function<QString()>& work) {
  // An ordinary user is already bound by the file modes, so the work runs directly in this
  // process.
  if (::geteuid() != 0) return work();
  int fds[2];
  if (::pipe(fds) != 0) return QStringLiteral("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // The order matters: setgroups and setgid need root's rights, which setuid gives up for good.
    // With setuid first the other two would fail and the child would leave with 3.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    const QByteArray text = work().toUtf8();
    // _exit leaves without the exit handlers and static destructors that the child inherited from
    // the test program.
    _exit(::write(fds[1], text.constData(), size_t(text.size())) == text.size() ? 0 : 4);
  }
  ::close(fds[1]);
  QByteArray text;
  char buffer[512];
  // read returns 0 only when no write end is open any more, which is why the parent has closed its
  // own copy first; otherwise this loop would never end.
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, int(n));
  ::close(fds[0]);
  // The child is waited for after the pipe is drained. The other way round, a text larger than the
  // pipe's buffer would block both processes.
  int status = 0;
  ::waitpid(child, &status, 0);
  return QString::fromUtf8(text);
}

// The message of LoadInstallSettings for the folder, "" when it loads.
QString InstallSettingsFailure(const QString& folder, bool unprivileged) {
  // The folder is set inside the work: in a forked child that changes only the child's memory, but
  // run directly it stays set for this process.
  const auto load = [&folder]() -> QString {
    data::SetInstallDataDir(folder);
    try {
      data::LoadInstallSettings();
      return QString();
    } catch (const plat::FileError& e) {
      return e.Message();
    }
  };
  return unprivileged ? AsUnprivilegedUser(load) : load();
}

// The message of the first open of the data file's definition, "" when it opens.
QString FirstOpenFailure() {
  const auto open = []() -> QString {
    try {
      plat::db::Connection connection(core::DbPoolName);
      connection.Open();
      return QString();
    } catch (const plat::DbError& e) {
      return e.Message();
    }
  };
  return AsUnprivilegedUser(open);
}

// A program folder the user may not write to: the first open fails with the
// engine's own message and the file is left as it was.
TEST_F(Definitions, AReadOnlyFolderFailsTheFirstOpenWithTheEnginesMessage) {
  // SQLite connections must not be carried across a fork, so none may be open when
  // FirstOpenFailure starts its child.
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  data::OpenConnectionPool();
  const QByteArray before = plat::fs::ReadWholeFile(m_app->DataFile());
  // The file stays readable for others, but in a folder with mode 0555 the engine cannot create
  // its journal or log files beside it.
  ASSERT_EQ(::chmod(QFile::encodeName(m_app->DataFile()).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(m_app->Path()).constData(), 0555), 0);
  // The message is only kept here; the folder gets its write permission back before the checks, so
  // that it can be cleaned up.
  const QString failure = FirstOpenFailure();
  ::chmod(QFile::encodeName(m_app->Path()).constData(), 0755);
  EXPECT_FALSE(failure.isEmpty());
  EXPECT_TRUE(failure.endsWith(QStringLiteral("(") + m_app->DataFile() + QStringLiteral(")")))
      << failure.toStdString();
  EXPECT_EQ(plat::fs::ReadWholeFile(m_app->DataFile()), before);
}

TEST_F(Definitions, InstallationSettingsThatCannotBeUsedAreNamedInChinese) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("install.ini"));
  EXPECT_EQ(InstallSettingsFailure(folder.path(), false),
            QStringLiteral("安装设置文件【%1】不存在！").arg(path));

  // The file can be read and has another setting, so what is reported is the missing password, not
  // a missing file.
  plat::fs::WriteWholeFile(path, "[Install]\nNetdiskApiKey=k1\n");
  EXPECT_EQ(InstallSettingsFailure(folder.path(), false),
            QStringLiteral("安装设置文件【%1】中没有数据库密码！").arg(path));

  // From here on the content is complete, and only the permissions can cause a failure.
  plat::fs::WriteWholeFile(path, "[Install]\nDbPassword=pw\n");
  // QTemporaryDir makes its folder accessible to the owner alone. Without 0755 the other user
  // could not even reach the file, and its own mode would not be tested.
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  // A shared installation's file belongs to a group the account is not in: the
  // operator reads whom to ask and what to do, not only that it failed.
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, 1), 0);
  // The expected texts call user 65534 "nobody" and group 1 "daemon", so the system's account
  // database must use these names. The chown calls need root.
  const QString head = QStringLiteral("当前账户【nobody】无权读取安装设置文件【%1】！").arg(path);
  EXPECT_EQ(
      InstallSettingsFailure(folder.path(), true),
      head + QStringLiteral("请管理员把该账户加入用户组【daemon】（命令【sudo usermod -aG daemon nobody】），"
                            "该账户重新登录后再启动本软件！"))
      << "a file this user may not read is not taken for one without a password";
  // Still root's: the installation was never given to the program's group.
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
  // With group root the advice changes: joining that group is not suggested. The file is first
  // handed to the program's own group, then the account joins it. One arg call fills both places
  // marked %1.
  EXPECT_EQ(
      InstallSettingsFailure(folder.path(), true),
      head +
          QStringLiteral(
              "请管理员把该文件交给本软件的用户组（命令【sudo chgrp zoravin-cashier %1】和【sudo chmod 0640 "
              "%1】），再把该账户加入用户组【zoravin-cashier】（命令【sudo usermod -aG zoravin-cashier "
              "nobody】），该账户重新登录后再启动本软件！")
              .arg(path));
  // The first two calls ran in this process and left the setting on the temporary folder, which
  // disappears with the test.
  data::SetInstallDataDir(testsupport::FactoryDir());
}

}  // namespace
