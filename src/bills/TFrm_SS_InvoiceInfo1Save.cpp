// The invoice dialog's buttons: 保存 (right, checks, the save worker and what
// follows its reply) and 退出.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "bills/BillSaveRequest.h"
#include "bills/BillValidation.h"
#include "bills/DocumentFrame.h"
#include "bills/InvoiceSaveRequest.h"
#include "bills/InvoiceValidation.h"
#include "bills/TFrm_SS_InvoiceInfo1.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TypeAheadKeys.h"
#include "settings/SettingsValues.h"

namespace bills {

void TFrm_SS_InvoiceInfo1::BitBtn1Click() {
  if (!core::HasRight(InvoiceSaveRightCode(EditMode, InvoiceKind))) {
    plat::ui::Prompt::Info(InvoiceSaveRefusalText(EditMode, InvoiceKind));
    return;
  }
  const core::AmountReading amount = m_shownAmount.Read(Edit4->text());
  // A refusal puts the focus on the field it names.
  const QList<NamedField> fields{{Label7, Box_Company}, {Label5, Edit4}, {Label31, Box_Invoice}};
  if (!amount.Ok()) {
    RefuseAtField(core::AmountEntryRefusal(amount.fault, LabelName(Label5->text())), fields);
    return;
  }
  InvoiceCheck check;
  InvoiceAmount = amount.value;
  check.companyText = Box_Company->Text();
  check.amount = InvoiceAmount;
  check.allowNegative = settings::AllowNegativeAmount;
  check.categoryText = Box_Invoice->Text();
  check.companyCaption = Label7->text();
  check.amountCaption = Label5->text();
  check.categoryCaption = Label31->text();
  const QString message = ValidateInvoiceBill(check);
  if (!message.isEmpty()) {
    RefuseAtField(message, fields);
    return;
  }
  SaveInvoice();
}

void TFrm_SS_InvoiceInfo1::SaveInvoice() {
  // A new invoice left on screen past midnight: the operator says which day it is for.
  const QDate codeDay =
      EditMode == 0 ? DayOfNewDocument(m_preparedDay, DateTimePicker1, DateTimePicker2) : QDate();
  // Everything the worker sends is read here, on the window thread.
  InvoiceSave save;
  save.editMode = EditMode;
  save.kind = InvoiceKind;
  save.invoiceId = InvoiceBillId;
  save.invoice = ReadInput();
  save.invoice.amount = InvoiceAmount;
  if (EditMode == 0 && save.invoice.billCode == m_proposedCode) save.invoice.billCode.clear();
  save.loaded = LoadedDocument(EditMode, FDM_Master1, &InvoiceInputFromRow);
  save.operatorName = core::CurrentStaffName;
  save.attachments = FDM_File;
  save.codeDay = codeDay;
  // A code left as proposed is made by the save: the form says so when it differs.
  const QString shownCode = EditMode == 0 && save.invoice.billCode.isEmpty() ? m_proposedCode : QString();
  BitBtn1->setEnabled(false);
  m_saving = true;
  m_typeAhead->Hold();
  StartWorker([this, save, shownCode, codeDay](plat::ui::HandBack& back) {
    RunSaveSteps(
        back, [this](bool show) { ShowDialogWaitOverlay(show, show ? core::WaitTextSaving : QString()); },
        QStringLiteral("invoice save worker"), save.invoiceId,
        [&save] {
          const InvoiceSaveResult result = SaveInvoiceBill(save);
          return SavedDocument{result.reply, result.invoiceId, result.billCode};
        },
        [this, shownCode, codeDay](const SavedDocument& saved) { AfterSave(saved, shownCode, codeDay); });
  });
}

void TFrm_SS_InvoiceInfo1::AfterSave(const SavedDocument& saved, const QString& shownCode,
                                     const QDate& codeDay) {
  // 保存 stays disabled until the next new invoice is on screen (PrepareInvoiceDialog).
  const QString& reply = saved.reply;
  m_saving = false;
  // Only a new invoice takes what was typed meanwhile (as in the bill frame).
  if ((!reply.isEmpty() && reply != QStringLiteral("no")) || EditMode != 0) m_typeAhead->Drop();
  if (ShowSaveRefusal(reply, BitBtn1)) {
    // The entered invoice keeps its staged attachments too.
    emit SaveFinished(reply);
    return;
  }
  if (EditMode != 0) {
    BillSaved = 1;
    emit SaveFinished(reply);
    close();
    return;
  }
  InvoiceBillId = saved.id;
  TellStoredCode(shownCode, saved.code, m_preparedDay, codeDay);
  emit SaveFinished(reply);
  PrepareInvoiceDialog();
}

void TFrm_SS_InvoiceInfo1::BitBtn3Click() { close(); }

}  // namespace bills
