// The exit with its backup, the idle lock and the change of operator.
#include <QCloseEvent>
#include <QDir>
#include <QTimer>
#include <chrono>
#include <utility>

#include "app/TFrm_Clt_LoginUser.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "data/UpgradeOutcome.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/fs/Files.h"
#include "platform/fs/WriteFailure.h"
#include "platform/os/IdleSource.h"
#include "platform/os/Shell.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerRegistry.h"
#include "shell/FormRegistry.h"
#include "shell/TFrm_Main.h"
#include "ui/common/StepFailure.h"

namespace shell {
namespace {

constexpr int kLoginChangeOperator = 2;
constexpr int kLoginLock = 3;
constexpr std::chrono::seconds kExitDrainLimit{10};

bool UpgraderWaiting() { return !data::UpgradeCancelled && plat::fs::FileExists(data::UpdaterPath); }

// The backup routine's own answer to a failure; anything else it answers says more.
const QString kBackupFailedText = QStringLiteral("备份失败！");

// An answer that begins so says itself what became of the exit backup (it was
// kept, but not all of it was recorded).
const QString kExitBackupAnswerHead = QStringLiteral("退出系统时的自动备份");

// What the operator reads before the program ends when the exit backup did not complete:
// the routine's answer when it says more than that it failed, and the data folder when it
// takes no write (the error log lives there, so nothing else keeps the failure).
QString ExitBackupFailureText(const QString& answer) {
  QString text = QStringLiteral("退出系统时的自动备份没有完成！");
  if (answer.startsWith(kExitBackupAnswerHead)) {
    text = answer;
  } else if (!answer.isEmpty() && answer != kBackupFailedText) {
    text += QStringLiteral("\n") + answer;
  }
  const QString folder = core::AppBaseDir.Get();
  const QString cause = plat::fs::FolderWriteFailure(folder);
  if (!cause.isEmpty()) text += QStringLiteral("\n") + plat::fs::DataFolderNotWritableText(folder, cause);
  return text;
}

}  // namespace

// ---- exit ---------------------------------------------------------------------------------

void TFrm_Main::B_B_Close1Click() { close(); }

void TFrm_Main::B_S_Close2Click() { close(); }

void TFrm_Main::closeEvent(QCloseEvent* event) {
  // The window never closes by itself: the exit thread ends the application.
  event->ignore();
  if (m_exiting) return;
  // Not while a step rewrites the book: its answer must be read, and the
  // exit backup needs the book it is putting in place.
  m_exitTicket = data::BookStepGate::ClaimForExit();
  if (!m_exitTicket) {
    plat::ui::Prompt::Info(m_exitTicket.Refusal());
    return;
  }
  LockTM->stop();
  if (UpgraderWaiting() ||
      plat::ui::Prompt::Question(QStringLiteral("是否确定退出系统？")) == plat::ui::Answer::Yes) {
    StartExitThread();
  } else {
    std::exchange(m_exitTicket, {}).Release();
    LockTM->start();
  }
}

bool TFrm_Main::StartExitThread() {
  if (m_exiting) return true;
  if (!m_exitTicket) {
    m_exitTicket = data::BookStepGate::ClaimForExit();
    if (!m_exitTicket) {
      plat::ui::Prompt::Info(m_exitTicket.Refusal());
      return false;
    }
  }
  m_exiting = true;
  LockTM->stop();
  StartWorker(&TFrm_Main::ExitThread);
  return true;
}

void TFrm_Main::ExitThread() {
  using plat::ui::TMySyncProcedure2;
  try {
    TMySyncProcedure2<bool, QString>(this, &TFrm_Main::ShowStepOverlay, true, core::WaitTextBackup).Sync();
  } catch (const std::exception& e) {
    ui::LogStepFailure(kMainFormErrorCode, e);
  }
  // A manual backup still running ends first; no other step starts meanwhile.
  m_exitTicket.WaitForTurn();
  bool backupFailed = false;
  QString answer;
  try {
    const ShellRoutines routines = FormRegistry::Routines();
    if (data::Clt_DM1 != nullptr && data::Clt_DM1->Backup().BakOnExit == 1 && routines.RunExitBackup) {
      answer = routines.RunExitBackup(plat::Clock::Now());
      backupFailed = !answer.isEmpty();
    }
  } catch (const std::exception& e) {
    backupFailed = true;
    core::WriteErrorLog(kMainFormErrorCode, core::ExceptionText(e));
    answer = core::ShownText(e);
  }
  try {
    ClearTempFolder();
  } catch (const std::exception& e) {
    ui::LogStepFailure(kMainFormErrorCode, e);
  }
  try {
    TMySyncProcedure2<bool, QString>(this, &TFrm_Main::ShowWaitOverlay, false, QString()).Sync();
  } catch (const std::exception& e) {
    ui::LogStepFailure(kMainFormErrorCode, e);
  }
  // A backup that did not complete is shown before the program ends.
  if (backupFailed) {
    try {
      plat::ui::Prompt::Info(ExitBackupFailureText(answer));
    } catch (const std::exception& e) {
      ui::LogStepFailure(kMainFormErrorCode, e);
    }
  }
  plat::ui::MakeSyncProc(this, &TFrm_Main::FinishExit).Sync();
}

void TFrm_Main::ClearTempFolder() {
  const QString folder = core::AppBaseDir.Get() + QStringLiteral("/Tmp/");
  if (!plat::fs::DirectoryExists(folder)) return;
  plat::fs::EmptyFolder(folder);
  QDir().rmdir(folder);
}

void TFrm_Main::FinishExit() {
  // Every other worker ends (or is cut off from its window) before the windows go.
  plat::ui::WorkerRegistry::Drain(kExitDrainLimit);
  if (Terminate) Terminate();
  // Started once the message loop has ended, and only with a valid signature;
  // it installs into the program's folder and writes what it does beside the
  // error log.
  if (UpgraderWaiting()) {
    const QString output = core::ErrorLogFolder() + QStringLiteral("Upgrader_") +
                           plat::Clock::Now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    QDir().mkpath(core::ErrorLogFolder());
    // The next start reads what the upgrader wrote, and says so when it did not finish.
    data::RecordUpgradeHandOver(core::AppBaseDir, output);
    const QString folder = core::AppBaseDir.Get();
    const QString upgrader = data::UpdaterPath.Get();
    const bool scheduled = plat::os::Shell::Instance().StartDetachedAfterExit(
        upgrader, {data::InstallFolder()}, output, [folder, upgrader](qint64 pid, const QString& failure) {
          // A start meanwhile finds the running upgrader by the script its shell reads.
          data::NoteUpgraderStarted(folder, pid > 0 ? plat::os::kUpgraderScriptPath : upgrader, pid, failure);
        });
    // Renamed over or removed since the download checked it: nothing runs,
    // and the next start says why.
    if (!scheduled) data::NoteUpgraderNoLongerVerified(folder, upgrader);
  }
}

// ---- idle lock and change of operator -------------------------------------------------------

void TFrm_Main::SetIdleSource(std::unique_ptr<plat::os::IdleSource> source) { m_idle = std::move(source); }

void TFrm_Main::SetLockTimerEnabled(bool enabled) {
  if (enabled && !m_exiting) {
    LockTM->start();
  } else {
    LockTM->stop();
  }
}

void TFrm_Main::LockTMTimer() {
  if (m_exiting || m_idle == nullptr) return;
  if (!plat::os::IdleLockDue(m_idle->IdleMilliseconds(), core::IdleLockMinutes)) return;
  LockProgram();
}

void TFrm_Main::B_S_LockClick() { LockProgram(); }

void TFrm_Main::LockProgram() {
  if (m_exiting) return;
  LockTM->stop();
  // The program stays locked until the operator unlocks it or leaves it.
  for (;;) {
    bool exitRequested = false;
    if (RunLoginDialog(kLoginLock, &exitRequested)) {
      ReloadFlag = 1;
      StartStartupThread();
      return;
    }
    // An exit refused while a step rewrites the book leaves the program locked.
    if (exitRequested && StartExitThread()) return;
  }
}

void TFrm_Main::B_S_ChangeOPClick() {
  if (MdiHost1->Children().size() >= 2) {
    plat::ui::Prompt::Info(QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！"));
    return;
  }
  LockTM->stop();
  if (RunLoginDialog(kLoginChangeOperator, nullptr)) {
    ReloadFlag = 1;
    StartStartupThread();
  } else {
    // A cancelled change leaves the previous operator working: the lock stays armed.
    SetLockTimerEnabled(true);
  }
}

bool TFrm_Main::RunLoginDialog(int mode, bool* exitRequested) {
  auto* dialog = new app::TFrm_Clt_LoginUser(nullptr);
  dialog->LoginMode = mode;
  if (exitRequested != nullptr) {
    connect(dialog, &app::TFrm_Clt_LoginUser::ExitProgramRequested, this,
            [exitRequested] { *exitRequested = true; });
  }
  plat::ui::RunModal(dialog);
  if (exitRequested != nullptr) disconnect(dialog, nullptr, this, nullptr);
  plat::ui::ReleaseWindow(dialog);
  return core::LoginOk;
}

}  // namespace shell
