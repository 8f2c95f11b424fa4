/*
 * Hooks the print-style list and the bill output functions into the shell, which then reaches them
 * through a registered name and a service struct, and adds the two template folders as seed
 * entries.
 */
#include "printing/Registration.h"

#include "app/AppPaths.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "printing/PictureExport.h"
#include "printing/PrintJobs.h"
#include "printing/TFrm_PR_PrintCfgList.h"
#include "shell/BillPrintService.h"
#include "shell/FormRegistry.h"

namespace printing {

void RegisterWindows() {
  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_PR_PrintCfgList"),
                                           [](QWidget* owner, const QVariantMap&) {
                                             auto* list = new TFrm_PR_PrintCfgList(owner);
                                             plat::ui::RunModal(list);
                                             // Each call of the callback creates a new list
                                             // window, so it is released here, after RunModal has
                                             // returned.
                                             plat::ui::ReleaseWindow(list);
                                             return 0;
                                           });
  shell::BillPrintService service;
  service.PrintBill = &PrintSavedBill;
  service.PrintBills = &PrintBills;
  service.ExportBills = &ExportBills;
  shell::SetBillPrintService(service);
  app::AddSeedEntry(QStringLiteral("Print"));
  app::AddSeedEntry(QStringLiteral("Print_bak"));
}

}  // namespace printing
