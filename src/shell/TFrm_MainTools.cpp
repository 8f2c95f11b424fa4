// The maintenance tools: each runs one operation on a worker behind the wait
// overlay, with the idle lock off, and shows the operation's result text. The
// tools that work on the whole book take their turn at the book's step gate
// first (one such step at a time) and keep it until their result was read;
// their overlay has no "X". 修复数据 and 压缩数据 ask first, saying how long
// they take, and show their stage and the part done.
#include <QTimer>
#include <memory>
#include <utility>

#include "book/BookStepQuestions.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/os/Shell.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMySyncProcedure.h"
#include "shell/FormRegistry.h"
#include "shell/RibbonCommands.h"
#include "shell/TFrm_Main.h"

namespace shell {
namespace {

const QString kRefreshing = QStringLiteral("正在刷新，请稍候......");
const QString kProcessing = QStringLiteral("正在处理，请稍候......");
const QString kCompacting = QStringLiteral("正在压缩，请稍候......");
const QString kRefreshFailed = QStringLiteral("刷新失败！");
const QString kRepairFailed = QStringLiteral("修复失败！");
const QString kCompactFailed = QStringLiteral("压缩失败！");
constexpr int kRepairMode = 2;
const QString kToolLogCode = QStringLiteral("Main_10005");

data::BookStep StepOfMode(int mode) {
  switch (mode) {
    case 0:
      return data::BookStep::RefreshKeys;
    case 1:
      return data::BookStep::RefreshNameCodes;
    default:
      return data::BookStep::Repair;
  }
}

// The progress of long work as the overlay's bar shows it: the window is
// asked once for each whole percent or new stage.
ShellRoutines::Progress BarOf(TFrm_Main* main) {
  struct Shown {
    QString step;
    int percent = -1;
  };
  auto shown = std::make_shared<Shown>();
  return [main, shown](const QString& step, int permille) {
    if (step == shown->step && permille / 10 == shown->percent) return;
    shown->step = step;
    shown->percent = permille / 10;
    plat::ui::TMySyncProcedure2<QString, int>(main, &TFrm_Main::ShowWaitProgress, step, permille).Sync();
  };
}

// A question of long work to the operator, asked on the window's thread;
// 否 is its default, and its answer when the window is gone.
ShellRoutines::Ask QuestionOf(TFrm_Main* main) {
  return [main](const QString& question) {
    return plat::ui::HandBack(plat::ui::WindowGuard(main))
        .Ask([question] { return plat::ui::Prompt::QuestionDefaultNo(question) == plat::ui::Answer::Yes; },
             false);
  };
}

}  // namespace

void TFrm_Main::ShowInfoBox(QString text) { plat::ui::Prompt::Info(text); }

bool TFrm_Main::TakeBookStep(data::BookStep step) {
  data::BookStepGate::Ticket ticket = data::BookStepGate::TryTake(step);
  if (!ticket) {
    plat::ui::Prompt::Info(ticket.Refusal());
    return false;
  }
  m_stepTicket = ticket;
  return true;
}

void TFrm_Main::B_T_SxdnsjClick() {
  if (CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Sxdnsj")))) StartClockRefreshThread();
}

void TFrm_Main::B_T_SxzjzClick() {
  if (!CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Sxzjz")))) return;
  if (!TakeBookStep(data::BookStep::RefreshKeys)) return;
  MaintenanceMode = 0;
  StartMaintenanceThread();
}

void TFrm_Main::B_T_SxspmClick() {
  if (!CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Sxspm")))) return;
  if (!TakeBookStep(data::BookStep::RefreshNameCodes)) return;
  MaintenanceMode = 1;
  StartMaintenanceThread();
}

void TFrm_Main::B_T_XfsjClick() {
  if (!CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Xfsj")))) return;
  if (!TakeBookStep(data::BookStep::Repair)) return;
  if (plat::ui::Prompt::Question(data::RepairQuestion(data::BookBytes())) != plat::ui::Answer::Yes) {
    std::exchange(m_stepTicket, {}).Release();
    return;
  }
  MaintenanceMode = kRepairMode;
  StartMaintenanceThread();
}

void TFrm_Main::B_T_YssjClick() {
  if (!CommandAllowed(QStringLiteral("B_T_Yssj"))) return;
  if (!TakeBookStep(data::BookStep::Compaction)) return;
  if (plat::ui::Prompt::Question(data::CompactionQuestion(data::BookBytes())) != plat::ui::Answer::Yes) {
    std::exchange(m_stepTicket, {}).Release();
    return;
  }
  StartCompactThread();
}

void TFrm_Main::B_T_CwrzClick() { plat::os::Shell::Instance().ShellOpen(core::ErrorLogFolder()); }

void TFrm_Main::StartClockRefreshThread() { StartWorker(&TFrm_Main::ClockRefreshThread); }

void TFrm_Main::StartMaintenanceThread() { StartWorker(&TFrm_Main::MaintenanceThread); }

void TFrm_Main::StartCompactThread() { StartWorker(&TFrm_Main::CompactThread); }

void TFrm_Main::ClockRefreshThread() {
  const auto sync = FormRegistry::Routines().SyncClock;
  RunToolThread(kRefreshing, kRefreshFailed, [sync] { return sync(); }, {});
}

void TFrm_Main::MaintenanceThread() {
  // The turn the command took; the command takes no other while it is held.
  data::BookStepGate::Ticket turn = std::exchange(m_stepTicket, {});
  const int mode = MaintenanceMode;
  if (!turn) turn = data::BookStepGate::TryTake(StepOfMode(mode));
  const auto maintain = FormRegistry::Routines().RunDataMaintenance;
  const ShellRoutines::Progress bar = mode == kRepairMode ? BarOf(this) : ShellRoutines::Progress();
  const ShellRoutines::Ask ask = mode == kRepairMode ? QuestionOf(this) : ShellRoutines::Ask();
  RunToolThread(
      kProcessing, mode == kRepairMode ? kRepairFailed : kRefreshFailed,
      [maintain, mode, bar, ask] { return maintain(mode, bar, ask); }, turn);
}

void TFrm_Main::CompactThread() {
  data::BookStepGate::Ticket turn = std::exchange(m_stepTicket, {});
  if (!turn) turn = data::BookStepGate::TryTake(data::BookStep::Compaction);
  const auto compact = FormRegistry::Routines().CompactData;
  const ShellRoutines::Progress bar = BarOf(this);
  RunToolThread(
      kCompacting, kCompactFailed, [compact, bar] { return compact(bar); }, turn);
}

void TFrm_Main::RunToolThread(const QString& waitText, const QString& failureText,
                              const std::function<QString()>& operation, data::BookStepGate::Ticket turn) {
  using plat::ui::TMySyncProcedure1;
  using plat::ui::TMySyncProcedure2;
  const bool bookStep = turn.Held() || !turn.Refusal().isEmpty();
  if (bookStep && !turn) {
    // Started without its command (a test, a second start): the step holding the book is named.
    TMySyncProcedure1<QString>(this, &TFrm_Main::ShowInfoBox, turn.Refusal()).Sync();
    return;
  }
  TMySyncProcedure1<bool>(this, &TFrm_Main::SetLockTimerEnabled, false).Sync();
  TMySyncProcedure2<bool, QString>(this, bookStep ? &TFrm_Main::ShowStepOverlay : &TFrm_Main::ShowWaitOverlay,
                                   true, waitText)
      .Sync();
  QString result;
  try {
    result = operation();
  } catch (const std::exception&) {
    // An operation that broke off never reads as done; why it broke off
    // (the pool not opening the book again, say) is for the error log.
    core::WriteCaughtErrorLog(kToolLogCode);
    result = failureText;
  }
  TMySyncProcedure2<bool, QString>(this, &TFrm_Main::ShowWaitOverlay, false, QString()).Sync();
  TMySyncProcedure1<QString>(this, &TFrm_Main::ShowInfoBox, result).Sync();
  // The book is free for the next step once its result was read.
  turn.Release();
  TMySyncProcedure1<bool>(this, &TFrm_Main::SetLockTimerEnabled, true).Sync();
}

}  // namespace shell
