/*
 * Connects the log and upgrade windows to the code that opens them. The registry receives
 * factories, so a window is built when its factory runs, not at registration. The document log
 * bypasses the registry because it needs a bill id and a log kind.
 */
#include "tools/LogRegistration.h"

#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"
#include "tools/TFrm_Clt_OpLog.h"
#include "tools/TFrm_Clt_SysLog.h"
#include "tools/TFrm_PC_UpdateVer.h"

namespace tools {

void RegisterLogWindows() {
  shell::FormRegistry::RegisterTabWindow(QStringLiteral("TFrm_Clt_SysLog"), [](QWidget* owner) -> QWidget* {
    return new TFrm_Clt_SysLog(owner);
  });
  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_PC_UpdateVer"),
                                           [](QWidget* owner, const QVariantMap&) {
                                             // The dialog is created, run and released within this
                                             // one call, so nothing may keep its pointer
                                             // afterwards.
                                             auto* window = new TFrm_PC_UpdateVer(owner);
                                             plat::ui::RunModal(window);
                                             plat::ui::ReleaseWindow(window);
                                             return 0;
                                           });
}

void ShowBillOperationLog(QWidget* owner, int billId, int logKind) {
  if (billId <= 0) return;
  auto* window = new TFrm_Clt_OpLog(owner);
  // The document must be set before RunModal, which returns after the window has finished.
  window->BillId = billId;
  window->LogKind = logKind;
  plat::ui::RunModal(window);
  plat::ui::ReleaseWindow(window);
}

}  // namespace tools
