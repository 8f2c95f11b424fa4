// The maintenance tools: each runs one operation on a worker behind the wait
// overlay, with the idle lock off, and shows the operation's result text.
#include <QTimer>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/os/Shell.h"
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

}  // namespace

void TFrm_Main::ShowInfoBox(QString text) { plat::ui::Prompt::Info(text); }

void TFrm_Main::B_T_SxdnsjClick() {
  if (CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Sxdnsj")))) StartClockRefreshThread();
}

void TFrm_Main::B_T_SxzjzClick() {
  if (!CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Sxzjz")))) return;
  MaintenanceMode = 0;
  StartMaintenanceThread();
}

void TFrm_Main::B_T_SxspmClick() {
  if (!CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Sxspm")))) return;
  MaintenanceMode = 1;
  StartMaintenanceThread();
}

void TFrm_Main::B_T_XfsjClick() {
  if (!CommandAvailable(*FindRibbonCommand(QStringLiteral("B_T_Xfsj")))) return;
  MaintenanceMode = kRepairMode;
  StartMaintenanceThread();
}

void TFrm_Main::B_T_YssjClick() {
  if (CommandAllowed(QStringLiteral("B_T_Yssj"))) StartCompactThread();
}

void TFrm_Main::B_T_CwrzClick() { plat::os::Shell::Instance().ShellOpen(core::ErrorLogFolder()); }

void TFrm_Main::StartClockRefreshThread() { StartWorker(&TFrm_Main::ClockRefreshThread); }

void TFrm_Main::StartMaintenanceThread() { StartWorker(&TFrm_Main::MaintenanceThread); }

void TFrm_Main::StartCompactThread() { StartWorker(&TFrm_Main::CompactThread); }

void TFrm_Main::ClockRefreshThread() {
  const auto sync = FormRegistry::Routines().SyncClock;
  RunToolThread(kRefreshing, kRefreshFailed, [sync] { return sync(); });
}

void TFrm_Main::MaintenanceThread() {
  const int mode = MaintenanceMode;
  const auto maintain = FormRegistry::Routines().RunDataMaintenance;
  RunToolThread(kProcessing, mode == kRepairMode ? kRepairFailed : kRefreshFailed,
                [maintain, mode] { return maintain(mode); });
}

void TFrm_Main::CompactThread() {
  const auto compact = FormRegistry::Routines().CompactData;
  RunToolThread(kCompacting, kCompactFailed, [this, compact] {
    QString shownStep;
    int shownPercent = -1;
    return compact([this, &shownStep, &shownPercent](const QString& step, int permille) {
      // The bar moves by whole percents: the window is asked once for each.
      if (step == shownStep && permille / 10 == shownPercent) return;
      shownStep = step;
      shownPercent = permille / 10;
      plat::ui::TMySyncProcedure2<QString, int>(this, &TFrm_Main::ShowWaitProgress, step, permille).Sync();
    });
  });
}

void TFrm_Main::RunToolThread(const QString& waitText, const QString& failureText,
                              const std::function<QString()>& operation) {
  using plat::ui::TMySyncProcedure1;
  using plat::ui::TMySyncProcedure2;
  TMySyncProcedure1<bool>(this, &TFrm_Main::SetLockTimerEnabled, false).Sync();
  TMySyncProcedure2<bool, QString>(this, &TFrm_Main::ShowWaitOverlay, true, waitText).Sync();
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
  TMySyncProcedure1<bool>(this, &TFrm_Main::SetLockTimerEnabled, true).Sync();
}

}  // namespace shell
