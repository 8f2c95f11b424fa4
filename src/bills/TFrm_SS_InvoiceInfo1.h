#pragma once
// The modal invoice dialog: registers one issued invoice (开票登记) or
// received invoice (收票登记) after another, or shows a saved one for change
// (from the invoice query) or only for reading (from the ledger reports). It
// proposes a code and the defaults, checks the invoice and hands it to the
// save engine on a worker behind the wait overlay.
//
// The opener sets InvoiceBillId, EditMode, ViewOnly and InvoiceKind, runs the
// dialog and reads BillSaved afterwards (1 once a saved invoice was saved).
// Every value a worker needs is read on the window thread before it starts;
// every step a worker hands back is skipped once the dialog has gone.
#include <QDate>
#include <QDialog>
#include <QList>
#include <functional>

#include "bills/DocumentFrame.h"
#include "core/ShownAmount.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerBody.h"
#include "platform/ui/WorkerHost.h"
#include "records/SaveRequestBuilder.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plat::ui {
class TypeAheadKeys;
}

namespace bills {

struct InvoiceInput;

class TFrm_SS_InvoiceInfo1 : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_SS_InvoiceInfo1(QWidget* owner = nullptr);
  ~TFrm_SS_InvoiceInfo1() override;

  // ---- state -----------------------------------------------------------------------------
  int InvoiceBillId = 0;
  int BillSaved = 0;
  int EditMode = 0;     // 0 new invoice, otherwise the saved invoice InvoiceBillId
  int ViewOnly = 0;     // not 0: a saved invoice shown for reading only
  int InvoiceKind = 0;  // 0 issued, 1 received
  double InvoiceAmount = 0;
  plat::db::MemTable FDM_Master1;           // the saved invoice as loaded
  QList<records::SaveAttachment> FDM_File;  // attachments staged for a new invoice
  QString AmountFormat;  // the display format of the settings in force, taken anew at each use

  // ---- controls --------------------------------------------------------------------------
  QWidget* GridPanel1;
  QLabel* LB_BillTitle;
  QLabel* Label5;   // 发票金额
  QLabel* Label23;  // 开单日期
  QLabel* Label30;  // 单据编号
  QLabel* Label4;   // 开单人
  QLabel* Label7;   // 往来单位
  QLabel* Label12;  // 发票日期
  QLabel* Label14;  // 经办人
  QLabel* Label31;  // 发票类别
  QLabel* Label32;  // 发票号码
  QLabel* Label18;  // 业务部门
  QLabel* Label34;  // 备注
  QLineEdit* Edit4;
  QDateEdit* DateTimePicker1;
  QLineEdit* Edit1;
  QLineEdit* EditOP;
  plat::ui::PopupEdit* Box_Company;
  QDateEdit* DateTimePicker2;
  plat::ui::PopupEdit* Box_JBR;
  plat::ui::PopupEdit* Box_Invoice;
  QLineEdit* Edit14;
  plat::ui::PopupEdit* Box_Department;
  QLineEdit* Edit2;
  QPushButton* SpdBillCnt;
  QPushButton* BitBtn1;  // 保存
  QPushButton* BitBtn3;  // 退出
  plat::ui::ActivityIndicator* AID_Cmmon;
  QWidget* PL_OneQuery;
  QWidget* PL_TwoQuery;
  ui::TFrm_AA_OneQuery* Frm_AA_OneQuery1;
  ui::TFrm_AA_TwoQuery* Frm_AA_TwoQuery1;

  // ---- steps -----------------------------------------------------------------------------
  // Captions by the kind, then PrepareInvoiceDialog; once, when first shown.
  void FormShow();
  // Sets the dialog up by its fields and starts loading the saved invoice, or
  // the new invoice with its proposed code.
  void PrepareInvoiceDialog();
  // The values of the controls, as a save sends them.
  InvoiceInput ReadInput() const;

  void BitBtn1Click();  // 保存
  void BitBtn3Click();  // 退出

  // Runs the dialog modally over `owner` and returns its BillSaved; the dialog is released afterwards.
  static int OpenInvoice(QWidget* owner, int invoiceId, int editMode, int viewOnly, int kind);

 signals:
  // A load step has filled the controls (the saved invoice or the new one).
  void InvoiceShown();
  // A save has ended with `reply` ("" or "no" saved, else the message shown).
  void SaveFinished(const QString& reply);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ShowInvoiceBill(plat::db::MemTable& row, bool found);
  void ShowNewInvoice(const QString& code);
  void FillControls(const InvoiceInput& invoice);
  void SetLoadBusy(bool on);
  void FocusAmountEdit(int mode);
  void ShowDialogWaitOverlay(bool show, const QString& text);
  void StartWorker(plat::ui::WorkerBody body);
  void SaveInvoice();
  void AfterSave(const SavedDocument& saved, const QString& shownCode, const QDate& codeDay);
  void OpenLookup(plat::ui::PopupEdit* box);
  QWidget* NextInChain(QWidget* from) const;

  bool m_shown = false;
  // The amount behind Edit4's text, kept apart from its display form.
  core::ShownAmount m_shownAmount;
  // The code shown for a new document: left as it is, the save makes the code
  // by the numbering rule in force then (the rule may have changed meanwhile).
  QString m_proposedCode;
  // The day the new document was put on screen: its dates and proposed code are of that day.
  QDate m_preparedDay;
  // Keys typed from 保存 on, until the next new invoice is on screen and takes them.
  plat::ui::TypeAheadKeys* m_typeAhead;
  bool m_saving = false;  // a save was started and has not answered yet
  // AmountFormat from the settings as they are now.
  const QString& CurrentAmountFormat();
};

}  // namespace bills
