// The main window's frame: the start-up thread, the tab windows, the size,
// the idle lock, the change of operator and the exit.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <optional>

#include "ShellFixture.h"
#include "app/TFrm_Clt_LoginUser.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "data/UpgradeOutcome.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/fs/Files.h"
#include "platform/os/Shell.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WorkerRegistry.h"
#include "settings/DefaultBillValues.h"
#include "settings/SettingsValues.h"
#include "shell/FormRegistry.h"
#include "shell/ShellGlobals.h"
#include "shell/StartPageBrowser.h"
#include "shell/TFrm_Main.h"
#include "shell/TFrm_XT_Welcome.h"
#include "support/ErrorLogFile.h"
#include "support/FileWritesRefused.h"
#include "support/PumpUntil.h"
#include "support/TempAppDir.h"

namespace {

using shell::TFrm_Main;

// What the login dialog does when the main window opens it.
struct LoginAnswer {
  bool login = false;   // a successful login
  bool leave = false;   // the operator leaves the program (lock mode)
  QString newOperator;  // the operator who logged in
};

class MainWindowTest : public shelltest::ShellTest {
 protected:
  // Answers the login dialogs in order and records their modes.
  void ScriptLogins(QList<LoginAnswer> answers) {
    m_answers = std::move(answers);
    plat::ui::SetModalDriver([this](QDialog* dialog) {
      auto* login = qobject_cast<app::TFrm_Clt_LoginUser*>(dialog);
      if (login == nullptr) return 0;
      m_loginModes << login->LoginMode;
      EXPECT_FALSE(m_answers.isEmpty()) << "an unexpected login dialog";
      const LoginAnswer answer = m_answers.isEmpty() ? LoginAnswer{false, true, {}} : m_answers.takeFirst();
      if (answer.login) {
        core::CurrentStaffName = answer.newOperator;
        core::LoginOk = true;
      }
      if (answer.leave) emit login->ExitProgramRequested();
      return 1;
    });
  }
  static QString Panel(TFrm_Main& main, int index) { return main.StatusPanels[index]->text(); }

  QList<LoginAnswer> m_answers;
  QList<int> m_loginModes;
};

TEST_F(MainWindowTest, FirstShowLoadsSettingsOpensTheStartPageAndArmsTheLock) {
  ExecData({"update xt_accountset set cfgvalues='我的出纳' where cfgkey='softname'",
            "update xt_accountset set cfgvalues='12' where cfgkey='desk_grid_title_fontsize'"});
  auto main = StartMainWindow();
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口"}));
  ASSERT_EQ(main->MdiHost1->Children().size(), 1);
  EXPECT_TRUE(main->MdiHost1->Children()[0]->isMaximized());
  EXPECT_EQ(main->windowTitle(), QStringLiteral("我的出纳"));
  EXPECT_EQ(Panel(*main, 0), QStringLiteral("就绪"));
  EXPECT_EQ(main->StatusPanels[1]->toolTip(), QStringLiteral("数据目录：") + core::AppBaseDir.Get());
  EXPECT_EQ(Panel(*main, 2), QStringLiteral("今天是：2024-03-05 星期二 甲辰年(龙) 正月廿五"));
  EXPECT_EQ(Panel(*main, 3), QStringLiteral("管理员[管理员权限]"));
  EXPECT_EQ(Panel(*main, 4), QStringLiteral("官方网站：") + core::WebsiteUrl);
  EXPECT_TRUE(main->LockTM->isActive());
  EXPECT_EQ(main->LockTM->interval(), 10000);
  EXPECT_EQ(plat::ui::WaitOverlay::Over(main.get()), nullptr);
  EXPECT_EQ(m_dm->GridTitleFontSize(), 12);
  EXPECT_EQ(settings::DefaultChargeAccountName.Get(), QStringLiteral("现金"));
  EXPECT_EQ(shell::BillPrintFields.Get().count(QStringLiteral(" as ")), 39);
  EXPECT_TRUE(shell::BillPrintFields.Get().startsWith(
      QStringLiteral("IIF(a.billtype=0,'收入单','支出单') as 单据类型,a.billdate as 开单日期")));
}

// Left open past midnight, the status bar says the new day.
TEST_F(MainWindowTest, TheStatusBarFollowsTheDayPastMidnight) {
  const QDateTime beforeMidnight(QDate(2024, 3, 5), QTime(23, 59, 59, 900));
  plat::Clock::SetFixed(beforeMidnight);
  auto main = StartMainWindow();
  EXPECT_EQ(Panel(*main, 2), QStringLiteral("今天是：2024-03-05 星期二 甲辰年(龙) 正月廿五"));
  // From now on the clock runs.
  QElapsedTimer running;
  running.start();
  plat::Clock::SetSource([beforeMidnight, running] { return beforeMidnight.addMSecs(running.elapsed()); });
  EXPECT_TRUE(testsupport::PumpUntil(
      [&] { return Panel(*main, 2).startsWith(QStringLiteral("今天是：2024-03-06 星期三")); }, 5000))
      << Panel(*main, 2).toStdString();
}

TEST_F(MainWindowTest, TheDataFolderPanelShowsTheWholeFolderOrShortensItInTheMiddle) {
  auto main = StartMainWindow();
  QLabel* panel = main->StatusPanels[1];
  // A folder as long as a cashier's own data folder under the home folder.
  const QString folder = core::AppBaseDir.Get();
  core::AppBaseDir = QStringLiteral("/home/cashier-lijuan/.local/share/zoravin-cashier");
  main->ShowStartupStatus();
  const QString whole = QStringLiteral("数据目录：") + core::AppBaseDir.Get();
  core::AppBaseDir = folder;
  main->resize(4000, main->height());
  EXPECT_EQ(panel->text(), whole);
  for (int width : {900, 600}) {
    main->resize(width, main->height());
    const QString shown = panel->text();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->width()) << width;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("数据目录")) && shown.contains(QChar(0x2026)) &&
                shown.endsWith(whole.right(3)))
        << width << " " << shown.toStdString();
    EXPECT_EQ(panel->toolTip(), whole);
  }
  main->resize(4000, main->height());
  EXPECT_EQ(panel->text(), whole);
}

TEST_F(MainWindowTest, ABadSettingsRowStillArmsTheIdleLock) {
  ExecData({"update xt_accountset set cfgvalues='x' where cfgkey='amtminus'"});
  auto main = StartMainWindow();
  EXPECT_TRUE(main->LockTM->isActive());
  core::IdleLockMinutes = 1;
  m_idle->idle = 60000;
  ScriptLogins({{true, false, QStringLiteral("管理员")}});
  main->LockTMTimer();
  EXPECT_EQ(m_loginModes, QList<int>({3}));
}

TEST_F(MainWindowTest, IdleLockFiresOnlyAfterTheOperatorsIdleMinutes) {
  auto main = StartMainWindow();
  ScriptLogins({});
  core::IdleLockMinutes = 0;
  m_idle->idle = 3600000;
  main->LockTMTimer();  // 0 minutes: never
  core::IdleLockMinutes = -2;
  main->LockTMTimer();
  core::IdleLockMinutes = 1;
  m_idle->idle = 59999;
  main->LockTMTimer();
  m_idle->idle = std::nullopt;  // no idle time known
  main->LockTMTimer();
  EXPECT_TRUE(m_loginModes.isEmpty());

  // Due: the lock dialog until the right operator unlocks; then a reload.
  m_idle->idle = 60000;
  ScriptLogins({{}, {true, false, QStringLiteral("管理员")}});
  main->LockTMTimer();
  EXPECT_EQ(m_loginModes, QList<int>({3, 3}));
  EXPECT_EQ(main->ReloadFlag, 1);
  WaitForWorkers();
  EXPECT_TRUE(main->LockTM->isActive());
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口"}));  // no second start page
}

TEST_F(MainWindowTest, LeaveLockRunsTheExitWithoutAQuestion) {
  auto main = StartMainWindow();
  QDir().mkpath(core::AppBaseDir.Get() + "/Tmp/sub");
  ScriptLogins({{false, true, {}}});
  main->B_S_LockClick();
  WaitForWorkers();
  EXPECT_EQ(m_loginModes, QList<int>({3}));
  EXPECT_EQ(m_terminated, 1);
  EXPECT_FALSE(QDir(core::AppBaseDir.Get() + "/Tmp").exists());
  EXPECT_FALSE(main->LockTM->isActive());
}

TEST_F(MainWindowTest, OperatorChangeReloadsForTheNewOperatorOrKeepsTheLockArmed) {
  RegisterStubForms();
  auto main = StartMainWindow();
  ExecData({"update aa_staff set jbr_flag=0"});

  // Another window open: refused, nothing else.
  main->B_B_StaffListClick();
  (*m_prompts)->ExpectInfo(QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！"));
  ScriptLogins({});
  main->B_S_ChangeOPClick();
  EXPECT_TRUE(m_loginModes.isEmpty());
  main->MdiHost1->CloseAll();
  QCoreApplication::processEvents();

  // Cancelled: the idle lock is armed again.
  ScriptLogins({{}});
  main->B_S_ChangeOPClick();
  EXPECT_EQ(m_loginModes, QList<int>({2}));
  EXPECT_TRUE(main->LockTM->isActive());

  ScriptLogins({{true, false, QStringLiteral("李四")}});
  main->B_S_ChangeOPClick();
  WaitForWorkers();
  EXPECT_EQ(Panel(*main, 3), QStringLiteral("李四[管理员权限]"));
  EXPECT_EQ(settings::DefaultHandlerName.Get(), QStringLiteral("李四"));
  EXPECT_TRUE(main->LockTM->isActive());
}

TEST_F(MainWindowTest, ExitAsksThenBacksUpClearsTheTempFolderAndEnds) {
  QStringList backups;
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.RunExitBackup = [&backups](const QDateTime& time) {
    backups << time.toString("yyyyMMddhhmmss");
    return QString();
  };
  shell::FormRegistry::SetRoutines(routines);
  auto main = StartMainWindow();
  QDir().mkpath(core::AppBaseDir.Get() + "/Tmp/a");

  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定退出系统？"), plat::ui::Answer::No);
  main->close();
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->LockTM->isActive());
  EXPECT_EQ(m_terminated, 0);

  data::BackupSettings backup = m_dm->Backup();
  backup.BakOnExit = 0;
  m_dm->SetBackup(backup);
  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定退出系统？"), plat::ui::Answer::Yes);
  main->B_B_Close1Click();
  EXPECT_FALSE(main->LockTM->isActive());
  WaitForWorkers();
  EXPECT_EQ(m_terminated, 1);
  EXPECT_TRUE(backups.isEmpty());
  EXPECT_FALSE(QDir(core::AppBaseDir.Get() + "/Tmp").exists());
  main->close();  // once the exit runs, nothing is asked again
  EXPECT_EQ(m_terminated, 1);
}

TEST_F(MainWindowTest, ExitBackupRunsWhenEnabledAndAWaitingUpgraderSkipsTheQuestion) {
  QStringList backups;
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.RunExitBackup = [&backups](const QDateTime& time) {
    backups << time.toString("yyyyMMddhhmmss");
    return QString();
  };
  shell::FormRegistry::SetRoutines(routines);
  auto main = StartMainWindow();
  data::BackupSettings backup = m_dm->Backup();
  backup.BakOnExit = 1;
  m_dm->SetBackup(backup);
  QFile upgrader(data::UpdaterPath.Get());
  ASSERT_TRUE(upgrader.open(QIODevice::WriteOnly));
  upgrader.close();
  data::UpgradeCancelled = false;

  main->B_S_Close2Click();
  WaitForWorkers();
  data::UpgradeCancelled = true;
  EXPECT_EQ(backups, QStringList({"20240305090000"}));
  EXPECT_EQ(m_terminated, 1);
  EXPECT_EQ(m_shell.started, QStringList({data::UpdaterPath.Get()}));
  // It installs into the program's folder and writes its output beside the error log.
  EXPECT_EQ(m_shell.startArguments, QList<QStringList>({{data::InstallFolder()}}));
  EXPECT_EQ(m_shell.startOutputs, QStringList({core::ErrorLogFolder() + "Upgrader_2024-03-05.txt"}));
}

// A downloaded upgrader that no longer verifies when the program ends (another
// file renamed over it after its check): nothing runs, and the next start
// says why, with the record and the error-log line its text names. Before,
// it read "升级程序没有运行" and named a record that did not exist.
TEST_F(MainWindowTest, AnUpgraderThatNoLongerVerifiesAtTheExitIsToldAtTheNextStart) {
  auto main = StartMainWindow();
  plat::fs::WriteWholeFile(data::UpdaterPath.Get(), "#!/bin/sh\necho other\n");
  data::UpgradeCancelled = false;
  main->B_S_Close2Click();
  WaitForWorkers();
  data::UpgradeCancelled = true;
  ASSERT_EQ(m_shell.started, QStringList({data::UpdaterPath.Get()}));
  const QString record = core::ErrorLogFolder() + "Upgrader_2024-03-05.txt";
  EXPECT_EQ(data::TakeUpgradeOutcome(core::AppBaseDir, QStringLiteral("V26.1")),
            QStringLiteral("上次在线升级没有完成，本软件仍是原来的版本！\r\n原因：%1！\r\n升级记录：%2\r\n"
                           "请按上面的原因处理后重新升级，或到官方网站下载新版本安装！")
                .arg(data::kUpgraderChangedText, record));
  EXPECT_TRUE(plat::fs::ReadWholeFile(record).contains(
      (data::kUpgradeFailedPrefix + data::kUpgraderChangedText).toUtf8()));
  QStringList logged;
  const QDir logs(core::ErrorLogFolder());
  for (const QString& name : logs.entryList({QStringLiteral("2*.txt")}, QDir::Files, QDir::Name))
    logged << testsupport::ErrorLogEntries(logs.filePath(name));
  EXPECT_TRUE(!logged.isEmpty() && logged.last().contains(QStringLiteral("[upgrade_10005]")))
      << logged.join(QLatin1Char('|')).toStdString();
}

// The upgrader handed over to runs as the shell reads its verified copy: a
// start meanwhile finds it by that and is held until it is through.
TEST_F(MainWindowTest, AStartWhileTheHandedOverUpgraderRunsIsHeld) {
  // A shell that starts the script as the real one does, from descriptor 9.
  class DescriptorShell : public plat::os::Shell {
   public:
    bool StartDetachedAfterExit(const QString& program, const QStringList&, const QString&,
                                StartedHook started) override {
      running.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec /bin/sh %1 9< '%2'").arg(plat::os::kUpgraderScriptPath, program)});
      running.waitForStarted();
      started(running.processId(), QString());
      return true;
    }
    QProcess running;
  } shell;
  plat::os::Shell::SetInstance(&shell);
  const auto restore = qScopeGuard([this] { plat::os::Shell::SetInstance(&m_shell); });
  auto main = StartMainWindow();
  plat::fs::WriteWholeFile(data::UpdaterPath.Get(), "sleep 30\n");
  data::UpgradeCancelled = false;
  main->B_S_Close2Click();
  WaitForWorkers();
  data::UpgradeCancelled = true;
  EXPECT_TRUE(data::UpgradeRunning(core::AppBaseDir));
  shell.running.kill();
  shell.running.waitForFinished();
  EXPECT_FALSE(data::UpgradeRunning(core::AppBaseDir));
}

// An exit backup that did not complete is shown before the program ends, with the routine's
// answer and, when the data folder takes no write, that folder; a thrown failure likewise.
TEST_F(MainWindowTest, AFailedExitBackupIsShownBeforeTheProgramEnds) {
  struct Case {
    const char* what;
    std::function<QString()> backup;
    bool folderRefusesWrites;
    QString shown;  // "%1" stands for the data folder
  };
  const QString head = QStringLiteral("退出系统时的自动备份没有完成！");
  const Case cases[] = {
      {"plain failure", [] { return QStringLiteral("备份失败！"); }, false, head},
      {"failure with a reason", [] { return QStringLiteral("备份日志保存失败！"); }, false,
       head + QStringLiteral("\n备份日志保存失败！")},
      // The library's own text goes to the error log; the operator reads Chinese.
      {"thrown", []() -> QString { throw plat::FileError(QStringLiteral("Cannot create file x")); }, false,
       head + QLatin1Char('\n') + core::kUnexpectedFailureText},
      {"kept but not recorded",
       [] {
         return QStringLiteral("退出系统时的自动备份已保存到【/a.zip】，但本次备份的时间没有记入配置文件：x");
       },
       false, QStringLiteral("退出系统时的自动备份已保存到【/a.zip】，但本次备份的时间没有记入配置文件：x")},
      {"data folder takes no write", [] { return QStringLiteral("备份失败！"); }, true,
       head + QStringLiteral("\n数据文件夹不能写入：%1\n原因：文件大小超出系统限制！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_terminated = 0;
    plat::ui::WorkerRegistry::Reopen();  // the previous case's exit drained the workers
    shell::ShellRoutines routines = shell::FormRegistry::Routines();
    routines.RunExitBackup = [&c](const QDateTime&) { return c.backup(); };
    shell::FormRegistry::SetRoutines(routines);
    auto main = StartMainWindow();
    data::BackupSettings backup = m_dm->Backup();
    backup.BakOnExit = 1;
    m_dm->SetBackup(backup);
    (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定退出系统？"), plat::ui::Answer::Yes);
    (*m_prompts)->ExpectInfo(QString(c.shown).replace(QStringLiteral("%1"), core::AppBaseDir.Get()));
    {
      std::optional<testsupport::FileWritesRefused> refused;
      if (c.folderRefusesWrites) refused.emplace();
      main->close();
      WaitForWorkers();
    }
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ((*m_prompts)->Pending(), 0);
  }
}

TEST_F(MainWindowTest, TabWindowsOnePerCaptionAndTheStartPageStays) {
  RegisterStubForms();
  auto main = StartMainWindow();
  main->B_Y_SRKDClick();
  main->B_Y_ZCKDClick();
  main->B_Y_SRKDClick();  // open already: to the front, no second window
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口", "收入开单", "支出开单"}));
  EXPECT_EQ(main->MdiHost1->ActiveChild()->Caption(), QStringLiteral("收入开单"));
  EXPECT_EQ(m_runs.size(), 2);

  main->MdiHost1->ActiveChild()->showMinimized();
  main->B_Y_ZCKDClick();
  main->B_Y_SRKDClick();
  EXPECT_TRUE(main->MdiHost1->ActiveChild()->isMaximized());

  // Neither the close button of the start page's tab nor that of its frame closes it.
  main->MdiHost1->TabBar()->setCurrentIndex(0);
  main->MdiHost1->cxPageControl1CanClose();
  main->MdiHost1->Children()[0]->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(TabCaptions(*main).size(), 3);

  main->B_C_QbzxhClick();
  for (plat::ui::MdiChildWindow* child : main->MdiHost1->Children()) {
    EXPECT_EQ(child->isMinimized(), child->Caption() != QStringLiteral("导航窗口"))
        << child->Caption().toStdString() << " state " << int(child->windowState());
  }
  EXPECT_EQ(main->MdiHost1->TabBar()->currentIndex(), 0);

  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定全部关闭当前子窗口？"), plat::ui::Answer::No);
  main->B_C_QbgbClick();
  EXPECT_EQ(TabCaptions(*main).size(), 3);
  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定全部关闭当前子窗口？"), plat::ui::Answer::Yes);
  main->B_C_QbgbClick();
  QCoreApplication::processEvents();
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口"}));
}

TEST_F(MainWindowTest, SizeLimitsAndTheClientSize) {
  auto main = StartMainWindow();
  main->setWindowState(Qt::WindowNoState);
  main->resize(600, 400);
  EXPECT_GE(main->width(), 835);
  EXPECT_GE(main->height(), 500);
  main->resize(1001, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(shell::MainClientWidth, main->MdiHost1->Area()->viewport()->width());
  EXPECT_EQ(shell::MainClientHeight, main->MdiHost1->Area()->viewport()->height());
}

// The five panels share the bar: on a narrow window every panel lies inside
// the bar and shows its whole text, the folder alone shortened; with letters
// too large for any of them to fit (a scaled screen), each is shortened in
// proportion and its tip holds the whole text.
TEST_F(MainWindowTest, TheStatusPanelsShareTheBarWithoutOneCut) {
  auto main = StartMainWindow();
  main->setWindowState(Qt::WindowNoState);
  const QString folder = core::AppBaseDir.Get();
  core::AppBaseDir = folder + QStringLiteral("/a-folder-name-as-long-as-a-cashier-might-choose");
  struct Case {
    int width;
    int pixelSize;  // 0: the bar's own font
    bool folderWhole;
    bool othersWhole;
  };
  for (const Case& c : {Case{835, 0, false, true}, Case{1366, 0, true, true}, Case{835, 30, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " px, letters " << c.pixelSize);
    QStatusBar* bar = main->statusBar();
    QFont font = main->font();
    if (c.pixelSize > 0) font.setPixelSize(c.pixelSize);
    bar->setFont(font);
    main->resize(c.width, 600);
    main->ShowStartupStatus();
    QCoreApplication::processEvents();
    const QString site = QStringLiteral("官方网站：") + core::WebsiteUrl;
    int left = 0;
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      QLabel* panel = main->StatusPanels[i];
      const QRect inBar(panel->mapTo(bar, QPoint(0, 0)), panel->size());
      EXPECT_GE(inBar.left(), left) << "panels overlap";
      EXPECT_LE(inBar.right(), bar->contentsRect().right()) << "cut at the bar's edge";
      left = inBar.right();
      EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->width()) << "cut in its panel";
      const bool shortened = panel->text().contains(QChar(0x2026));
      EXPECT_EQ(shortened, i == 1 ? !c.folderWhole : !c.othersWhole) << panel->text().toStdString();
      if (shortened) {
        EXPECT_FALSE(panel->toolTip().isEmpty());
      }
    }
    EXPECT_EQ(main->StatusPanels[1]->toolTip(), QStringLiteral("数据目录：") + core::AppBaseDir.Get());
    EXPECT_EQ(c.othersWhole ? Panel(*main, 4) : main->StatusPanels[4]->toolTip(), site);
  }
  core::AppBaseDir = folder;
}

// On a small screen the MDI area is lower than the window's least size: the
// start page and a tab window opened there fit inside it, with no scroll bar.
TEST_F(MainWindowTest, TabWindowsOpenInsideASmallClientArea) {
  RegisterStubForms();
  auto main = StartMainWindow();
  main->setWindowState(Qt::WindowNoState);
  main->resize(835, 500);
  QCoreApplication::processEvents();
  QMdiArea* area = main->MdiHost1->Area();
  const auto inside = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    for (QMdiSubWindow* child : area->subWindowList()) {
      EXPECT_TRUE(area->viewport()->rect().contains(child->geometry()))
          << child->windowTitle().toStdString() << " at " << child->geometry().width() << "x"
          << child->geometry().height() << " in " << area->viewport()->width() << "x"
          << area->viewport()->height();
    }
  };
  inside("the start page");
  main->B_Y_SRKDClick();
  QCoreApplication::processEvents();
  ASSERT_EQ(main->MdiHost1->Children().size(), 2);
  EXPECT_FALSE(main->MdiHost1->ActiveChild()->isMaximized());
  inside("a tab window");
}

TEST_F(MainWindowTest, StatusPanelsOpenTheFolderAndTheSite) {
  auto main = StartMainWindow();
  main->dxRibbonStatusBar1Panels1Click();
  main->dxRibbonStatusBar1Panels4Click();
  EXPECT_EQ(m_shell.opened, QStringList({core::AppBaseDir.Get(), core::WebsiteUrl}));
}

}  // namespace

namespace {

// A picture of the main window with the ribbon, the start page and the status
// bar; kept in $SHELL_SCREENSHOT_DIR when that is set.
TEST_F(MainWindowTest, RendersRibbonStartPageAndStatusBar) {
  const QString assets = testsupport::FactoryDir() + QStringLiteral("/Navigator");
  if (QDir(assets).exists()) {
    QDir().mkpath(core::AppBaseDir.Get() + "/Navigator");
    for (const QString& name : QDir(assets).entryList(QDir::Files)) {
      QFile::copy(assets + '/' + name, core::AppBaseDir.Get() + "/Navigator/" + name);
    }
  }
  ExecData(
      {"insert into ss_sale(saleid,billtype,billstate,billdate,t_amt) values(1,0,0,'2024-03-05',12345.6)",
       "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt) values(2,1,0,'2024-03-05',88.8)"});
  auto main = StartMainWindow();
  main->setWindowState(Qt::WindowNoState);
  main->resize(1280, 800);
  QCoreApplication::processEvents();
  const QImage picture = main->grab().toImage();
  ASSERT_EQ(picture.size(), QSize(1280, 800) * main->devicePixelRatio());
  EXPECT_TRUE(main->StartPage()->CppWebBrowser1->document()->toPlainText().contains(
      QStringLiteral("今日收入金额 12,345.60")));
  const QString folder = qEnvironmentVariable("SHELL_SCREENSHOT_DIR");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(picture.save(folder + QStringLiteral("/main_window.png")));
  }
}

}  // namespace
