/*
 * Registers the settings dialogs under their class names and sets the company prompt for the
 * start-up. The callbacks share one course: build the dialog, pass in what the caller gave, run it
 * modally, read its result, release it. Two dialogs are built without the owner they are offered.
 */
#include "tools/SettingsRegistration.h"

#include "app/WindowHooks.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"
#include "tools/TFrm_Clt_GridCfg.h"
#include "tools/TFrm_Clt_MyCfg.h"
#include "tools/TFrm_Clt_SysCfg.h"
#include "tools/TFrm_Clt_UserInfo.h"

namespace tools {

void RegisterSettingsWindows() {
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_Clt_GridCfg"), [](QWidget*, const QVariantMap& m) {
        auto* dialog = new TFrm_Clt_GridCfg(nullptr);
        // Set before the dialog runs, as it tells the dialog which grid's columns to edit. A
        // missing member gives an empty name.
        dialog->GridName = m.value(QStringLiteral("GridName")).toString();
        plat::ui::RunModal(dialog);
        // The result is copied out before ReleaseWindow; the dialog must not be touched after that
        // call.
        const int changed = dialog->LayoutChanged;
        plat::ui::ReleaseWindow(dialog);
        return changed;
      });
  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_Clt_MyCfg"),
                                           [](QWidget* owner, const QVariantMap&) {
                                             auto* dialog = new TFrm_Clt_MyCfg(owner);
                                             plat::ui::RunModal(dialog);
                                             plat::ui::ReleaseWindow(dialog);
                                             // No result is reported here, so a caller cannot
                                             // learn from it whether anything was changed.
                                             return 0;
                                           });
  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_Clt_SysCfg"),
                                           [](QWidget* owner, const QVariantMap&) {
                                             auto* dialog = new TFrm_Clt_SysCfg(owner);
                                             plat::ui::RunModal(dialog);
                                             const int saved = dialog->SettingsSaved;
                                             plat::ui::ReleaseWindow(dialog);
                                             return saved;
                                           });
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_Clt_UserInfo"), [](QWidget*, const QVariantMap& m) {
        auto* dialog = new TFrm_Clt_UserInfo(nullptr);
        // A caller that leaves the member out gets 1; only one that passes 0 explicitly turns it
        // off.
        dialog->ShowSaveSuccess = m.value(shell::members::ShowSavedMessage, 1).toInt();
        plat::ui::RunModal(dialog);
        const int saved = dialog->InfoSaved;
        plat::ui::ReleaseWindow(dialog);
        return saved;
      });
  // The same dialog as above, but outside the registry: the saved message is off, the start-up
  // form is chosen before the modal run, and whether the user saved is not passed on.
  app::SetCompanyInfoPrompt([] {
    auto* dialog = new TFrm_Clt_UserInfo(nullptr);
    dialog->ShowSaveSuccess = 0;
    dialog->ShowAsStartupPrompt();
    plat::ui::RunModal(dialog);
    plat::ui::ReleaseWindow(dialog);
  });
}

}  // namespace tools
