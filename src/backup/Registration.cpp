#include "backup/Registration.h"

#include "backup/ExitBackup.h"
#include "backup/ManualBackupCommand.h"
#include "backup/TransferRegistration.h"
#include "shell/FormRegistry.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_Main.h"

namespace backup {

void RegisterWindows() {
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.RunExitBackup = [](const QDateTime& backupTime) { return RunExitBackup(backupTime); };
  routines.StartManualBackup = [] { StartManualBackup(shell::Frm_Main.load()); };
  shell::FormRegistry::SetRoutines(routines);
  RegisterTransfers();
}

}  // namespace backup
