// The bill frame's buttons: 保存 (right, checks, the save worker and what
// follows its reply), 新单 and 退出.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "bills/BillSaveRequest.h"
#include "bills/BillValidation.h"
#include "bills/CompanyNameHints.h"
#include "bills/DocumentFrame.h"
#include "bills/DocumentValues.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TypeAheadKeys.h"
#include "records/BillReferences.h"
#include "settings/SettingsValues.h"

namespace bills {
namespace {

QString ZeroAmountQuestion(const QString& amountName) {
  return amountName + QStringLiteral("为0，是否仍要保存？");
}

}  // namespace

void TFrm_SS_SaleInfo1::BitBtn1Click() {
  if (!core::HasRight(SaveRightCode(EditMode, SaleType))) {
    plat::ui::Prompt::Info(SaveRefusalText(EditMode, SaleType));
    return;
  }
  const core::AmountReading amount = m_shownAmount.Read(Edit4->text());
  // A refusal puts the focus on the field it names.
  const QList<NamedField> fields{{Label5, Edit4}, {Label8, Box_JSFS}, {Label4, Box_JSZH}};
  if (!amount.Ok()) {
    RefuseAtField(core::AmountEntryRefusal(amount.fault, LabelName(Label5->text())), fields);
    return;
  }
  BillCheck check;
  BillAmount = amount.value;
  check.amount = BillAmount;
  check.refund = CB_Useflag->isChecked();
  check.allowNegative = settings::AllowNegativeAmount;
  check.categoryText = Box_JSFS->Text();
  check.accountText = Box_JSZH->Text();
  check.amountCaption = Label5->text();
  check.categoryCaption = Label8->text();
  check.accountCaption = Label4->text();
  const QString message = ValidateSaleBill(check);
  if (!message.isEmpty()) {
    RefuseAtField(message, fields);
    return;
  }
  // A bill of nothing is mostly a save nobody meant (an untouched new bill, a
  // second click): the operator says so first. An edit that keeps an amount
  // of 0 is not asked again. Enter answers 否: a double click's second click
  // meets the next, empty bill with this question.
  const bool becomesZero = EditMode == 0 || RowFloat(FDM_Master1, "t_amt") != 0;
  if (BillAmount == 0 && becomesZero &&
      plat::ui::Prompt::QuestionDefaultNo(ZeroAmountQuestion(LabelName(Label5->text()))) !=
          plat::ui::Answer::Yes) {
    return;
  }
  // A typed name is linked by the save to the counterparty of that name. One
  // that is stopped would take a bill no statistics count: the operator picks
  // another or re-enables it first. A name no counterparty carries creates one
  // with the bill: the operator hears of it first (a near name may have been meant).
  const QString typedName = Box_Company->Text();
  if (Box_Company->PlainInput() && Box_Company->Tag() == 0 && !typedName.isEmpty()) {
    const records::CompanyOfName company = records::ReadCompanyOfName(typedName);
    if (company.stopped) {
      plat::ui::Prompt::Info(StoppedCompanyText(typedName));
      Box_Company->Edit()->setFocus();
      return;
    }
    if (company.id == 0 &&
        plat::ui::Prompt::Question(NewCompanyQuestion(typedName)) != plat::ui::Answer::Yes) {
      Box_Company->Edit()->setFocus();
      return;
    }
  }
  SaveBill();
}

void TFrm_SS_SaleInfo1::SaveBill() {
  // A new bill left on screen past midnight: the operator says which day it is for.
  const QDate codeDay =
      EditMode == 0 ? DayOfNewDocument(m_preparedDay, DateTimePicker1, DateTimePicker2) : QDate();
  // Everything the worker sends is read here, on the window thread.
  BillSave save;
  save.editMode = EditMode;
  save.saleType = SaleType;
  save.saleId = SaleId;
  save.bill = ReadInput();
  save.bill.amount = BillAmount;
  if (EditMode == 0 && save.bill.billCode == m_proposedCode) save.bill.billCode.clear();
  save.loaded = LoadedDocument(EditMode, FDM_Master1, &BillInputFromRow);
  save.operatorName = core::CurrentStaffName;
  save.operatorId = core::CurrentStaffId;
  save.attachments = FDM_File;
  save.codeDay = codeDay;
  // A code left as proposed is made by the save: the form says so when it differs.
  const QString shownCode = EditMode == 0 && save.bill.billCode.isEmpty() ? m_proposedCode : QString();
  BitBtn1->setEnabled(false);
  m_saving = true;
  m_typeAhead->Hold();
  StartWorker([this, save, shownCode, codeDay](plat::ui::HandBack& back) {
    RunSaveSteps(
        back, [this](bool show) { ShowOverlay(show, show ? core::WaitTextSaving : QString(), 0); },
        QStringLiteral("bill save worker"), save.saleId,
        [&save] {
          const BillSaveResult result = SaveSaleBill(save);
          return SavedDocument{result.reply, result.saleId, result.billCode};
        },
        [this, shownCode, codeDay](const SavedDocument& saved) { AfterSave(saved, shownCode, codeDay); });
  });
}

void TFrm_SS_SaleInfo1::AfterSave(const SavedDocument& saved, const QString& shownCode,
                                  const QDate& codeDay) {
  // 保存 stays disabled until the next new bill is on screen (PrepareBillFrame).
  const QString& reply = saved.reply;
  m_saving = false;
  // Only a new bill takes what was typed meanwhile; a refused save keeps the
  // bill on screen as it was, and an edited bill's window closes.
  if ((!reply.isEmpty() && reply != QStringLiteral("no")) || EditMode != 0) m_typeAhead->Drop();
  if (ShowSaveRefusal(reply, BitBtn1)) {
    emit SaveFinished(reply);
    return;
  }
  if (EditMode != 0) {
    BillSaved = 1;
    emit SaveFinished(reply);
    HostWindow()->close();
    return;
  }
  SaleId = saved.id;
  TellStoredCode(shownCode, saved.code, m_preparedDay, codeDay);
  if (CheckBox1->isEnabled() && CheckBox1->isChecked() && BoxPrintStyle->count() > 0) {
    PrintSavedBill(SaleId, BoxPrintStyle->currentData().toInt());
  }
  emit SaveFinished(reply);
  PrepareBillFrame();
}

void TFrm_SS_SaleInfo1::BitBtn4Click() {
  if (plat::ui::Prompt::Question(QStringLiteral("是否重新开单？")) != plat::ui::Answer::Yes) return;
  PrepareBillFrame();
}

void TFrm_SS_SaleInfo1::BitBtn3Click() { HostWindow()->close(); }

}  // namespace bills
