#include "tools/ImportRegistration.h"

#include "app/AppPaths.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"
#include "shell/TFrm_Main.h"
#include "tools/TFrm_AA_InputData1.h"

namespace tools {

void RegisterImportWizard() {
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_AA_InputData1"), [](QWidget* owner, const QVariantMap& members) {
        auto* wizard = new TFrm_AA_InputData1(owner);
        wizard->ImportKind = members.value(shell::members::ImportKind, kImportCompanies).toInt();
        // What a run stored shows in the open list beside the wizard as soon
        // as the run ends, not only once the wizard is closed.
        if (auto* main = qobject_cast<shell::TFrm_Main*>(owner)) {
          QObject::connect(wizard, &TFrm_AA_InputData1::ImportRunEnded, main,
                           [main, wizard] { main->ReloadImportedLists(wizard->ImportKind); });
        }
        plat::ui::RunModal(wizard);
        plat::ui::ReleaseWindow(wizard);
        return 0;
      });
  // The import templates, one a kind ("查看导入模板").
  app::AddSeedEntry(QStringLiteral("Template"));
}

}  // namespace tools
