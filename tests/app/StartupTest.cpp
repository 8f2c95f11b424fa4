// The start-up sequence run in the test process: each refusal with its text,
// the one-time pass of a restart, the menu entry setting, the login leading to
// the main window, and the company prompt.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include "AppFixture.h"
#include "app/DataFolderAccount.h"
#include "app/DataFolderRoom.h"
#include "app/ExplorerMenuEntry.h"
#include "app/ProgramUpgradeWatch.h"
#include "app/StartupSequence.h"
#include "app/TFrm_Clt_LoginUser.h"
#include "app/WindowHooks.h"
#include "book/BookCheck.h"
#include "book/BookDamage.h"
#include "book/BookReplacement.h"
#include "book/CompactionFiles.h"
#include "book/ReplacementJournal.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "data/PlannerStatistics.h"
#include "data/UpgradeOutcome.h"
#include "datamodule/TClt_DM1.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Files.h"
#include "platform/fs/WriteFailure.h"
#include "platform/os/DesktopEntry.h"
#include "platform/os/IniFile.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerRegistry.h"
#include "records/SavedSinceStart.h"
#include "support/BookLockInChild.h"
#include "support/FileWritesRefused.h"
#include "support/GroupProcess.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"
#include "support/PageSizeCopy.h"
#include "support/TempAppDir.h"

namespace apptest {
namespace {

using app::StartupOutcome;
using app::TFrm_Clt_LoginUser;

using LoginAction = std::function<void(TFrm_Clt_LoginUser*)>;

class StartupTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_previousDriver = plat::ui::SetModalDriver([this](QDialog* dialog) { return Drive(dialog); });
  }
  void TearDown() override {
    // The page check a start leaves running reads the data file: it ends before the folder goes.
    plat::ui::WorkerRegistry::Drain(std::chrono::seconds(30));
    plat::ui::WorkerRegistry::Reopen();
    plat::db::ClearWriteRefusals();
    plat::ui::SetModalDriver(m_previousDriver);
    app::SetMainWindowFactory({});
    app::SetCompanyInfoPrompt({});
    data::SetInstallDataDir(testsupport::FactoryDir());
    AppTest::TearDown();
  }

  // The login dialog of the run is handed to `login`; any other modal dialog fails the test.
  int Drive(QDialog* dialog) {
    auto* login = qobject_cast<TFrm_Clt_LoginUser*>(dialog);
    if (login == nullptr || !m_login) {
      ADD_FAILURE() << "unexpected modal dialog " << dialog->objectName().toStdString();
      return QDialog::Rejected;
    }
    ++m_loginsShown;
    EXPECT_EQ(login->LoginMode, 1);
    login->show();
    EXPECT_TRUE(WaitForWorkers(login));
    m_login(login);
    EXPECT_TRUE(WaitForWorkers(login));
    EXPECT_FALSE(login->isVisible()) << "the login dialog is still open";
    return login->result();
  }

  // Leaves the login dialog with "退出(&C)".
  void LeaveLogin() {
    m_login = [this](TFrm_Clt_LoginUser* login) {
      (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定退出系统？"), plat::ui::Answer::Yes);
      login->BitBtn2->click();
    };
  }
  void LoginAs(const QString& name, int staffId, const QString& password) {
    m_login = [=](TFrm_Clt_LoginUser* login) {
      login->Box_LoginUser->SetText(name);
      login->Box_LoginUser->SetTag(staffId);
      login->MaskEdit1->setText(password);
      login->BitBtn1->click();
    };
  }
  void CountCompanyPrompts() {
    app::SetCompanyInfoPrompt([this] { ++m_companyPrompts; });
  }
  // Until the workers the start began (the check after the login) are done.
  static void WaitForTheStartsWorkers() {
    QDeadlineTimer deadline(60000);
    while (plat::ui::WorkerRegistry::Running() > 0 && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  // A save is refused as a damaged book's, naming what the notice names.
  void ExpectSavesRefused() {
    try {
      Exec({QStringLiteral("insert into xt_log(logid,op_name) values(1,'出纳')")});
      ADD_FAILURE() << "a save went through";
    } catch (const plat::db::WriteRefused& e) {
      EXPECT_EQ(plat::db::StorageFailureCause(e),
                QStringLiteral("数据文件已损坏：数据文件中有页面已损坏。本软件不再保存数据！") +
                    data::DamageWayOutAfterLogin(data::BookDamage()));
    }
  }

  QString ConfigPath() const { return AppPath(QStringLiteral("config.ini")); }

  LoginAction m_login;
  int m_loginsShown = 0;
  int m_companyPrompts = 0;
  plat::ui::ModalDriver m_previousDriver;
};

// ---- refusals ---------------------------------------------------------------------------

struct RefusalCase {
  const char* what;
  bool otherInstanceRuns;
  std::function<void(const QString& appDir)> arrange;
  QString message;  // "%1" stands for the program folder
  StartupOutcome outcome;
  bool dataModuleBuilt;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class StartupRefusalTest : public StartupTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StartupRefusalTest, RefusesWithItsTextAndEndsBeforeTheLogin) {
  const RefusalCase& c = GetParam();
  plat::os::InstanceLock other(plat::os::SingleInstance::LockFolder(), core::ApplicationTitle());
  if (c.otherInstanceRuns) {
    ASSERT_TRUE(other.TryAcquire());
  }
  c.arrange(m_app->Path());
  bool dataModuleSeen = false;
  (*m_prompts)->ExpectInfo(QString(c.message).replace(QStringLiteral("%1"), m_app->Path()));
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), c.outcome) << c.what;
    dataModuleSeen = data::Clt_DM1 != nullptr;
    EXPECT_EQ(startup.MainWindow(), nullptr);
  }
  EXPECT_EQ(dataModuleSeen, c.dataModuleBuilt) << c.what;
  EXPECT_EQ(m_loginsShown, 0) << c.what;
  EXPECT_FALSE(QFile::exists(ConfigPath())) << c.what << ": nothing is written to config.ini";
}

// An online upgrade under way (the upgrader handed over to still runs and has
// not written how it ended): the start is held off with that said, before the
// login and before the single-instance test the upgrader's restart needs.
TEST_F(StartupTest, AStartWhileTheUpgraderWorksIsHeldOff) {
  const QString upgrader = AppPath(QStringLiteral("QxaUpgrader.run"));
  QFile script(upgrader);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("sleep 30\n");
  script.close();
  testsupport::GroupProcess running(QStringLiteral("/bin/sh"), {upgrader, m_app->Path()});
  ASSERT_TRUE(running.Started());
  data::RecordUpgradeHandOver(m_app->Path(), AppPath(QStringLiteral("ErrorLog/Upgrader_2024-03-05.txt")));
  data::NoteUpgraderStarted(m_app->Path(), upgrader, running.Pid(), QString());
  (*m_prompts)->ExpectInfo(app::kUpgradeRunningText);
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::UpgradeRunning);
    EXPECT_EQ(startup.MainWindow(), nullptr);
  }
  EXPECT_EQ(m_loginsShown, 0);
  EXPECT_TRUE(running.End()) << "the upgrader's sleep is left running";
}

// An upgrade another account started: this account's data folder knows nothing
// of it, the installation's marker holds the start all the same. Once the
// upgrader is gone the same start goes on to the login.
TEST_F(StartupTest, AnotherAccountsUpgradeHoldsTheStart) {
  QTemporaryDir install;
  ASSERT_TRUE(QFile::copy(testsupport::FactoryDir() + QStringLiteral("/install.ini"),
                          install.filePath(QStringLiteral("install.ini"))));
  data::SetInstallDataDir(install.path());
  const QString upgrader = install.filePath(QStringLiteral("QxaUpgrader.run"));
  QFile script(upgrader);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("sleep 30\n");
  script.close();
  testsupport::GroupProcess running(QStringLiteral("/bin/sh"), {upgrader, install.path()});
  ASSERT_TRUE(running.Started());
  QFile marker(install.filePath(data::kUpgradeMarkerName));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write(QByteArray::number(running.Pid()) + "\n" + upgrader.toUtf8() + "\n");
  marker.close();
  // Nothing starts this account's program again: the operator is told to,
  // and what holds the start.
  (*m_prompts)
      ->ExpectInfo(app::InstallationUpgradeHeldText(
          running.Pid(), QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name), marker.fileName()));
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::UpgradeRunning);
  }
  EXPECT_EQ(m_loginsShown, 0);
  ASSERT_TRUE(running.End()) << "the upgrader's sleep is left running";
  LeaveLogin();
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  EXPECT_EQ(m_loginsShown, 1);
}

// A killed upgrader's marker beside another account's shell that reads a
// script of its own from descriptor 9 at the marker's process id (a shell
// given a script the way the program gives the upgrader's, or the id given
// again): the start goes on to the login, and the marker is gone.
TEST_F(StartupTest, AKilledUpgradersMarkerHoldsNoStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "a process of another account needs root";
  QTemporaryDir install;
  ASSERT_TRUE(QFile::copy(testsupport::FactoryDir() + QStringLiteral("/install.ini"),
                          install.filePath(QStringLiteral("install.ini"))));
  data::SetInstallDataDir(install.path());
  testsupport::GroupProcess theirs(
      QStringLiteral("setpriv"),
      {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
       QStringLiteral("/bin/sh"), QStringLiteral("-c"),
       QStringLiteral("exec /bin/sh /dev/fd/9 /opt/x 9<<'E'\nsleep 30\nE\n")});
  ASSERT_TRUE(theirs.Started());
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(theirs.Pid()));
  for (int i = 0; i < 500 && !(cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("/dev/fd/9"));
       ++i) {
    cmdline.close();
    QTest::qWait(10);
  }
  const QString marker = install.filePath(data::kUpgradeMarkerName);
  QFile file(marker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::number(theirs.Pid()) + "\n/dev/fd/9\n");
  file.close();
  LeaveLogin();
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  EXPECT_EQ(m_loginsShown, 1);
  EXPECT_FALSE(QFile::exists(marker)) << "the killed upgrader's marker is left";
  EXPECT_TRUE(theirs.End());
}

// A data folder another account made and shared with the office's group: the
// start names the folder, its owner and permission before the book is opened,
// never a missing database engine.
TEST_F(StartupTest, ADataFolderOfAnotherAccountIsRefusedByName) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another account needs root";
  const QByteArray folder = QFile::encodeName(m_app->Path());
  ASSERT_EQ(::chown(folder.constData(), 4242, 4444), 0);
  ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
  (*m_prompts)->ExpectInfo(app::DataFolderAccountRefusal(m_app->Path(), {}));
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::DataFolderOfAnotherAccount);
    EXPECT_EQ(data::Clt_DM1, nullptr);
  }
  EXPECT_EQ(m_loginsShown, 0);
  EXPECT_TRUE(
      app::DataFolderAccountRefusal(m_app->Path(), {})
          .startsWith(
              QStringLiteral("数据文件夹【%1】属于账户【4242】（权限 rwxrwsr-x）").arg(m_app->Path())));
  ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
}

// A data folder that is the installation's factory folder, lies in it or
// holds it (an install into ~/.local puts the factory folder at the default
// data folder): the next install or online upgrade would replace its book
// with the factory one, so the start is refused before anything opens it,
// and the book stays as it is.
TEST_F(StartupTest, ADataFolderThatIsTheInstallationsFactoryFolderIsRefused) {
  const QByteArray book = [this] {
    QFile file(m_app->DataFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  ASSERT_FALSE(book.isEmpty());
  const struct {
    const char* what;
    QString install;
  } cases[] = {
      {"the same folder", m_app->Path()},
      {"the same folder by another path", m_app->Path() + QStringLiteral("/Print/..")},
      {"the data folder inside the factory folder", QFileInfo(m_app->Path()).absolutePath()},
      {"the factory folder inside the data folder", m_app->Path() + QStringLiteral("/share/zoravin-cashier")},
  };
  for (const auto& c : cases) {
    data::SetInstallDataDir(c.install);
    (*m_prompts)
        ->ExpectInfo(
            QStringLiteral(
                "数据文件夹【%1】与本软件安装目录中的出厂文件夹【%2】是同一个文件夹（或一个在另一个之中），"
                "重新安装或在线升级本软件时其中的数据文件会被出厂文件替换，本软件不能使用这个数据文件夹！\n"
                "请把本软件重新安装到其他目录（例如安装命令的默认目录 /opt/zoravin-cashier），"
                "或为本账户另设数据文件夹（环境变量 ZORAVIN_APPBASEDIR）并把该文件夹中已有的数据复制过去，"
                "再启动本软件！")
                .arg(m_app->Path(), c.install));
    {
      app::StartupSequence startup(m_app->Path(), c.install);
      EXPECT_EQ(startup.Run(), StartupOutcome::DataFolderInInstallation) << c.what;
      EXPECT_EQ(data::Clt_DM1, nullptr) << c.what;
    }
    QFile file(m_app->DataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), book) << c.what;
  }
  EXPECT_EQ(m_loginsShown, 0);
  EXPECT_FALSE(QFile::exists(ConfigPath()));
}

// A new data folder is filled from the factory folder only once the start has
// found it to be this account's alone: a refused start writes nothing (here
// an empty folder another account shares with everyone).
TEST_F(StartupTest, ADataFolderIsFilledOnlyOnceItsChecksPassed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another account needs root";
  QTemporaryDir parent;
  const QString shared = parent.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 4242, 4444), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
  (*m_prompts)->ExpectInfo(app::DataFolderAccountRefusal(shared, {}));
  {
    app::StartupSequence startup(shared, testsupport::FactoryDir());
    EXPECT_EQ(startup.Run(), StartupOutcome::DataFolderOfAnotherAccount);
  }
  EXPECT_TRUE(QDir(shared).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      << QDir(shared)
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
             .join(u' ')
             .toStdString();

  const QString fresh = parent.filePath(QStringLiteral("fresh"));
  LeaveLogin();
  {
    app::StartupSequence startup(fresh, testsupport::FactoryDir());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  EXPECT_TRUE(QFile::exists(fresh + QLatin1Char('/') + testsupport::DataFileName()));
  EXPECT_EQ(m_loginsShown, 1);
}

// A first start that found no factory files (the installation's share was
// closed to the account for a while) leaves only what a start leaves, its
// room reserve: once the files can be read, the next start fills the folder.
TEST_F(StartupTest, AFolderAFirstStartCouldNotFillIsFilledLater) {
  QTemporaryDir parent;
  const QString fresh = parent.filePath(QStringLiteral("fresh"));
  const QString hidden = parent.filePath(QStringLiteral("hidden"));
  ASSERT_TRUE(QDir().mkpath(hidden));
  (*m_prompts)->ExpectInfo(QStringLiteral("数据文件丢失！"));
  {
    app::StartupSequence startup(fresh, hidden);
    EXPECT_EQ(startup.Run(), StartupOutcome::DataFileMissing);
  }
  EXPECT_TRUE(QFile::exists(app::RoomReservePath(fresh)));
  LeaveLogin();
  {
    app::StartupSequence startup(fresh, testsupport::FactoryDir());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  EXPECT_TRUE(QFile::exists(fresh + QLatin1Char('/') + testsupport::DataFileName()));
  EXPECT_EQ(m_loginsShown, 1);
}

// A program whose file was replaced while it ran says so once, and only then.
TEST_F(StartupTest, ARunningProgramLearnsItWasUpgraded) {
  QObject owner;
  bool replaced = false;
  app::ProgramUpgradeWatch watch(&owner, [&replaced] { return replaced; });
  EXPECT_FALSE(watch.Check());
  replaced = true;
  (*m_prompts)->ExpectInfo(app::kProgramUpgradedText);
  EXPECT_TRUE(watch.Check());
  EXPECT_TRUE(watch.Check()) << "said once";
}

void Remove(const QString& dir, const QStringList& names) {
  for (const QString& name : names) ASSERT_TRUE(QFile::remove(dir + QLatin1Char('/') + name));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StartupRefusalTest,
    ::testing::Values(
        RefusalCase{"second instance", true, [](const QString&) {},
                    QStringLiteral("软件已启动，不能重复启动！"), StartupOutcome::AlreadyRunning, false},
        RefusalCase{"all three files missing", false,
                    [](const QString& dir) {
                      Remove(dir, {testsupport::DataFileName(), testsupport::GridFileName(),
                                   testsupport::UpdateFileName()});
                    },
                    QStringLiteral("数据文件丢失！"), StartupOutcome::DataFileMissing, false},
        RefusalCase{"grid-layout file missing", false,
                    [](const QString& dir) {
                      Remove(dir, {testsupport::GridFileName(), testsupport::UpdateFileName()});
                    },
                    QStringLiteral("表格文件丢失！"), StartupOutcome::GridFileMissing, false},
        RefusalCase{"upgrade-script file missing", false,
                    [](const QString& dir) { Remove(dir, {testsupport::UpdateFileName()}); },
                    QStringLiteral("更新文件丢失！"), StartupOutcome::UpdateFileMissing, false},
        RefusalCase{"installation settings missing", false,
                    [](const QString& dir) { data::SetInstallDataDir(dir + QStringLiteral("-no-install")); },
                    QStringLiteral("系统启动失败！详细信息：安装设置文件【install.ini】不存在！"),
                    StartupOutcome::DataModuleFailed, false}),
    [](const auto& info) {
      std::string name;
      for (const char ch : std::string(info.param.what)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

// ---- data files that do not open --------------------------------------------------------------

struct BadDataFileCase {
  const char* what;
  std::function<void(const QString& file)> arrange;
  QString cause;  // the engine's message; "%1" stands for the file
  QString (*fileName)() = testsupport::DataFileName;
  QString told = QString();  // what the operator reads of a damaged data file
};

void PrintTo(const BadDataFileCase& c, std::ostream* os) { *os << c.what; }

class StartupBadDataFileTest : public StartupTest, public ::testing::WithParamInterface<BadDataFileCase> {};

// Every failure names its cause after the start-up text and in the error log,
// and the file is left byte for byte as it was. A data file that the engine
// opened and found bad is said to be damaged, with the way out, never taken
// for a missing engine.
TEST_P(StartupBadDataFileTest, RefusedWithItsCauseLoggedAndTheFileUntouched) {
  const BadDataFileCase& c = GetParam();
  const QString path = AppPath(c.fileName());
  c.arrange(path);
  const QByteArray before = plat::fs::ReadWholeFile(path);
  const QString cause = QString(c.cause)
                            .replace(QStringLiteral("%1"), path)
                            .replace(QStringLiteral("%2"), QString::number(before.size()));
  const bool dataFile = c.fileName == testsupport::DataFileName;
  if (dataFile) {
    // The engine's text and the path go to the error log only.
    (*m_prompts)->ExpectInfo(QStringLiteral("数据文件已损坏或不是本软件的数据文件，不能使用！\n") + c.told);
  } else {
    // Which file did not open; the engine's text and the path go to the error log only.
    const QString file =
        c.fileName == testsupport::GridFileName ? QStringLiteral("表格文件") : QStringLiteral("更新文件");
    (*m_prompts)
        ->ExpectInfo(QStringLiteral("当前操作系统未安装数据库引擎！详细信息：") + file +
                     QStringLiteral("无法打开，原因已写入错误日志！"));
  }
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), dataFile ? StartupOutcome::DataFileDamaged : StartupOutcome::EngineMissing);
  }
  EXPECT_EQ(m_loginsShown, 0);
  EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("[Main_10001] [0_-1_0] ") + cause))
      << ErrorLogText().toStdString();
  EXPECT_EQ(plat::fs::ReadWholeFile(path), before) << "nothing is written to a refused file";
  EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

// A keyed file of this program's form holding only the given statements.
void MakeKeyedFile(const QString& path, const QByteArray& key, const char* sql) {
  ASSERT_TRUE(QFile::remove(path));
  sqlite3* db = plat::db::OpenKeyedHandle(path, key, plat::db::OpenMode::Create);
  plat::db::ExecDirect(db, sql);
  plat::db::ExecDirect(db, "PRAGMA journal_mode=DELETE");
  plat::db::CloseHandle(db);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartupBadDataFileTest,
    ::testing::Values(
        BadDataFileCase{"zero bytes",
                        [](const QString& path) { plat::fs::WriteWholeFile(path, QByteArray()); },
                        QStringLiteral("file is empty, not a database (%1)"), testsupport::DataFileName,
                        QStringLiteral("数据文件是空文件（0 字节）！")},
        BadDataFileCase{"random bytes",
                        [](const QString& path) {
                          QByteArray bytes(8192, Qt::Uninitialized);
                          for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + 13) % 251);
                          plat::fs::WriteWholeFile(path, bytes);
                        },
                        QStringLiteral("file is encrypted or is not a database (%1)"),
                        testsupport::DataFileName,
                        QStringLiteral("数据文件无法用本软件的密码打开，或不是数据库文件！")},
        BadDataFileCase{"truncated to its first pages",
                        [](const QString& path) {
                          const int page = plat::db::kNewFilePageSize;  // the factory file's
                          plat::fs::WriteWholeFile(path, plat::fs::ReadWholeFile(path).left(3 * page));
                        },
                        QStringLiteral("database disk image is malformed (%1)"), testsupport::DataFileName,
                        QStringLiteral("数据文件的内部结构已损坏！")},
        BadDataFileCase{"cut by 1 KiB",
                        [](const QString& path) {
                          const QByteArray whole = plat::fs::ReadWholeFile(path);
                          plat::fs::WriteWholeFile(path, whole.left(whole.size() - 1024));
                        },
                        QStringLiteral("file is cut short: %2 bytes are not whole pages of 4096 bytes (%1)"),
                        testsupport::DataFileName,
                        QStringLiteral("数据文件不完整，缺少部分数据（可能在复制或写入时中断）！")},
        BadDataFileCase{"cut by 3 KiB",
                        [](const QString& path) {
                          const QByteArray whole = plat::fs::ReadWholeFile(path);
                          plat::fs::WriteWholeFile(path, whole.left(whole.size() - 3072));
                        },
                        QStringLiteral("file is cut short: %2 bytes are not whole pages of 4096 bytes (%1)"),
                        testsupport::DataFileName,
                        QStringLiteral("数据文件不完整，缺少部分数据（可能在复制或写入时中断）！")},
        BadDataFileCase{
            "plain file without a key",
            [](const QString& path) {
              ASSERT_TRUE(QFile::remove(path));
              sqlite3* db = nullptr;
              ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
              sqlite3_exec(db, "create table aa_staff(staffid integer)", nullptr, nullptr, nullptr);
              sqlite3_close(db);
            },
            QStringLiteral("file is encrypted or is not a database (%1)"), testsupport::DataFileName,
            QStringLiteral("数据文件无法用本软件的密码打开，或不是数据库文件！")},
        BadDataFileCase{"keyed with another password",
                        [](const QString& path) {
                          MakeKeyedFile(path, "another", "create table aa_staff(staffid integer)");
                        },
                        QStringLiteral("file is encrypted or is not a database (%1)"),
                        testsupport::DataFileName,
                        QStringLiteral("数据文件无法用本软件的密码打开，或不是数据库文件！")},
        BadDataFileCase{
            "without the factory tables",
            [](const QString& path) {
              MakeKeyedFile(path, testsupport::FactoryPassword(), "create table other(x integer)");
            },
            QStringLiteral("file is damaged or not this program's database: no table aa_staff (%1)"),
            testsupport::DataFileName, QStringLiteral("数据文件中没有本软件的数据表【aa_staff】！")},
        BadDataFileCase{"grid-layout file of zero bytes",
                        [](const QString& path) { plat::fs::WriteWholeFile(path, QByteArray()); },
                        QStringLiteral("file is empty, not a database (%1)"), testsupport::GridFileName},
        BadDataFileCase{
            "upgrade file without its table",
            [](const QString& path) {
              MakeKeyedFile(path, testsupport::FactoryPassword(), "create table other(x integer)");
            },
            QStringLiteral("file is damaged or not this program's database: no table detaildb (%1)"),
            testsupport::UpdateFileName}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A damaged data file is offered the way out the backup part registers; the
// start goes on to the login once a sound file is in place, and ends quietly
// when the operator leaves it.
TEST_F(StartupTest, ADamagedDataFileIsOfferedTheWayOutAndTheStartGoesOnOnceItIsTaken) {
  const QString path = m_app->DataFile();
  const QByteArray sound = plat::fs::ReadWholeFile(path);
  plat::fs::WriteWholeFile(path, sound.left(sound.size() - 1024));
  struct Case {
    bool restore;
    StartupOutcome outcome;
    int logins;
  };
  for (const Case c :
       {Case{false, StartupOutcome::DataFileDamaged, 0}, Case{true, StartupOutcome::NoLogin, 1}}) {
    QStringList offered;
    app::SetDamagedBookWayOut([&offered, &c, path, sound](const QString& text) {
      offered << text;
      if (c.restore) plat::fs::WriteWholeFile(path, sound);
      return c.restore;
    });
    m_loginsShown = 0;
    if (c.restore) LeaveLogin();
    {
      app::StartupSequence startup(m_app->Path());
      EXPECT_EQ(startup.Run(), c.outcome);
    }
    app::SetDamagedBookWayOut({});
    EXPECT_EQ(m_loginsShown, c.logins);
    EXPECT_EQ(offered,
              QStringList{QStringLiteral("数据文件已损坏或不是本软件的数据文件，不能使用！\n"
                                         "数据文件不完整，缺少部分数据（可能在复制或写入时中断）！")});
  }
  EXPECT_EQ((*m_prompts)->Pending(), 0);
}

// A book that is not sound, a sound bak beside it and only a journal a kill
// kept from its name: the start deletes neither. Bak goes among the backups
// the damaged-book window lists (*.bak in 自动备份数据), the book stays byte
// for byte until the operator chooses there, and the line after the login
// (at the first start that gets there) says where bak went. Before, the
// start put bak in place, deleted the book and said "数据文件未作改动".
TEST_F(StartupTest, AnUnsoundBookBesideAnOlderCopyIsLeftToTheOperatorsChoice) {
  const QString path = m_app->DataFile();
  const QByteArray sound = plat::fs::ReadWholeFile(path);
  // Its first page lost: no key opens it.
  const QByteArray unsound = QByteArray(4096, 'x') + sound.mid(4096);
  plat::fs::WriteWholeFile(AppPath(QStringLiteral("bak")), sound);
  {
    QFile bak(AppPath(QStringLiteral("bak")));
    ASSERT_TRUE(bak.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        bak.setFileTime(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), QFileDevice::FileModificationTime));
  }
  plat::fs::WriteWholeFile(path, unsound);
  ASSERT_TRUE(data::WriteReplacementJournal(
      {QStringLiteral("damaged"), QString(), std::nullopt, QStringLiteral("恢复数据")}));
  ASSERT_TRUE(QFile::rename(data::ReplacementJournalPath(), data::ReplacementJournalPath() + ".new"));
  const QString copy = QFileInfo(path).fileName() + QStringLiteral("_较早的数据文件_20260105080000.bak");
  // The operator first leaves the window, then chooses the older copy.
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "the older copy chosen" : "the window left");
    QStringList listed;
    app::SetDamagedBookWayOut([&listed, chosen, path, this](const QString&) {
      for (const QFileInfo& file : QDir(AppPath(QStringLiteral("自动备份数据")))
                                       .entryInfoList({QStringLiteral("*.bak")}, QDir::Files)) {
        listed << file.fileName();
      }
      if (chosen && !listed.isEmpty()) {
        plat::fs::WriteWholeFile(
            path, plat::fs::ReadWholeFile(AppPath(QStringLiteral("自动备份数据/") + listed.first())));
      }
      return chosen;
    });
    if (chosen) {
      LoginAs(QStringLiteral("管理员"), 1, QString());
      CountCompanyPrompts();
      (*m_prompts)
          ->ExpectInfo(QStringLiteral(
                           "上次的【恢复数据】没有完成，数据文件未作改动！数据文件旁较早的一份数据文件已放入"
                           "【自动备份数据】，名为【") +
                       copy + QStringLiteral("】，可以用【恢复数据】选用！"));
    }
    {
      app::StartupSequence startup(m_app->Path());
      EXPECT_EQ(startup.Run(), chosen ? StartupOutcome::MainWindowShown : StartupOutcome::DataFileDamaged);
      WaitForTheStartsWorkers();
    }
    app::SetDamagedBookWayOut({});
    EXPECT_EQ(listed, QStringList{copy}) << "the window offers bak";
    if (!chosen) {
      EXPECT_EQ(plat::fs::ReadWholeFile(path), unsound) << "the book is never deleted";
    }
    EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));
  }
  EXPECT_EQ((*m_prompts)->Pending(), 0) << "told after the login";
}

// A compaction stopped between its renames by an older program left the data
// only under the set-aside name: the start puts it back instead of refusing.
TEST_F(StartupTest, DataLeftOnlyUnderTheSetAsideNameIsPutBack) {
  ASSERT_TRUE(QFile::rename(m_app->DataFile(), AppPath(QStringLiteral("bak"))));
  plat::fs::WriteWholeFile(AppPath(QStringLiteral("temp.mdb")), QByteArray());
  LeaveLogin();
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  EXPECT_EQ(m_loginsShown, 1);
  EXPECT_TRUE(QFile::exists(m_app->DataFile()));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
}

// A restore killed just before or just after its last move: the start puts
// the book back, or finds the restored one in place with the old one kept,
// and the operator reads which in one line after the login; a start that
// ends before its login leaves the line to the next, and once read it is
// told no more. Before, the start said nothing: the operator who had
// pressed 恢复 went on believing the book restored; and a start that settled
// the step and ended before the login left the next one nothing to tell.
TEST_F(StartupTest, ARestoreTheLastRunDidNotSeeThroughIsToldAfterTheLogin) {
  const struct {
    const char* what;
    bool lastMoveDone;
  } cases[] = {{"killed before its last move", false}, {"killed after its last move", true}};
  const QString book = m_app->DataFile();
  const QString temp = AppPath(QStringLiteral("temp.mdb"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString kept =
        data::KeptBookPath(data::KeepReplaced::Restore, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    plat::fs::WriteWholeFile(temp, plat::fs::ReadWholeFile(book));
    ASSERT_TRUE(data::WriteReplacementJournal({QStringLiteral("restore"), QFileInfo(kept).fileName(),
                                               data::NewFileMarkOf(temp), QStringLiteral("恢复数据")}));
    if (c.lastMoveDone) {
      plat::fs::WriteWholeFile(kept, plat::fs::ReadWholeFile(book));
      ASSERT_TRUE(QFile::remove(temp));
    } else {
      ASSERT_TRUE(QFile::link(book, kept));
    }
    LeaveLogin();
    {
      app::StartupSequence startup(m_app->Path());
      ASSERT_EQ(startup.Run(), StartupOutcome::NoLogin);
    }
    (*m_prompts)
        ->ExpectInfo(c.lastMoveDone
                         ? QStringLiteral("上次的【恢复数据】已完成，") + data::KeptBookText(kept, 0)
                         : QStringLiteral("上次的【恢复数据】没有完成，数据文件未作改动！"));
    LoginAs(QStringLiteral("管理员"), 1, QString());
    CountCompanyPrompts();
    for (const char* start : {"told after the login", "told no more"}) {
      SCOPED_TRACE(start);
      app::StartupSequence startup(m_app->Path());
      ASSERT_EQ(startup.Run(), StartupOutcome::MainWindowShown);
      WaitForTheStartsWorkers();
      EXPECT_EQ((*m_prompts)->Pending(), 0) << "told after the login";
    }
    EXPECT_EQ(data::KeptBooks(), c.lastMoveDone ? QStringList{kept} : QStringList());
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(QFile::exists(data::ReplacementJournalPath()));
    EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("the restore cut short")))
        << ErrorLogText().toStdString();
    data::RemoveDatabaseFile(kept);
  }
}

// Another program holds the book while it replaces it (a restore, a
// compaction), its new file under the work file's name and its archive
// staged: a start says so within seconds and takes nothing of it. Before, it
// waited out the engine's busy limits, took the held book for unsound, put
// the work file in its place and ended "当前操作系统未安装数据库引擎！…database is locked".
TEST_F(StartupTest, ABookAnotherProgramIsReplacingIsToldAtOnceAndItsWorkFilesStay) {
  const QByteArray book = plat::fs::ReadWholeFile(m_app->DataFile());
  ASSERT_TRUE(QFile::copy(m_app->DataFile(), AppPath(QStringLiteral("temp.mdb"))));
  plat::fs::ForceDirectories(AppPath(QStringLiteral("T_Zip")));
  plat::fs::WriteWholeFile(AppPath(QStringLiteral("T_Zip/staged.bak")), "staged");
  testsupport::BookLockInChild replacing(m_app->DataFile());
  ASSERT_TRUE(replacing.Held());
  (*m_prompts)->ExpectInfo(data::BookReplacedElsewhereText(replacing.Pid()));
  QElapsedTimer timer;
  timer.start();
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::BookBeingReplaced);
  }
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_EQ(replacing.End(), "exit 0");
  EXPECT_EQ(m_loginsShown, 0);
  EXPECT_EQ(plat::fs::ReadWholeFile(m_app->DataFile()), book);
  EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
  EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("T_Zip/staged.bak"))));
}

// A replacement another program begins after the start's first look: before
// its hold of the book for the length check (the hold cannot be had), or
// after that look and before the book opens (the open meets its lock). The
// start says who has the book, as it does for one met at the first look,
// instead of calling the engine missing, and the book stays as it is.
TEST_F(StartupTest, AReplacementBegunAfterTheFirstLookIsToldAsOne) {
  const struct {
    const char* what;
    app::BookLookedHook (*setHook)(app::BookLookedHook);
  } cases[] = {
      {"between the first look and the hold", &app::SetBookHoldHook},
      {"between the hold's look and the open", &app::SetBookLookedHook},
  };
  const QByteArray book = plat::fs::ReadWholeFile(m_app->DataFile());
  const QString dataFile = m_app->DataFile();
  for (const auto& c : cases) {
    std::unique_ptr<testsupport::BookLockInChild> replacing;
    const app::BookLookedHook previous = c.setHook([this, &replacing, dataFile] {
      if (replacing) return;
      replacing = std::make_unique<testsupport::BookLockInChild>(dataFile);
      (*m_prompts)->ExpectInfo(data::BookReplacedElsewhereText(replacing->Pid()));
    });
    const auto restore = qScopeGuard([&previous, &c] { c.setHook(previous); });
    StartupOutcome outcome = StartupOutcome::MainWindowShown;
    {
      app::StartupSequence startup(m_app->Path());
      outcome = startup.Run();
    }
    ASSERT_TRUE(replacing) << c.what;
    ASSERT_TRUE(replacing->Held()) << c.what;
    EXPECT_EQ(outcome, StartupOutcome::BookBeingReplaced) << c.what;
    EXPECT_EQ(replacing->End(), "exit 0") << c.what;
    EXPECT_EQ(m_loginsShown, 0) << c.what;
    EXPECT_EQ(plat::fs::ReadWholeFile(m_app->DataFile()), book) << c.what;
    EXPECT_EQ((*m_prompts)->Pending(), 0) << c.what;
  }
}

// A book, a log and a settings file others may write (a copy made under
// umask 000): the start gives each its owner's permission alone before the
// book opens, and the log the engine then makes beside the book is as
// private. Before, the engine made that log 0666 as well.
TEST_F(StartupTest, BookFilesOthersMayWriteAreMadePrivateBeforeTheBookOpens) {
  const QString wal = m_app->DataFile() + QStringLiteral("-wal");
  const QString config = ConfigPath();
  plat::fs::WriteWholeFile(config, "[Other]\n");
  for (const QString& path : {m_app->DataFile(), config}) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  }
  QFile::remove(wal);
  QFile::remove(m_app->DataFile() + QStringLiteral("-shm"));
  LeaveLogin();
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
    ASSERT_TRUE(QFile::exists(wal)) << "the engine made no log";
  }
  for (const QString& path : {m_app->DataFile(), config, wal}) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600)) << path.toStdString();
  }
}

// ---- the one-time pass of a restart ---------------------------------------------------------

TEST_F(StartupTest, RestartPassSkipsTheInstanceCheckOnceAndIsConsumed) {
  plat::os::InstanceLock other(plat::os::SingleInstance::LockFolder(), core::ApplicationTitle());
  ASSERT_TRUE(other.TryAcquire());
  plat::os::IniFile(ConfigPath()).WriteInteger(QStringLiteral("Other"), QStringLiteral("VodaRedo"), 1);
  LeaveLogin();
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  EXPECT_EQ(m_loginsShown, 1);
  EXPECT_EQ(
      plat::os::IniFile(ConfigPath()).ReadInteger(QStringLiteral("Other"), QStringLiteral("VodaRedo"), -1),
      0);

  (*m_prompts)->ExpectInfo(QStringLiteral("软件已启动，不能重复启动！"));
  app::StartupSequence again(m_app->Path());
  EXPECT_EQ(again.Run(), StartupOutcome::AlreadyRunning);
}

// A data folder that takes no write (here: a disk that lets no file grow) is named as such,
// with its cause, before anything is built on it; the database would otherwise fail later with
// the engine's English text. The restart pass is left for the next start.
TEST_F(StartupTest, ADataFolderThatTakesNoWriteEndsTheStartNamingTheFolder) {
  plat::os::IniFile(ConfigPath()).WriteInteger(QStringLiteral("Other"), QStringLiteral("VodaRedo"), 1);
  (*m_prompts)
      ->ExpectInfo(QStringLiteral("数据文件夹不能写入：") + m_app->Path() +
                   QStringLiteral("\n原因：文件大小超出系统限制！"));
  {
    app::StartupSequence startup(m_app->Path());
    testsupport::FileWritesRefused refused;
    EXPECT_EQ(startup.Run(), StartupOutcome::DataFolderReadOnly);
    EXPECT_EQ(startup.MainWindow(), nullptr);
  }
  EXPECT_EQ(m_loginsShown, 0);
  EXPECT_EQ(data::Clt_DM1, nullptr);
  EXPECT_EQ(
      plat::os::IniFile(ConfigPath()).ReadInteger(QStringLiteral("Other"), QStringLiteral("VodaRedo"), -1),
      1);
}

// A data folder whose disk has no byte left (a full tmpfs in a mount
// namespace) takes writes again once room is made: the start reaches the
// login and says how much room is left and which of the program's own files
// can go, with their sizes; the book reads, and a save fails in the
// operator's words until there is room. A disk filled before any start kept
// the reserve is told as such. Before, the start was refused as
// "数据文件夹不能写入：… 原因：磁盘空间不足！" until files were deleted by hand.
TEST_F(StartupTest, AStartOnAFullDiskReachesTheLoginAndSaysWhatCanBeFreed) {
  RUN_AGAIN_ON_TMPFS("size=24m");
  ASSERT_TRUE(m_app->Path().startsWith(qEnvironmentVariable(testsupport::kMountedFolderEnv)));
  // The account's runtime folder (the one-copy lock) lies on a file system of its own, as /run/user does.
  const QString runtime = m_userDir.path() + QStringLiteral("/run");
  QDir().mkpath(runtime);
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(runtime).constData(), "tmpfs", 0, "size=1m,mode=0700"), 0)
      << std::strerror(errno);
  const auto unmount =
      qScopeGuard([&runtime] { ::umount2(QFile::encodeName(runtime).constData(), MNT_DETACH); });
  qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  // Before any start kept a reserve the engine cannot open the book: the
  // start says so and what to do, not that the engine is missing.
  ASSERT_TRUE(testsupport::FillDiskLeaving(filler));
  (*m_prompts)
      ->ExpectInfo(
          QStringLiteral("数据文件夹所在的磁盘空间已满（可用 0.0 MB），本软件打不开数据文件：请先腾出至少 "
                         "1 MB 的空间，再启动本软件！"));
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoRoomToOpen);
  }
  ASSERT_TRUE(QFile::remove(filler));
  // A start with room keeps the reserve that a start on a full disk gives up.
  LeaveLogin();
  {
    app::StartupSequence startup(m_app->Path());
    ASSERT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  ASSERT_EQ(QFileInfo(app::RoomReservePath(m_app->Path())).size(), app::kRoomReserveBytes);
  // The program's own files beside the book: a kept book and two backups.
  const QString kept = AppPath(testsupport::DataFileName() + QStringLiteral(".恢复前_20240301080000"));
  plat::fs::WriteWholeFile(kept, QByteArray(3 << 20, 'k'));
  QDir().mkpath(AppPath(QStringLiteral("自动备份数据")));
  plat::fs::WriteWholeFile(AppPath(QStringLiteral("自动备份数据/older.zip")), QByteArray(1 << 20, 'o'));
  plat::fs::WriteWholeFile(AppPath(QStringLiteral("自动备份数据/newest.zip")), QByteArray(1 << 20, 'n'));
  {
    QFile older(AppPath(QStringLiteral("自动备份数据/older.zip")));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    older.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
  }
  ASSERT_TRUE(testsupport::FillDiskLeaving(filler));
  ASSERT_FALSE(plat::fs::FolderWriteFailure(m_app->Path()).isEmpty()) << "the disk is full";
  (*m_prompts)
      ->ExpectInfo(
          QStringLiteral("数据文件夹所在的磁盘空间已满（可用 1.0 MB）：可以查看数据，也可以备份到其他磁盘，"
                         "但腾出空间之前保存会失败！\n本软件的这些文件可以删除，以腾出空间：\n【") +
          testsupport::DataFileName() +
          QStringLiteral(".恢复前_20240301080000】 3.0 MB\n【自动备份数据】中较早的 1 份备份 1.0 MB"));
  LeaveLogin();
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  }
  EXPECT_EQ(m_loginsShown, 2);
  EXPECT_EQ((*m_prompts)->Pending(), 0);
  EXPECT_FALSE(QFile::exists(app::RoomReservePath(m_app->Path())));
  // The book reads; a save is refused for the room, in the operator's words.
  EXPECT_FALSE(Rows(QStringLiteral("select count(*) from aa_staff")).isEmpty());
  try {
    Exec({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(1,'出纳','%1')")
              .arg(QString(2 << 20, QLatin1Char('x')))});
    ADD_FAILURE() << "a save went through on a full disk";
  } catch (const std::exception& e) {
    EXPECT_EQ(plat::db::StorageFailureCause(e), QStringLiteral("磁盘空间不足")) << e.what();
  }
  // Deleting the program's own kept book makes room: saves go through again.
  ASSERT_TRUE(QFile::remove(kept));
  Exec({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(1,'出纳','有空间了')")});
  EXPECT_EQ(Rows(QStringLiteral("select opcontent from xt_log where logid=1")), QStringList{"有空间了"});
}

// ---- the menu entry ---------------------------------------------------------------------------

struct MenuCase {
  const char* what;
  QString setting;  // empty: config.ini without the key
  bool presentBefore;
  bool presentAfter;
  bool movedBefore = false;  // the entry there starts a program at another path
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.what; }

class StartupMenuTest : public StartupTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(StartupMenuTest, MenuEntryFollowsCreateRightMenu) {
  const MenuCase& c = GetParam();
  const QStringList files =
      plat::os::ExplorerMenuFiles(plat::os::ExplorerMenuKeyName(QStringLiteral("26.1")));
  plat::os::LaunchEntry earlier = app::ProgramLaunchEntry();
  earlier.title = QStringLiteral("old title");
  if (c.movedBefore) earlier.programPath = QStringLiteral("/old/path");
  if (c.presentBefore) plat::os::SetExplorerMenuEntry(1, earlier, QStringLiteral("26.1"));
  if (!c.setting.isEmpty()) {
    plat::os::IniFile(ConfigPath())
        .WriteString(QStringLiteral("Other"), QStringLiteral("createrightmenu"), c.setting);
  }
  const QByteArray before = c.presentBefore ? plat::fs::ReadWholeFile(files[0]) : QByteArray();
  LeaveLogin();
  app::StartupSequence startup(m_app->Path());
  EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  for (const QString& file : files) {
    EXPECT_EQ(QFile::exists(file), c.presentAfter) << c.what << ' ' << file.toStdString();
  }
  if (c.presentBefore && c.presentAfter) {
    const QByteArray after = plat::fs::ReadWholeFile(files[0]);
    if (c.movedBefore && c.setting == QStringLiteral("1")) {
      EXPECT_TRUE(after.contains(
          "\nExec=" + plat::os::DesktopExecValue(app::ProgramLaunchEntry().programPath).toUtf8() + "\n"))
          << c.what << ": " << after.toStdString();
    } else {
      EXPECT_EQ(after, before) << c.what << ": an entry that starts this program is kept as it is";
    }
  }
  if (c.setting.isEmpty()) {
    EXPECT_FALSE(QFile::exists(ConfigPath()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StartupMenuTest,
    ::testing::Values(MenuCase{"missing key adds", "", false, true},
                      MenuCase{"1 keeps an existing entry", "1", true, true},
                      MenuCase{"1 rewrites an entry of a moved program", "1", true, true, true},
                      MenuCase{"0 removes", "0", true, false}, MenuCase{"2 does not add", "2", false, false},
                      MenuCase{"2 does not remove", "2", true, true},
                      MenuCase{"2 leaves a moved program's entry", "2", true, true, true}));

// ---- login and the main window -----------------------------------------------------------

TEST_F(StartupTest, LeavingTheLoginEndsWithoutAMainWindow) {
  LeaveLogin();
  CountCompanyPrompts();
  app::StartupSequence startup(m_app->Path());
  EXPECT_EQ(startup.Run(), StartupOutcome::NoLogin);
  EXPECT_EQ(startup.MainWindow(), nullptr);
  EXPECT_EQ(m_companyPrompts, 0);
}

// Fills the book at `path` with 3,000 log rows and overwrites one page three
// quarters in. `pastFirstStart`: marked as a book whose first start's upgrade
// step has run (nothing for it to write).
void DamageAPage(const QString& path, bool pastFirstStart) {
  sqlite3* db =
      plat::db::OpenKeyedHandle(path, testsupport::FactoryPassword(), plat::db::OpenMode::ReadWrite);
  plat::db::ExecDirect(db,
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                       "INSERT INTO xt_log(logid,op_name,opdate,opcontent) "
                       "SELECT 100000+i,'出纳','2024-03-05 09:00:00',printf('%0200d',i) FROM n");
  if (pastFirstStart) {
    plat::db::ExecDirect(db, "PRAGMA user_version=2");
    data::PlannerStatistics::Write(db);
  }
  plat::db::CloseHandle(db);
  const qint64 pages = QFileInfo(path).size() / plat::db::kNewFilePageSize;
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(pages * 3 / 4 * plat::db::kNewFilePageSize));
  file.write(QByteArray(plat::db::kNewFilePageSize, '\x33'));
}

// A book with one damaged page passes the start, which reads only its schema
// and length; the check of every page after the login tells the operator at
// once, and from then on no save is answered as done.
TEST_F(StartupTest, ADamagedPageIsToldAfterTheLoginAndTheBookTakesNoMoreSaves) {
  const QString path = AppPath(testsupport::DataFileName());
  // A book past its first start: the upgrade step has nothing to write.
  DamageAPage(path, true);
  // What the check says of this damage, found on a copy.
  const QString probe = AppPath(QStringLiteral("probe.mdb"));
  ASSERT_TRUE(QFile::copy(path, probe));
  const QString told = data::CheckDataFilePages(probe, testsupport::FactoryPassword(), {});
  ASSERT_TRUE(told.startsWith(QStringLiteral("数据检查发现数据文件已损坏："))) << told.toStdString();

  // A bill saved while the check ran went into the damaged book: the notice
  // names it, so that it can be entered again after the restore.
  records::ClearSavedDocuments();
  records::NoteSavedDocument({false, 1, QStringLiteral("SR-20240305-0001"), 1234.5});
  (*m_prompts)
      ->ExpectInfo(told + QStringLiteral("\n本次启动以来保存的单据和发票共 1 张，恢复备份后请重新录入：\n"
                                         "单据 SR-20240305-0001，金额 1234.50"));
  LoginAs(QStringLiteral("管理员"), 1, QString());
  CountCompanyPrompts();
  app::StartupSequence startup(m_app->Path());
  ASSERT_EQ(startup.Run(), StartupOutcome::MainWindowShown);
  WaitForTheStartsWorkers();
  EXPECT_EQ((*m_prompts)->Pending(), 0) << "told once the check has run";
  ExpectSavesRefused();
  EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("[Main_10003]")));
  records::ClearSavedDocuments();
}

// The same damage in a book at its first start, where the login's upgrade
// step has bills to mend: the step checks the book before it writes and
// tells the damage once, before the login; the book takes no save and is
// written by nothing.
TEST_F(StartupTest, ADamagedPageIsToldOnceByTheUpgradeStepOfTheFirstStart) {
  const QString path = AppPath(testsupport::DataFileName());
  DamageAPage(path, false);
  const QByteArray before = plat::fs::ReadWholeFile(path);
  const QString probe = AppPath(QStringLiteral("probe.mdb"));
  ASSERT_TRUE(QFile::copy(path, probe));
  const QString told = data::CheckDataFilePages(probe, testsupport::FactoryPassword(), {});
  ASSERT_TRUE(told.startsWith(QStringLiteral("数据检查发现数据文件已损坏："))) << told.toStdString();

  (*m_prompts)->ExpectInfo(QStringLiteral("数据库升级失败！数据文件未作改动。\n") + told);
  LoginAs(QStringLiteral("管理员"), 1, QString());
  CountCompanyPrompts();
  {
    app::StartupSequence startup(m_app->Path());
    ASSERT_EQ(startup.Run(), StartupOutcome::MainWindowShown);
    WaitForTheStartsWorkers();
    EXPECT_EQ((*m_prompts)->Pending(), 0);
    ExpectSavesRefused();
  }
  plat::ui::WorkerRegistry::Drain(std::chrono::seconds(30));
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  EXPECT_TRUE(plat::fs::ReadWholeFile(path) == before) << "the damaged book was written";
  EXPECT_LE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
}

TEST_F(StartupTest, AdministratorOfAFreshInstallationReachesTheMainWindowAfterTheCompanyPrompt) {
  LoginAs(QStringLiteral("管理员"), 1, QString());
  CountCompanyPrompts();
  app::StartupSequence startup(m_app->Path());
  ASSERT_EQ(startup.Run(), StartupOutcome::MainWindowShown);
  EXPECT_EQ(m_companyPrompts, 1);

  auto* window = qobject_cast<QMainWindow*>(startup.MainWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Zoravin出纳记账管理软件26.1"));
  auto* status = window->statusBar()->findChild<QLabel*>(QStringLiteral("LB_Operator"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("管理员[管理员权限]"));
  EXPECT_EQ(data::Clt_DM1->FDM_UserInfo.FieldByName(QStringLiteral("username")).AsString(),
            QStringLiteral("Zoravin软件"));
}

// An installation of an earlier version: its data, layout and upgrade files
// have 1 KiB pages. The program starts on them; the login's upgrade step
// moves the data file to the new pages, the read-only layout and upgrade
// files stay as they are.
TEST_F(StartupTest, AnInstallationWithTheFilesOfAnEarlierVersionStarts) {
  for (const QString& file : {m_app->DataFile(), m_app->GridFile(), m_app->UpdateFile()}) {
    testsupport::RewriteAtPageSize(file, testsupport::FactoryPassword(), plat::db::kLegacyPageSize);
  }
  LoginAs(QStringLiteral("管理员"), 1, QString());
  app::StartupSequence startup(m_app->Path());
  ASSERT_EQ(startup.Run(), StartupOutcome::MainWindowShown);
  EXPECT_EQ(data::Clt_DM1->FDM_UserInfo.FieldByName(QStringLiteral("username")).AsString(),
            QStringLiteral("Zoravin软件"));
  EXPECT_EQ(testsupport::FilePageSize(m_app->DataFile(), testsupport::FactoryPassword()),
            plat::db::kNewFilePageSize);
  for (const QString& file : {m_app->GridFile(), m_app->UpdateFile()}) {
    EXPECT_EQ(testsupport::FilePageSize(file, testsupport::FactoryPassword()), plat::db::kLegacyPageSize)
        << file.toStdString();
  }
}

// The first start of an earlier version's book (1 KiB pages, a rollback
// journal) with one interior page overwritten. The start passed it (its
// length is whole), the first read-write open switched it to WAL and the
// login's upgrade step mended the imported bills into it before the
// conversion met the damage: page 1 written, and the answer "数据文件未作改动".
// Now a book the first open would switch is checked whole at the start: it
// is refused as damaged before anything opens it for writing, and leaves
// the start byte for byte.
TEST_F(StartupTest, AnEarlierVersionsDamagedBookIsRefusedAtItsFirstStartByteForByte) {
  const QString path = m_app->DataFile();
  sqlite3* db =
      plat::db::OpenKeyedHandle(path, testsupport::FactoryPassword(), plat::db::OpenMode::ReadWrite);
  plat::db::ExecDirect(db,
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                       "INSERT INTO xt_log(logid,op_name,opdate,opcontent) "
                       "SELECT 100000+i,'出纳','2024-03-05 09:00:00',printf('%0200d',i) FROM n");
  plat::db::CloseHandle(db);
  testsupport::RewriteAtPageSize(path, testsupport::FactoryPassword(), plat::db::kLegacyPageSize);
  db = plat::db::OpenKeyedHandle(path, testsupport::FactoryPassword(), plat::db::OpenMode::ReadOnly);
  const int root =
      plat::db::QueryScalarText(db, "select rootpage from sqlite_master where name='xt_log'").toInt();
  plat::db::CloseHandle(db);
  ASSERT_GT(root, 1);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(qint64(root - 1) * plat::db::kLegacyPageSize));
    file.write(QByteArray(plat::db::kLegacyPageSize, '\x33'));
  }
  const QByteArray before = plat::fs::ReadWholeFile(path);
  // What the check says of this damage, found on a copy.
  const QString probe = AppPath(QStringLiteral("probe.mdb"));
  ASSERT_TRUE(QFile::copy(path, probe));
  QString cause;
  try {
    plat::db::CheckDatabaseFile(probe, testsupport::FactoryPassword(), {}, plat::db::CheckDepth::Integrity);
  } catch (const std::exception& e) {
    cause = QString::fromUtf8(e.what());
  }
  ASSERT_FALSE(cause.isEmpty());

  (*m_prompts)->ExpectInfo(data::DamagedDataFileText(cause));
  {
    app::StartupSequence startup(m_app->Path());
    EXPECT_EQ(startup.Run(), StartupOutcome::DataFileDamaged);
  }
  EXPECT_EQ(m_loginsShown, 0);
  EXPECT_EQ((*m_prompts)->Pending(), 0);
  EXPECT_TRUE(plat::fs::ReadWholeFile(path) == before) << "the damaged book was written";
  EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
  EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
}

struct CompanyCase {
  const char* what;
  bool administrator;
  QStringList statements;
  int prompts;
};

void PrintTo(const CompanyCase& c, std::ostream* os) { *os << c.what; }

class StartupCompanyTest : public StartupTest, public ::testing::WithParamInterface<CompanyCase> {};

TEST_P(StartupCompanyTest, CompanyPromptOnlyForAnAdministratorWhileTheFactoryNameStands) {
  const CompanyCase& c = GetParam();
  OpenPool();
  AddStaff(5, QStringLiteral("出纳员"), QString(), c.administrator ? 1 : 0);
  if (!c.statements.isEmpty()) Exec(c.statements);
  LoginAs(QStringLiteral("出纳员"), 5, QString());
  CountCompanyPrompts();
  app::StartupSequence startup(m_app->Path());
  EXPECT_EQ(startup.Run(), StartupOutcome::MainWindowShown) << c.what;
  EXPECT_EQ(m_companyPrompts, c.prompts) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCompanyTest,
    ::testing::Values(
        CompanyCase{"administrator, factory name", true, {}, 1},
        CompanyCase{"administrator, factory name with more text",
                    true,
                    {QStringLiteral("update xt_userinfo set username='我的Zoravin软件店'")},
                    1},
        CompanyCase{"other operator, factory name", false, {}, 0},
        CompanyCase{"administrator, own name",
                    true,
                    {QStringLiteral("update xt_userinfo set username='张记商行'")},
                    0},
        CompanyCase{
            "administrator, null name", true, {QStringLiteral("update xt_userinfo set username=NULL")}, 0},
        CompanyCase{"administrator, no company row", true, {QStringLiteral("delete from xt_userinfo")}, 0},
        CompanyCase{"administrator, only the lowest key counts",
                    true,
                    {QStringLiteral("update xt_userinfo set username='张记商行'"),
                     QStringLiteral("insert into xt_userinfo(userinfoid,username) values(9,'Zoravin软件')")},
                    0},
        CompanyCase{"administrator, company table unreadable",
                    true,
                    {QStringLiteral("alter table xt_userinfo rename to xt_userinfo_gone")},
                    0}));

TEST_F(StartupTest, RegisteredMainWindowFactoryBuildsTheMainWindow) {
  auto* registered = new QWidget;
  registered->setObjectName(QStringLiteral("registered"));
  app::SetMainWindowFactory([registered] { return registered; });
  LoginAs(QStringLiteral("管理员"), 1, QString());
  app::StartupSequence startup(m_app->Path());
  ASSERT_EQ(startup.Run(), StartupOutcome::MainWindowShown);
  EXPECT_EQ(startup.MainWindow(), registered);
  EXPECT_TRUE(registered->isVisible());
}

}  // namespace
}  // namespace apptest
