/*
 * Connects the backup code to the shell: it fills in the shell's backup routines, sets the way out
 * for a damaged book, registers three modal dialogs by name and then registers the transfers. The
 * shell calls back through these entries later, so it needs no direct knowledge of the backup
 * windows.
 */
#include "backup/Registration.h"

#include "app/WindowHooks.h"
#include "backup/CopyFailureRecord.h"
#include "backup/ExitBackup.h"
#include "backup/ManualBackup.h"
#include "backup/ManualBackupCommand.h"
#include "backup/TFrm_Clt_BakCfg.h"
#include "backup/TFrm_Clt_BakLog.h"
#include "backup/TFrm_Clt_DamagedBook.h"
#include "backup/TFrm_Clt_RestoreFile.h"
#include "backup/TransferRegistration.h"
#include "platform/base/Clock.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_Main.h"

namespace backup {
namespace {

// Shared by the dialogs whose outcome the caller does not need; they report 0. The window is
// created per call and released once RunModal returns.
template <class Window>
int RunWindow(QWidget* owner) {
  auto* window = new Window(owner);
  plat::ui::RunModal(window);
  plat::ui::ReleaseWindow(window);
  return 0;
}

}  // namespace

void RegisterWindows() {
  // Reads the current set, changes four entries and puts the set back, so routines registered by
  // others are kept.
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.RunExitBackup = [](const QDateTime& backupTime) { return RunExitBackup(backupTime); };
  // The main window is loaded when the command runs, not at registration, so it may be created
  // after this call.
  routines.StartManualBackup = [] { StartManualBackup(shell::Frm_Main.load()); };
  // The time is taken when the erase asks for its backup, whereas the exit backup gets its time
  // from the caller.
  routines.BackupBeforeErase = [] { return RunBackupBeforeErase(plat::Clock::Now()); };
  routines.TakeStartNotice = [] { return TakeExitCopyFailureNotice(); };
  shell::FormRegistry::SetRoutines(routines);
  app::SetDamagedBookWayOut([](const QString& damage) { return OfferDamagedBookWayOut(damage); });
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_Clt_BakLog"),
      [](QWidget* owner, const QVariantMap&) { return RunWindow<TFrm_Clt_BakLog>(owner); });
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_Clt_RestoreFile"),
      [](QWidget* owner, const QVariantMap&) { return RunWindow<TFrm_Clt_RestoreFile>(owner); });
  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_Clt_BakCfg"),
                                           [](QWidget* owner, const QVariantMap&) {
                                             // Not run through RunWindow, because this dialog
                                             // reports whether settings were saved.
                                             auto* window = new TFrm_Clt_BakCfg(owner);
                                             plat::ui::RunModal(window);
                                             // Copied before the release, since the window must
                                             // not be read afterwards.
                                             const int saved = window->SavedFlag;
                                             plat::ui::ReleaseWindow(window);
                                             return saved;
                                           });
  RegisterTransfers();
}

}  // namespace backup
