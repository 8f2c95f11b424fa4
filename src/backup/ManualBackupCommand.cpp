/*
 * Runs the manual backup as a command of the user interface: StartManualBackup takes a turn at the
 * book, asks for the target file and starts a worker, and ManualBackupThread makes the backup and
 * shows the answer. The turn is held from before the dialog until the answer has been read.
 * g_running covers a shorter span, from the accepted file name to the end of the backup.
 */
#include "backup/ManualBackupCommand.h"

#include <QPointer>
#include <QWidget>
#include <atomic>

#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/ExitBackup.h"
#include "backup/ManualBackup.h"
#include "book/BookStepGate.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "ui/common/StepFailure.h"

namespace backup {
namespace {

std::atomic<bool> g_running{false};

void ShowOverlay(plat::ui::HandBack& back, const QPointer<QWidget>& owner, bool show) {
  try {
    // The widget may be gone by the time the posted step runs, so the QPointer is tested inside
    // it. A failed post is only logged: the overlay must not stop the backup.
    back.Post([owner, show] {
      if (owner) plat::ui::ShowWaitOverlayOn(owner, show, show ? core::WaitTextBackup : QString());
    });
  } catch (const std::exception& e) {
    ui::LogStepFailure(kBackupErrorCode, e);
  }
}

void ManualBackupThread(plat::ui::HandBack& back, const QPointer<QWidget>& owner, const QString& path,
                        const QDateTime& time, data::BookStepGate::Ticket turn) {
  ShowOverlay(back, owner, true);
  QString text;
  try {
    text = RunManualBackup(path, time).Text();
  } catch (const std::exception& e) {
    text = kBackupFailed + QStringLiteral("详细信息：") + core::ShownText(e);
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
  } catch (...) {
    // An exception must not leave the thread function, and one of unknown type has no text to
    // show.
    core::WriteCaughtErrorLog(kBackupErrorCode, -1, -1);
    text = kBackupFailed;
  }
  ShowOverlay(back, owner, false);
  // Cleared before the prompt, so ManualBackupRunning already answers false while the message is
  // open. The ticket still keeps the book's turn until then.
  g_running = false;
  try {
    plat::ui::Prompt::Info(text);
  } catch (const std::exception& e) {
    ui::LogStepFailure(kBackupErrorCode, e);
  }
  // The book is free for the next step (or the exit) once the answer was read.
  turn.Release();
}

}  // namespace

QString ProposedManualBackupName(const QString& operatorName, const QDateTime& time) {
  return BackupNames(operatorName, kKindManual, time).ArchiveFileName();
}

bool ManualBackupRunning() { return g_running; }

void StartManualBackup(QWidget* overlayOwner) {
  data::TClt_DM1* dm = data::Clt_DM1;
  if (dm == nullptr || g_running) return;
  // Not beside a step that rewrites or replaces the book.
  const data::BookStepGate::Ticket turn = data::BookStepGate::TryTake(data::BookStep::ManualBackup);
  if (!turn) {
    plat::ui::Prompt::Info(turn.Refusal());
    return;
  }
  // Taken once, before the dialog: the proposed name and the backup itself carry the same time,
  // however long the operator takes to choose.
  const QDateTime time = plat::Clock::Now();
  // The dialog opens in the backup folder (B_path, else the automatic backups' folder).
  QString proposed;
  try {
    proposed = ExitBackupFolder(dm->Backup().BakFolder);
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
  }
  // When the folder could not be had, the proposal is the bare file name.
  proposed += ProposedManualBackupName(core::CurrentStaffName.Get(), time);
  plat::ui::SaveChoice choice;
  for (;;) {
    choice = plat::ui::Prompt::SaveFile(proposed, kBackupFileFilter, QString(), 1, kSaveDialogTitle);
    if (!choice.accepted || choice.path.isEmpty()) return;
    // Asked here already, so that the operator can choose again at once. The dialog reopens with
    // the first proposal, and cancelling it leaves without g_running having been set.
    const QString refused = RefusedBackupTarget(choice.path, dm->Backup().BakFolder);
    if (refused.isEmpty()) break;
    plat::ui::Prompt::Info(refused);
  }
  g_running = true;
  const QPointer<QWidget> owner(overlayOwner);
  const QString path = choice.path;
  try {
    plat::ui::TMyAnonymousProcedure(nullptr, [owner, path, time, turn](plat::ui::HandBack& back) {
      ManualBackupThread(back, owner, path, time, turn);
    }).Start();
  } catch (...) {
    // No worker runs that could clear the flag, and left set it would make every later call return
    // without a word.
    g_running = false;
    throw;
  }
}

}  // namespace backup
