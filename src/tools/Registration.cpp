/*
 * Wires the maintenance run and the initialise-data dialog into the shell's registry, then lets
 * the log, settings and import parts add their own windows. The shell reaches them through the
 * stored callbacks, so the dialog here is built only when its callback runs.
 */
#include "tools/Registration.h"

#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"
#include "tools/DataMaintenance.h"
#include "tools/ImportRegistration.h"
#include "tools/LogRegistration.h"
#include "tools/SettingsRegistration.h"
#include "tools/TFrm_Clt_InitData.h"

namespace tools {

void RegisterWindows() {
  // Starts from the current table and changes one entry, so writing it back does not wipe routines
  // that were set before.
  shell::ShellRoutines routines = shell::FormRegistry::Routines();
  routines.RunDataMaintenance = [](int mode, const shell::ShellRoutines::Progress& progress,
                                   const shell::ShellRoutines::Ask& ask) {
    MaintenanceOptions options;
    options.progress = progress;
    options.consent = ask;
    return RunDataMaintenance(mode, options);
  };
  shell::FormRegistry::SetRoutines(routines);

  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_Clt_InitData"),
                                           [](QWidget* owner, const QVariantMap&) {
                                             // Checked at each opening rather than at
                                             // registration, so the answer follows the rights held
                                             // at that moment. A refusal returns 0 just as a
                                             // normal close does; the caller cannot tell them
                                             // apart.
                                             if (!core::IsAdministrator()) {
                                               plat::ui::Prompt::Info(core::AdministratorRefusalText());
                                               return 0;
                                             }
                                             auto* dialog = new TFrm_Clt_InitData(owner);
                                             plat::ui::RunModal(dialog);
                                             plat::ui::ReleaseWindow(dialog);
                                             return 0;
                                           });
  RegisterLogWindows();
  RegisterSettingsWindows();
  RegisterImportWizard();
}

}  // namespace tools
