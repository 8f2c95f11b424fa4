/*
 * Puts the bill and invoice windows into the shell's form registry under string keys, so that an
 * opener needs only a name and, for a dialog, a map of members. A tab window is registered with a
 * factory that returns a new widget for the given owner. A modal dialog is registered with a
 * function that runs it to its end and returns its saved flag.
 */
#include "bills/Registration.h"

#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "bills/TFrm_SS_InvoiceInfo1.h"
#include "bills/TFrm_SS_InvoiceQuery1.h"
#include "bills/TFrm_SS_SaleQuery1.h"
#include "shell/FormRegistry.h"

namespace bills {

void RegisterWindows() {
  shell::FormRegistry::RegisterTabWindow(QStringLiteral("TFrm_AA_ModalAdd1"), [](QWidget* owner) -> QWidget* {
    return new TFrm_AA_ModalAdd1(owner);
  });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_SS_SaleQuery1"),
      [](QWidget* owner) -> QWidget* { return new TFrm_SS_SaleQuery1(owner); });
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_AA_ModalEdit1"), [](QWidget* owner, const QVariantMap& members) {
        // A member missing from the map reads as 0, as toInt() of an invalid QVariant gives 0.
        return TFrm_AA_ModalEdit1::OpenBill(owner, members.value(QStringLiteral("SaleId")).toInt(),
                                            members.value(QStringLiteral("SaleType")).toInt(),
                                            members.value(QStringLiteral("ViewOnly")).toInt());
      });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_SS_InvoiceQuery1"),
      [](QWidget* owner) -> QWidget* { return new TFrm_SS_InvoiceQuery1(owner); });
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_SS_InvoiceInfo1"), [](QWidget* owner, const QVariantMap& members) {
        return TFrm_SS_InvoiceInfo1::OpenInvoice(owner, members.value(shell::members::InvoiceId).toInt(),
                                                 members.value(shell::members::EditFlag).toInt(),
                                                 members.value(shell::members::StateFlag).toInt(),
                                                 members.value(shell::members::InvoiceMode).toInt());
      });
}

}  // namespace bills
