/*
 * Both functions fetch a modal dialog runner from the form registry by window name and hand it the
 * document's id and type as named values; if there is no runner, the user gets a message and the
 * caller gets false.
 */
#include "reports/DocumentViewers.h"

#include <QVariantMap>

#include "platform/ui/Prompts.h"
#include "shell/FormRegistry.h"

namespace reports {

bool OpenBillForReading(QWidget* owner, int saleId, int billType) {
  const shell::ModalDialogRunner runner =
      shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_AA_ModalEdit1"));
  if (!runner) {
    plat::ui::Prompt::Info(QStringLiteral("单据窗口不可用，无法查看单据明细！"));
    return false;
  }
  runner(owner, {{QStringLiteral("SaleId"), saleId},
                 {QStringLiteral("SaleType"), billType},
                 {QStringLiteral("ViewOnly"), 1}});
  // True means that the runner was called; whatever the runner itself reports is not passed on.
  return true;
}

bool OpenInvoiceForReading(QWidget* owner, int invoiceId, int billType) {
  const shell::ModalDialogRunner runner =
      shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_SS_InvoiceInfo1"));
  if (!runner) {
    plat::ui::Prompt::Info(QStringLiteral("发票窗口不可用，无法查看发票明细！"));
    return false;
  }
  runner(owner, {{shell::members::InvoiceId, invoiceId},
                 {shell::members::EditFlag, 1},
                 {shell::members::StateFlag, 1},
                 {shell::members::InvoiceMode, billType}});
  return true;
}

}  // namespace reports
