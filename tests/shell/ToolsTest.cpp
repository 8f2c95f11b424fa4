// The maintenance tools: the result box after the overlay, the idle lock off
// while they run and on afterwards, and a failure never shown as success. A
// step on the whole book asks first, shows its stage on an overlay without
// "X", and keeps every other step on the book and the exit out until its
// result was read.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "ShellFixture.h"
#include "book/BookStepGate.h"
#include "book/BookStepQuestions.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/fs/Files.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WaitPanel.h"
#include "shell/FormRegistry.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_Main.h"

namespace {

using shell::TFrm_Main;

// Notes, when the result box comes up, whether the overlay and the idle lock were still on.
class ObservingPrompts : public plat::ui::ScriptedPrompts {
 public:
  void Info(const QString& text, const QString& title) override {
    TFrm_Main* main = shell::Frm_Main;
    overlayAtBox = plat::ui::WaitOverlay::Over(main) != nullptr;
    lockAtBox = main->LockTM->isActive();
    boxes << text;
    ScriptedPrompts::Info(text, title);
  }
  bool overlayAtBox = true;
  bool lockAtBox = true;
  QStringList boxes;
};

class ToolsTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    auto prompts = std::make_unique<ObservingPrompts>();
    m_observer = prompts.get();
    m_previous = plat::ui::Prompts::Install(std::move(prompts));
    shell::ShellRoutines routines = shell::FormRegistry::Routines();
    m_realCompaction = routines.CompactData;
    routines.RunDataMaintenance = [this](int mode, const shell::ShellRoutines::Progress&,
                                         const shell::ShellRoutines::Ask&) {
      m_modes << mode;
      return mode == 2 ? QStringLiteral("修复成功！") : QStringLiteral("刷新成功！");
    };
    routines.SyncClock = [] { return QStringLiteral("刷新失败！"); };
    routines.CompactData = [this](const shell::ShellRoutines::Progress&) -> QString {
      if (m_compactThrows) throw plat::FileError(QStringLiteral("temp.mdb"));
      return QStringLiteral("压缩失败！");
    };
    shell::FormRegistry::SetRoutines(routines);
  }
  void TearDown() override {
    WaitForWorkers();
    plat::ui::Prompts::Restore(std::move(m_previous));
    ShellTest::TearDown();
  }

  ObservingPrompts* m_observer = nullptr;
  std::unique_ptr<plat::ui::Prompts> m_previous;
  QList<int> m_modes;
  bool m_compactThrows = false;
  // The data module's compaction, as the program runs it.
  std::function<QString(const shell::ShellRoutines::Progress&)> m_realCompaction;
};

TEST_F(ToolsTest, EachToolShowsItsResultAfterTheOverlayWithTheLockOff) {
  auto main = StartMainWindow();
  main->LockTM->stop();  // armed again afterwards, whatever it was before
  m_observer->ExpectInfo(QStringLiteral("刷新成功！"));
  m_observer->ExpectInfo(QStringLiteral("刷新成功！"));
  main->B_T_SxzjzClick();
  WaitForWorkers();
  EXPECT_FALSE(m_observer->overlayAtBox);
  EXPECT_FALSE(m_observer->lockAtBox);
  EXPECT_TRUE(main->LockTM->isActive());
  main->B_T_SxspmClick();
  WaitForWorkers();
  m_observer->ExpectQuestion(data::RepairQuestion(data::BookBytes()), plat::ui::Answer::Yes);
  m_observer->ExpectInfo(QStringLiteral("修复成功！"));
  m_observer->ExpectInfo(QStringLiteral("刷新失败！"));
  main->B_T_XfsjClick();
  WaitForWorkers();
  main->B_T_SxdnsjClick();
  WaitForWorkers();
  EXPECT_EQ(m_modes, QList<int>({0, 1, 2}));
  EXPECT_EQ(m_observer->Pending(), 0);
  EXPECT_TRUE(m_observer->Failures().isEmpty());
}

TEST_F(ToolsTest, CompactionNeedsItsRightAndAFailureIsShownAsFailure) {
  auto main = StartMainWindow();
  LoginAsOperator(QStringLiteral("张三"), {QStringLiteral("0102303")});
  m_observer->ExpectInfo(
      QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                     "数据压缩中添加【新增】权限！"));
  main->B_T_YssjClick();
  WaitForWorkers();
  EXPECT_TRUE(main->LockTM->isActive());

  LoginAsOperator(QStringLiteral("张三"), {QStringLiteral("0102403")});
  m_observer->ExpectQuestion(data::CompactionQuestion(data::BookBytes()), plat::ui::Answer::Yes);
  m_observer->ExpectInfo(QStringLiteral("压缩失败！"));
  main->B_T_YssjClick();
  WaitForWorkers();

  LoginAsAdministrator();
  m_compactThrows = true;
  m_observer->ExpectQuestion(data::CompactionQuestion(data::BookBytes()), plat::ui::Answer::Yes);
  m_observer->ExpectInfo(QStringLiteral("压缩失败！"));
  main->B_T_YssjClick();
  WaitForWorkers();
  // The operator reads the failure; the error log says why.
  const QStringList logged = LogEntries().filter(QStringLiteral("[Main_10005]"));
  ASSERT_EQ(logged.size(), 1) << LogEntries().join('\n').toStdString();
  EXPECT_TRUE(logged[0].contains(QStringLiteral("temp.mdb"))) << logged[0].toStdString();
  EXPECT_FALSE(m_observer->overlayAtBox);
  EXPECT_TRUE(main->LockTM->isActive());
  EXPECT_EQ(m_observer->Pending(), 0);
  EXPECT_TRUE(m_observer->Failures().isEmpty());
}

TEST_F(ToolsTest, TheDataModulesCompactionReportsWhatReallyHappened) {
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.CompactData = m_realCompaction;
  shell::FormRegistry::SetRoutines(routines);
  auto main = StartMainWindow();
  // What the overlay's bar says while the compaction runs.
  QStringList steps;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&steps] {
    plat::ui::WaitPanel* panel = plat::ui::WaitOverlay::LatestPanel();
    if (panel == nullptr || panel->ProgressStep().isEmpty()) return;
    if (steps.isEmpty() || steps.last() != panel->ProgressStep()) steps << panel->ProgressStep();
    EXPECT_FALSE(panel->Closable());
  });
  watch.start(0);

  // A connection still open on the data file: nothing is moved, and it says so and why.
  {
    plat::db::Connection held(core::DbPoolName);
    held.Open();
    m_observer->ExpectQuestion(data::CompactionQuestion(data::BookBytes()), plat::ui::Answer::Yes);
    m_observer->ExpectInfo(
        QStringLiteral("压缩失败！数据文件未作改动。详细信息：数据文件正在使用中，请稍后再试！"));
    main->B_T_YssjClick();
    WaitForWorkers();
  }
  EXPECT_TRUE(steps.isEmpty()) << "a refused compaction shows no progress";
  m_observer->ExpectQuestion(data::CompactionQuestion(data::BookBytes()), plat::ui::Answer::Yes);
  m_observer->ExpectInfo(QStringLiteral("压缩成功！"));
  main->B_T_YssjClick();
  WaitForWorkers();
  EXPECT_EQ(DataRows("select count(1) from xt_accountset"), QStringList({"21"}));
  // The operator sees the copy and the rest of the work go by on the bar.
  EXPECT_FALSE(steps.filter(QStringLiteral("正在复制数据")).isEmpty()) << steps.join('\n').toStdString();
  EXPECT_EQ(m_observer->Pending(), 0);
  EXPECT_TRUE(m_observer->Failures().isEmpty());
}

// 否 to the question before a step on the whole book: nothing runs, no
// overlay and no result box, the next step may start, and the data file is
// as it was.
TEST_F(ToolsTest, NoToTheQuestionBeforeAStepOnTheWholeBookLeavesTheBookAsItWas) {
  int compactions = 0;
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.CompactData = [&compactions](const shell::ShellRoutines::Progress&) {
    ++compactions;
    return QStringLiteral("压缩成功！");
  };
  shell::FormRegistry::SetRoutines(routines);
  auto main = StartMainWindow();
  const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
  const struct {
    const char* step;
    QString question;
    void (TFrm_Main::*command)();
  } cases[] = {
      {"修复数据", data::RepairQuestion(data::BookBytes()), &TFrm_Main::B_T_XfsjClick},
      {"压缩数据", data::CompactionQuestion(data::BookBytes()), &TFrm_Main::B_T_YssjClick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    m_observer->ExpectQuestion(c.question, plat::ui::Answer::No);
    (main.get()->*c.command)();
    WaitForWorkers();
    EXPECT_EQ(m_observer->Pending(), 0);
    EXPECT_FALSE(data::BookStepGate::Running().has_value());
    EXPECT_EQ(plat::ui::WaitOverlay::Over(main.get()), nullptr);
  }
  EXPECT_EQ(m_modes, QList<int>()) << "no repair ran";
  EXPECT_EQ(compactions, 0);
  EXPECT_TRUE(m_observer->boxes.isEmpty()) << m_observer->boxes.join('\n').toStdString();
  EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
  EXPECT_TRUE(m_observer->Failures().isEmpty()) << m_observer->Failures().join('\n').toStdString();
}

// The repair's overlay had an "X"; once it was closed, 恢复数据 ran beside the
// repair and 退出系统 ended with "备份失败！" (the pool closed under the exit
// backup) without the repair's result ever shown. Now the overlay stays, and
// each command on the book and the exit are refused, naming the repair, until
// its result was read.
// The repair asks from its worker before it writes a book anew over rows
// whose last saved side it cannot tell: the question is the operator's, 否
// its default, and the answer reaches the repair.
TEST_F(ToolsTest, TheRepairsQuestionFromItsWorkerIsTheOperatorsWithNoAsItsDefault) {
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.RunDataMaintenance = [](int, const shell::ShellRoutines::Progress&,
                                   const shell::ShellRoutines::Ask& ask) {
    return ask(QStringLiteral("是否按账上的内容修复？"))
               ? QStringLiteral("修复成功！已按账上的内容重建索引！")
               : QStringLiteral("【修复数据】没有进行！");
  };
  shell::FormRegistry::SetRoutines(routines);
  auto main = StartMainWindow();
  for (const auto& [answer, result] :
       {std::pair{plat::ui::Answer::No, "【修复数据】没有进行！"},
        std::pair{plat::ui::Answer::Yes, "修复成功！已按账上的内容重建索引！"}}) {
    m_observer->ExpectQuestion(data::RepairQuestion(data::BookBytes()), plat::ui::Answer::Yes);
    m_observer->ExpectQuestionDefaultNo(QStringLiteral("是否按账上的内容修复？"), answer);
    m_observer->ExpectInfo(QString::fromUtf8(result));
    main->B_T_XfsjClick();
    WaitForWorkers();
  }
  EXPECT_EQ(m_observer->Pending(), 0);
  EXPECT_TRUE(m_observer->Failures().isEmpty()) << m_observer->Failures().join('\n').toStdString();
}

TEST_F(ToolsTest, WhileTheRepairRunsNoOtherStepOnTheBookNorTheExitStarts) {
  RegisterStubForms();
  std::atomic<bool> started{false};
  std::atomic<bool> finish{false};
  int manualBackups = 0;
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.RunDataMaintenance = [&started, &finish](int, const shell::ShellRoutines::Progress& progress,
                                                    const shell::ShellRoutines::Ask&) {
    progress(QStringLiteral("正在重写数据表......"), 300);
    started = true;
    while (!finish) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return QStringLiteral("修复成功！");
  };
  routines.StartManualBackup = [&manualBackups] { ++manualBackups; };
  shell::FormRegistry::SetRoutines(routines);
  auto main = StartMainWindow();

  m_observer->ExpectQuestion(data::RepairQuestion(data::BookBytes()), plat::ui::Answer::Yes);
  main->B_T_XfsjClick();
  ASSERT_TRUE(QTest::qWaitFor([&started] { return started.load(); }, 10000));
  QCoreApplication::processEvents();
  plat::ui::WaitPanel* panel = plat::ui::WaitOverlay::LatestPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->Closable());
  EXPECT_TRUE(panel->SpeedButton1()->isHidden());
  EXPECT_EQ(panel->ProgressStep(), QStringLiteral("正在重写数据表......"));
  EXPECT_EQ(panel->PB_Progress()->value(), 300);
  emit panel->SpeedButton1()->clicked();
  EXPECT_TRUE(plat::ui::WaitOverlay::BlocksInput(main.get())) << "the overlay stays after its X";

  // As if the overlay had been left: every command on the book is refused.
  const QString busy = QStringLiteral("【修复数据】正在进行，请等它完成后再试！");
  const QList<std::pair<const char*, void (shell::TFrm_Main::*)()>> commands = {
      {"恢复数据", &shell::TFrm_Main::B_T_HfsjClick},    {"初始化数据", &shell::TFrm_Main::B_T_CshsjClick},
      {"压缩数据", &shell::TFrm_Main::B_T_YssjClick},    {"手动备份", &shell::TFrm_Main::B_T_SdbfClick},
      {"修复数据", &shell::TFrm_Main::B_T_XfsjClick},    {"刷新主键值", &shell::TFrm_Main::B_T_SxzjzClick},
      {"刷新首拼码", &shell::TFrm_Main::B_T_SxspmClick},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    m_observer->ExpectInfo(busy);
    (main.get()->*command)();
    EXPECT_EQ(m_observer->Pending(), 0);
  }
  m_observer->ExpectInfo(QStringLiteral("【修复数据】正在进行，请等它完成后再退出系统！"));
  main->close();
  EXPECT_TRUE(m_runs.isEmpty()) << "no window of another step opened";
  EXPECT_EQ(manualBackups, 0);
  EXPECT_EQ(m_modes, QList<int>());

  // The repair's answer is read; then the program can end.
  m_observer->ExpectInfo(QStringLiteral("修复成功！"));
  finish = true;
  WaitForWorkers();
  EXPECT_EQ(m_terminated, 0);
  EXPECT_FALSE(data::BookStepGate::Running().has_value());
  m_observer->ExpectQuestion(QStringLiteral("是否确定退出系统？"), plat::ui::Answer::Yes);
  main->close();
  WaitForWorkers();
  EXPECT_EQ(m_terminated, 1);
  EXPECT_EQ(m_observer->Pending(), 0);
  EXPECT_TRUE(m_observer->Failures().isEmpty()) << m_observer->Failures().join('\n').toStdString();
}

}  // namespace
