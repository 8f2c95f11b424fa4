// The initialise-data work and its dialog: what runs for each choice, success
// only when every step went through, the question before anything is erased,
// no close or second start while the work runs, and the administrator check.
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <future>

#include "MaintenanceFixture.h"
#include "book/BookStepGate.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WaitPanel.h"
#include "platform/ui/WaitVeil.h"
#include "shell/FormRegistry.h"
#include "support/BookHolder.h"
#include "tools/DataMaintenance.h"
#include "tools/InitDataRun.h"
#include "tools/Registration.h"
#include "tools/TFrm_Clt_InitData.h"

namespace maintenancetest {
namespace {

using tools::TFrm_Clt_InitData;

// Expected word for word by the tests that get past the tick check, through
// ExpectQuestionDefaultNo, so a changed text or a question that defaults to Yes has to be changed
// here on purpose.
const QString kConfirm =
    QStringLiteral("是否确定初始化数据？初始化数据后，勾选的数据类型将被删除，请慎重！！！");
const QString kBaseFailed = QStringLiteral("初始化基础失败！详情：x\r\n！");
// Each failure text carries its own line break and closing mark, because the "both fail" case
// expects the two joined directly, base first, with nothing put between them.
const QString kBusinessFailed = QStringLiteral("初始化业务失败！详情：y\r\n！");

// Routines that record the calls and answer from a table.
struct Recorder {
  QMap<int, QString> answers;  // a mode not listed answers as a success would
  // Success is a text here, whereas for backup and inUse below an empty string means that all went
  // well.
  QString compaction = data::kCompactDone;
  QString backup;  // "" = made
  QString inUse;   // "" = no other program holds the book
  // The order matters as much as the content: an erase or refresh is noted as its mode number, the
  // other steps by a word. There is no lock, so with a dialog the list is read only after
  // WaitForWorker has returned.
  QStringList calls;
  // The routines are given by position: run a mode, compact, back up, write the log, ask who holds
  // the book. They all capture this Recorder by pointer, so it has to outlive the returned value
  // and any dialog built with it; the tests declare it before the dialog for that reason.
  tools::InitDataRoutines Routines() {
    return {[this](int mode) {
              calls << QString::number(mode);
              if (answers.contains(mode)) return answers.value(mode);
              // A refresh reports success with a text of its own and an erase with an empty
              // string, so the default answer depends on the mode.
              return mode == tools::kRefreshKeys ? tools::kRefreshDone : QString();
            },
            [this] {
              calls << QStringLiteral("compact");
              return compaction;
            },
            [this] {
              calls << QStringLiteral("backup");
              return backup;
            },
            [this](const QString& content) { calls << QStringLiteral("log:") + content; },
            [this] {
              calls << QStringLiteral("inUse");
              return inUse;
            }};
  }
};

// Calls the work directly, without a dialog or a database. Each case compares the returned text,
// empty for success, and the exact sequence of calls, so a step that runs too early or after a
// failure shows up even when the result is right.
TEST(InitDataRun, RunsTheChosenErasesAndReportsSuccessOnlyWhenEveryStepWentThrough) {
  struct Case {
    const char* name;
    bool base;
    bool business;
    QMap<int, QString> answers;
    QString compaction;
    QStringList calls;
    QString result;
    // This and inUse come last with defaults so that most cases can leave them out. The last case
    // still has to pass an empty backup to reach inUse by position.
    QString backup = QString();
    QString inUse = QString();
  };
  const QString done = data::kCompactDone;
  // The log line names only the erases that went through: with both chosen and the base erase
  // failing, the business text is expected, not the combined one.
  const QString business = QStringLiteral("log:初始化数据：业务数据");
  const QString base = QStringLiteral("log:初始化数据：基础数据");
  const QString both = QStringLiteral("log:初始化数据：基础数据、业务数据");
  // A failed erase does not stop the other one, but it does stop the refresh and the compaction.
  // In "base fails", 3 answers with an error, 4 still runs, the log names the business data, and
  // neither 0 nor "compact" follows. With both failing there is no log entry either. A book in use
  // ends the run before the backup, and a failed backup ends it before the first erase.
  const QList<Case> cases = {
      {"business only", false, true, {}, done, {"inUse", "backup", "4", business, "0", "compact"}, QString()},
      {"base only", true, false, {}, done, {"inUse", "backup", "3", base, "0", "compact"}, QString()},
      {"both", true, true, {}, done, {"inUse", "backup", "3", "4", both, "0", "compact"}, QString()},
      {"base fails",
       true,
       true,
       {{3, kBaseFailed}},
       done,
       {"inUse", "backup", "3", "4", business},
       kBaseFailed},
      {"both fail",
       true,
       true,
       {{3, kBaseFailed}, {4, kBusinessFailed}},
       done,
       {"inUse", "backup", "3", "4"},
       kBaseFailed + kBusinessFailed},
      {"refresh fails",
       false,
       true,
       {{0, tools::kRefreshFailed}},
       done,
       {"inUse", "backup", "4", business, "0"},
       tools::kRefreshFailed},
      {"compaction fails",
       true,
       false,
       {},
       data::kCompactFailed,
       {"inUse", "backup", "3", base, "0", "compact"},
       data::kCompactFailed},
      {"backup fails",
       true,
       true,
       {},
       done,
       {"inUse", "backup"},
       tools::kBackupBeforeEraseFailed + QStringLiteral("磁盘已满"),
       QStringLiteral("磁盘已满")},
      {"book held by another program",
       true,
       true,
       {},
       done,
       {"inUse"},
       tools::kInitRefused + QStringLiteral("另一程序"),
       QString(),
       QStringLiteral("另一程序")},
  };
  for (const Case& c : cases) {
    // All cases share the two checks below, so the name is what tells which one failed.
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.answers = c.answers;
    recorder.compaction = c.compaction;
    recorder.backup = c.backup;
    recorder.inUse = c.inUse;
    EXPECT_EQ(tools::RunInitData(c.base, c.business, recorder.Routines()), c.result);
    EXPECT_EQ(recorder.calls, c.calls);
  }
}

// Runs the dialog with scripted answers in place of real message boxes and a counted backup in
// place of the real one. A test queues the prompts it expects, clicks, and waits for the worker
// before it looks at the results.
class InitDataDialogTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    MaintenanceTest::SetUp();
    m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
    (*m_prompts)->OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
    // The backup part registers the real backup; here each erase counts its backup.
    shell::ShellRoutines routines = shell::FormRegistry::Routines();
    // Only this entry of the copied routines is replaced; the others go back into the registry as
    // they were. The empty answer means the backup was made.
    routines.BackupBeforeErase = [this] {
      ++m_backups;
      return QString();
    };
    shell::FormRegistry::SetRoutines(routines);
  }
  void TearDown() override {
    // A prompt that was expected but never shown stays pending and fails the test here, so each
    // Expect call also checks that the prompt appeared. It has to be read before the scope is
    // reset.
    EXPECT_EQ((*m_prompts)->Pending(), 0);
    m_prompts.reset();
    // The registered backup captures this fixture, so it must not stay in the registry after the
    // test.
    shell::FormRegistry::Clear();
    MaintenanceTest::TearDown();
  }
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }

  // Keeps the event loop turning while it waits, since the dialog lives on this thread and has to
  // handle the end of the work here. Blocking instead would hold up the closing prompt.
  static void WaitForWorker(TFrm_Clt_InitData& dialog) {
    QDeadlineTimer deadline(60000);
    while (dialog.ActiveWorkers() > 0 && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Inside a helper this ends only the helper, so the calling test carries on and may report
    // further failures after a timeout.
    ASSERT_EQ(dialog.ActiveWorkers(), 0);
    // One more pass delivers what was still queued when the last worker ended.
    QApplication::processEvents();
  }

  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
  // Atomic because the dialog's routines can run on a worker thread while the test thread owns the
  // counter.
  std::atomic<int> m_backups{0};
};

TEST_F(InitDataDialogTest, NothingRunsWithoutATickOrWithoutAYes) {
  Recorder recorder;
  TFrm_Clt_InitData dialog(nullptr, recorder.Routines());
  dialog.show();
  Prompts().ExpectInfo(QStringLiteral("请勾选初始化数据类型！"));
  dialog.BitBtn2->click();
  dialog.CheckBox1->setChecked(true);
  Prompts().ExpectQuestionDefaultNo(kConfirm, plat::ui::Answer::No);
  dialog.BitBtn2->click();
  // No worker is expected, but if one had been started by mistake this gives it time to record its
  // calls before the list is checked.
  WaitForWorker(dialog);
  EXPECT_TRUE(recorder.calls.isEmpty());
  EXPECT_TRUE(dialog.isVisible());
}

// Uses the dialog's own default routines on real rows, so this covers the whole path from the
// click to the tables.
TEST_F(InitDataDialogTest, ASuccessfulBusinessEraseRefreshesTheKeysAndClosesTheDialog) {
  AddBusinessRows();
  TFrm_Clt_InitData dialog(nullptr);
  dialog.show();
  dialog.CheckBox2->setChecked(true);
  Prompts().ExpectQuestionDefaultNo(kConfirm, plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("初始化成功！"));
  dialog.BitBtn2->click();
  WaitForWorker(dialog);

  // The count shows that the default routines fetch the backup from the registry, where SetUp
  // placed the counting one.
  EXPECT_EQ(m_backups, 1);
  // The erase emptied xt_log; the one row left says who erased what.
  EXPECT_EQ(Rows(QStringLiteral("select op_name,opcontent,logflag from xt_log")),
            QStringList{core::CurrentStaffName.Get() + QStringLiteral(",初始化数据：业务数据,100")});
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Count(QStringLiteral("ss_sale")), 0);
  EXPECT_EQ(Count(QStringLiteral("aa_company")), 1);  // base data kept
  // The stored highest key follows the emptied table down to 0, which is the work of the refresh
  // after the erase.
  EXPECT_EQ(Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='ss_sale'")),
            QStringList{"0"});
}

// Erasing a book another running program holds would leave that program
// saving into emptied tables: nothing is erased, not even backed up.
TEST_F(InitDataDialogTest, NothingIsErasedWhileAnotherProgramHoldsTheBook) {
  AddBusinessRows();
  const QStringList before = Dump();
  testsupport::BookHolder holder(data::DataFilePath(), data::DatabasePassword());
  ASSERT_TRUE(holder.Held());
  TFrm_Clt_InitData dialog(nullptr, tools::DefaultInitDataRoutines());
  dialog.show();
  dialog.CheckBox1->setChecked(true);
  dialog.CheckBox2->setChecked(true);
  // The question still comes first here: the check for another program is part of the work that
  // starts after the Yes.
  Prompts().ExpectQuestionDefaultNo(kConfirm, plat::ui::Answer::Yes);
  Prompts().ExpectInfo(
      tools::kInitRefused +
      QStringLiteral("数据文件正被另一个运行中的程序使用（进程号 %1），请先关闭该程序后再试！")
          .arg(holder.Pid()));
  dialog.BitBtn2->click();
  WaitForWorker(dialog);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(m_backups, 0);
  holder.Release();
  EXPECT_EQ(Dump(), before);
}

// Beside a running repair or backup, an erase and its compaction would rewrite
// the book under them. Nothing is asked or erased, and the step is named; the
// erase's own overlay has no "X" and the book is free once its answer was read.
TEST_F(InitDataDialogTest, NothingIsErasedBesideAnotherStepOnTheBook) {
  AddBusinessRows();
  const QStringList before = Dump();
  Recorder recorder;
  // Filled from inside the compaction, the last step, so it tells whether the gate is still held
  // at the end of the run and not just at its start.
  std::optional<data::BookStep> holderSeen;
  tools::InitDataRoutines routines = recorder.Routines();
  routines.compact = [&recorder, &holderSeen] {
    holderSeen = data::BookStepGate::Running();
    recorder.calls << QStringLiteral("compact");
    return recorder.compaction;
  };
  TFrm_Clt_InitData dialog(nullptr, routines);
  dialog.show();
  dialog.CheckBox2->setChecked(true);
  {
    // The ticket lives until the end of this block. Leaving the block frees the gate, without
    // which the second click below would be refused as well.
    const data::BookStepGate::Ticket repair = data::BookStepGate::TryTake(data::BookStep::Repair);
    ASSERT_TRUE(repair);
    // Only this notice is scripted and no question, because the refusal has to come before the
    // dialog asks anything.
    Prompts().ExpectInfo(QStringLiteral("【修复数据】正在进行，请等它完成后再试！"));
    dialog.BitBtn2->click();
    WaitForWorker(dialog);
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_EQ(m_backups, 0);
    EXPECT_EQ(Dump(), before);
  }
  bool closableSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&closableSeen, &dialog] {
    plat::ui::WaitOverlay* overlay = plat::ui::WaitOverlay::Over(&dialog);
    if (overlay != nullptr && overlay->Veil() != nullptr && overlay->Veil()->Panel()->Closable())
      closableSeen = true;
  });
  // An interval of 0 fires whenever the event loop has nothing else to do, so the overlay is
  // sampled again and again during the wait. The flag is only ever set, so a single closable
  // moment is enough to fail the check.
  watch.start(0);
  Prompts().ExpectQuestionDefaultNo(kConfirm, plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("初始化成功！"));
  dialog.BitBtn2->click();
  WaitForWorker(dialog);
  // Guards the checks around it: without a run that really took place, an overlay that was never
  // closable would prove nothing.
  EXPECT_FALSE(recorder.calls.isEmpty());
  EXPECT_EQ(holderSeen, data::BookStep::InitData);
  EXPECT_FALSE(closableSeen);
  EXPECT_FALSE(data::BookStepGate::Running().has_value());
}

TEST_F(InitDataDialogTest, AFailingCompactionIsShownAndTheDialogStaysOpen) {
  AddBusinessRows();
  tools::InitDataRoutines routines = tools::DefaultInitDataRoutines();
  routines.compact = [] {
    data::CompactionOptions failing;
    // Makes the file move report failure, so the real compaction code takes its own failure path.
    failing.moveFile = [](const QString&, const QString&) { return false; };
    return data::CompactDataFile(failing);
  };
  TFrm_Clt_InitData dialog(nullptr, routines);
  dialog.show();
  dialog.CheckBox1->setChecked(true);
  dialog.CheckBox2->setChecked(true);
  Prompts().ExpectQuestionDefaultNo(kConfirm, plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("压缩失败！"));
  dialog.BitBtn2->click();
  WaitForWorker(dialog);

  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.CheckBox1->isChecked());
  EXPECT_TRUE(dialog.CheckBox2->isChecked());
  // The erases came before the compaction and are not undone by its failure: both kinds of data
  // are gone although the dialog reports an error and stays open with its ticks.
  EXPECT_EQ(Count(QStringLiteral("aa_company")), 0);
  EXPECT_EQ(Count(QStringLiteral("ss_sale")), 0);
  EXPECT_EQ(Count(QStringLiteral("aa_staff")), 1);
}

TEST_F(InitDataDialogTest, WhileTheWorkRunsTheDialogCanNeitherCloseNorStartAgain) {
  std::promise<void> release;
  // Shared because the lambda that captures it is stored in a copyable routine, and a plain
  // std::future can only be moved.
  std::shared_future<void> released = release.get_future().share();
  int erases = 0;
  tools::InitDataRoutines routines{[&, released](int mode) {
                                     if (mode == tools::kEraseBase) {
                                       ++erases;
                                       // Holds the worker inside the erase until the test sets the
                                       // promise, so the attempts below are sure to fall in the
                                       // middle of the work.
                                       released.wait();
                                     }
                                     return mode == tools::kRefreshKeys ? tools::kRefreshDone : QString();
                                   },
                                   [] { return data::kCompactDone; },
                                   [] { return QString(); },
                                   {},
                                   {}};
  TFrm_Clt_InitData dialog(nullptr, routines);
  dialog.show();
  dialog.CheckBox1->setChecked(true);
  Prompts().ExpectQuestionDefaultNo(kConfirm, plat::ui::Answer::Yes);
  dialog.BitBtn2->click();
  QApplication::processEvents();

  dialog.reject();  // Esc
  dialog.close();   // 退出 or the title bar
  // Called directly, so the refusal cannot rest on a disabled button alone. No prompt is scripted
  // at this point, so the attempt has to pass silently.
  dialog.StartInitData();
  EXPECT_TRUE(dialog.isVisible());

  // Scripted only now, before the worker is let go, so a success notice shown any earlier would
  // have met no expectation.
  Prompts().ExpectInfo(QStringLiteral("初始化成功！"));
  // Has to come before the wait, or the erase would stay blocked until the deadline ran out.
  release.set_value();
  WaitForWorker(dialog);
  // Still one after the work has ended, so the second start was dropped and not merely put off.
  EXPECT_EQ(erases, 1);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(InitDataDialogTest, AFailedBackupErasesNothing) {
  AddBusinessRows();
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.BackupBeforeErase = [] { return QStringLiteral("磁盘空间不足"); };
  // Replaces the counting backup from SetUp with one that fails; a non-empty answer is the reason
  // for the failure.
  shell::FormRegistry::SetRoutines(routines);
  TFrm_Clt_InitData dialog(nullptr);
  dialog.show();
  dialog.CheckBox2->setChecked(true);
  Prompts().ExpectQuestionDefaultNo(kConfirm, plat::ui::Answer::Yes);
  // The prompt is the fixed lead text, the routine's reason and a closing mark that the reason
  // itself does not carry.
  Prompts().ExpectInfo(tools::kBackupBeforeEraseFailed + QStringLiteral("磁盘空间不足！"));
  dialog.BitBtn2->click();
  WaitForWorker(dialog);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_GT(Count(QStringLiteral("ss_sale")), 0);
}

TEST_F(InitDataDialogTest, TheCaptionsFitTheirControls) {
  TFrm_Clt_InitData dialog(nullptr);
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("初始化数据"));
  for (QWidget* control :
       QList<QWidget*>{dialog.CheckBox1, dialog.CheckBox2, dialog.BitBtn2, dialog.BitBtn3}) {
    EXPECT_LE(control->sizeHint().width(), control->width()) << control->objectName().toStdString();
    // The corner is mapped into the dialog's own coordinates first, because a control's rect
    // starts at its own origin and would say nothing about its place in the window.
    EXPECT_TRUE(dialog.rect().contains(control->mapTo(&dialog, control->rect().bottomRight())))
        << control->objectName().toStdString();
  }
  // A picture is written only when this variable names a folder; an ordinary run leaves no file
  // behind.
  const QString shots = qEnvironmentVariable("MAINTENANCE_SCREENSHOT_DIR");
  if (!shots.isEmpty()) dialog.grab().save(QDir(shots).filePath(QStringLiteral("init_data.png")));
}

TEST_F(InitDataDialogTest, TheMainWindowsCommandsReachTheRoutineAndTheDialogForAdministratorsOnly) {
  tools::RegisterWindows();
  // Read after RegisterWindows, since the copy would otherwise lack the maintenance routine that
  // the registration adds.
  const shell::ShellRoutines routines = shell::FormRegistry::Routines();
  ASSERT_TRUE(routines.RunDataMaintenance);
  EXPECT_EQ(routines.RunDataMaintenance(tools::kRefreshNameCodes, {}, {}), tools::kRefreshDone);
  const shell::ModalDialogRunner runner =
      shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_InitData"));
  ASSERT_TRUE(runner);

  QStringList opened;
  // The driver stands in for running the dialog modally: it notes the class, checks that nothing
  // is ticked beforehand, and returns at once. It is shared by the whole program, so the previous
  // one is put back below.
  const plat::ui::ModalDriver previous = plat::ui::SetModalDriver([&](QDialog* dialog) {
    opened << QString::fromLatin1(dialog->metaObject()->className());
    EXPECT_FALSE(static_cast<TFrm_Clt_InitData*>(dialog)->CheckBox1->isChecked());
    return 0;
  });
  // The same runner is called at both levels. The first call must end in the refusal notice
  // without reaching the driver, and the second must reach it.
  core::CurrentRightLevel = QStringLiteral("其他权限");
  Prompts().ExpectInfo(core::AdministratorRefusalText());
  runner(nullptr, {});
  core::CurrentRightLevel = QStringLiteral("管理员权限");
  runner(nullptr, {});
  plat::ui::SetModalDriver(previous);
  QApplication::processEvents();
  // Exactly one entry proves both halves: none from the refused call and one from the
  // administrator's. The class name includes the namespace, unlike the key used to look up the
  // runner.
  EXPECT_EQ(opened, QStringList{"tools::TFrm_Clt_InitData"});
}

}  // namespace
}  // namespace maintenancetest
