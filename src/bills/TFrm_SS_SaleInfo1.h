#pragma once
// The bill entry frame: one income bill (收入单) or expense bill (支出单) at a
// time, inside the new-bill tab window or the modal edit window. It proposes
// a code and the defaults, loads a saved bill or copies one, checks the bill
// and hands it to the save engine on a worker behind the wait overlay.
//
// Every value a worker needs is read on the window thread before it starts;
// every step a worker hands back is skipped once the frame has gone.
#include <QDate>
#include <QList>
#include <QSize>
#include <QWidget>
#include <functional>

#include "bills/BillInput.h"
#include "bills/DocumentFrame.h"
#include "core/ShownAmount.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerBody.h"
#include "records/SaveRequestBuilder.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace plat::ui {
class WorkerHost;
}  // namespace plat::ui

namespace plat::ui {
class TypeAheadKeys;
}

namespace bills {

class TFrm_SS_SaleInfo1 : public QWidget {
  Q_OBJECT

 public:
  // The fields at their full size (Panel1 at most) and the command bar under them.
  static constexpr QSize kFieldsFullSize{1100, 540};
  static constexpr int kCommandBarHeight = 60;

  // `host` is the window that keeps the frame's workers' window alive.
  TFrm_SS_SaleInfo1(plat::ui::WorkerHost* host, QWidget* owner);
  ~TFrm_SS_SaleInfo1() override;

  // ---- state -----------------------------------------------------------------------------
  int SaleId = 0;
  int BillSaved = 0;
  int EditMode = 0;  // 0 new bill (add window), 1 saved bill (edit window)
  int ViewOnly = 0;
  int SaleType = 0;  // 0 income, 1 expense
  QString LabelGridName;
  double BillAmount = 0;
  bool FieldsReady = false;
  plat::db::MemTable FDM_Master1;           // the saved bill as loaded
  QList<records::SaveAttachment> FDM_File;  // attachments staged for a new bill
  QString AmountFormat;  // the display format of the settings in force, taken anew at each use

  // ---- controls --------------------------------------------------------------------------
  QScrollArea* ScrollBox1;
  QWidget* Panel1;
  QWidget* GridPanel1;
  QLabel* LB_BillTitle;
  QLabel* Label23;
  QLabel* Label30;
  QLabel* Label31;
  QLabel* Label5;
  QLabel* Label10;
  QLabel* Label2;
  QLabel* Label8;
  QLabel* Label4;
  QLabel* Label7;
  QLabel* Label6;
  QLabel* Label1;
  QLabel* Label18;
  QLabel* Label3;
  QLabel* Label16;
  QLabel* Label9;
  QDateEdit* DateTimePicker1;
  QLineEdit* Edit1;
  QLineEdit* EditOP;
  QLineEdit* Edit4;
  QLineEdit* Edit_Cn;
  QDateEdit* DateTimePicker2;
  plat::ui::PopupEdit* Box_JSFS;
  plat::ui::PopupEdit* Box_JSZH;
  plat::ui::PopupEdit* Box_JBR;
  QLineEdit* Edit3;
  plat::ui::PopupEdit* Box_Company;
  plat::ui::PopupEdit* Box_Department;
  plat::ui::PopupEdit* Box_YWXM;
  plat::ui::PopupEdit* Box_LinkInvoice;
  QComboBox* Edit2;
  QCheckBox* CB_Useflag;
  QPushButton* SpdBillCnt;
  QLabel* LB_Fixed_Print;
  QComboBox* BoxPrintStyle;
  QCheckBox* CheckBox1;
  QPushButton* BitBtn4;
  QPushButton* BitBtn1;
  QPushButton* BitBtn3;
  plat::ui::ActivityIndicator* AID_Cmmon;
  plat::ui::ActivityIndicator* AID_Label;
  QWidget* PL_OneQuery;
  QWidget* PL_TwoQuery;
  ui::TFrm_AA_OneQuery* Frm_AA_OneQuery1;
  ui::TFrm_AA_TwoQuery* Frm_AA_TwoQuery1;

  // ---- steps -----------------------------------------------------------------------------
  // Sets the frame up by its fields and starts loading the bill (or the new
  // bill with its proposed code, or a copy), the remark phrases and the print styles.
  void PrepareBillFrame();
  // Recaptions the labels from the operator's layout of LabelGridName.
  void StartLabelCaptions();
  // The values of the controls, as a save sends them.
  BillInput ReadInput() const;

  void BitBtn1Click();  // 保存
  void BitBtn4Click();  // 新单
  void BitBtn3Click();  // 退出

  // Whether the bill printer is installed (shell::BillPrintService); without
  // it 打印单据 is disabled.
  static bool HasBillPrinter();
  // Prints a saved bill through the bill printer (nothing without one).
  static void PrintSavedBill(int saleId, int printStyleId);

 signals:
  // A load step has filled the controls (the bill, the new bill or the copy).
  void BillShown();
  // A save has ended with `reply` ("" or "no" saved, else the message shown).
  void SaveFinished(const QString& reply);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void SetCaptionsByType();
  void ShowSaleBill(plat::db::MemTable& row, bool found);
  void ShowNewBill(const QString& code);
  void ShowCopiedBill(plat::db::MemTable& row);
  void FillBillControls(const BillInput& bill, bool withHeader);
  void ShowPrintStyles(const QList<QPair<int, QString>>& styles);
  void SetLoadBusy(bool on);
  void ShowOverlay(bool show, const QString& text, int focusMode);
  void StartWorker(plat::ui::WorkerBody body);
  void SaveBill();
  void AfterSave(const SavedDocument& saved, const QString& shownCode, const QDate& codeDay);
  void CompanyChanged();
  void OpenLookup(plat::ui::PopupEdit* box);
  QWidget* NextInChain(QWidget* from) const;
  QWidget* HostWindow() const;
  // One of the two steps that put a new bill on screen (the bill, the
  // remarks with the focus in the amount) has run.
  void NewBillStepDone();

  plat::ui::WorkerHost* m_host;
  // Keys typed from 保存 on, until the next bill is on screen and takes them.
  plat::ui::TypeAheadKeys* m_typeAhead;
  bool m_saving = false;   // a save was started and has not answered yet
  int m_newBillSteps = 0;  // steps left before the new bill takes the kept keys
  int m_shownCompanyId = 0;
  // The amount behind Edit4's text: a loaded bill's stored amount stays
  // exact however the display format rounds it.
  core::ShownAmount m_shownAmount;
  // The code shown for a new document: left as it is, the save makes the code
  // by the numbering rule in force then (the rule may have changed meanwhile).
  QString m_proposedCode;
  // The day the new document was put on screen: its dates and proposed code are of that day.
  QDate m_preparedDay;
  // AmountFormat from the settings as they are now.
  const QString& CurrentAmountFormat();
};

}  // namespace bills
