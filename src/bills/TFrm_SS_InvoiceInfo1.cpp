#include "bills/TFrm_SS_InvoiceInfo1.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "bills/AttachmentButton.h"
#include "bills/BillSaveRequest.h"
#include "bills/BillValidation.h"
#include "bills/InvoiceSaveRequest.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/base/Clock.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/Synchronize.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "platform/ui/WindowGuard.h"
#include "records/BillCode.h"
#include "settings/DefaultBillValues.h"
#include "settings/SettingsValues.h"
#include "ui/common/TFrm_AA_OneQuery.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace bills {
namespace {

template <class W>
W* Named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

QLabel* FieldLabel(const QString& name, const QString& caption, QWidget* parent) {
  auto* label = Named(new QLabel(caption, parent), name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QDateEdit* DatePicker(const QString& name, QWidget* parent) {
  auto* picker = Named(new QDateEdit(parent), name);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  return picker;
}

const QString kGrey = QStringLiteral("color:#808080;");

}  // namespace

TFrm_SS_InvoiceInfo1::TFrm_SS_InvoiceInfo1(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_SS_InvoiceInfo1"));
  setWindowTitle(QStringLiteral("开票登记"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(12);
  setFont(font);
  RefuseCloseWhileBusy = true;
  BuildControls();
  setFixedSize(784, 421);
  BillSaved = 0;
  AmountFormat = AmountDisplayFormat(settings::AmountDecimals, settings::AmountThousandsSep);
}

TFrm_SS_InvoiceInfo1::~TFrm_SS_InvoiceInfo1() = default;

void TFrm_SS_InvoiceInfo1::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  GridPanel1 = Named(new QWidget(this), QStringLiteral("GridPanel1"));
  GridPanel1->setAutoFillBackground(true);
  GridPanel1->setStyleSheet(QStringLiteral("#GridPanel1{background:white;}"));
  outer->addWidget(GridPanel1, 1);
  auto* grid = new QGridLayout(GridPanel1);
  grid->setContentsMargins(12, 10, 12, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(0);
  QWidget* p = GridPanel1;

  Label5 = FieldLabel(QStringLiteral("Label5"), QStringLiteral("发票金额："), p);
  QFont boldLabel = Label5->font();
  boldLabel.setBold(true);
  Label5->setFont(boldLabel);
  Edit4 = Named(new QLineEdit(p), QStringLiteral("Edit4"));
  // An amount box takes an amount only: a typed letter or a second decimal
  // point must never be read as 0 and saved.
  Edit4->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("-?[0-9,]{0,18}(\\.[0-9]{0,8})?")), Edit4));
  QFont amountFont = Edit4->font();
  amountFont.setBold(true);
  amountFont.setPixelSize(15);
  Edit4->setFont(amountFont);
  LB_BillTitle = Named(new QLabel(QStringLiteral("开票单"), p), QStringLiteral("LB_BillTitle"));
  LB_BillTitle->setAlignment(Qt::AlignCenter);
  QFont title(QStringLiteral("KaiTi"));
  title.setPixelSize(35);
  title.setBold(true);
  title.setUnderline(true);
  LB_BillTitle->setFont(title);
  grid->addWidget(Label5, 1, 0);
  grid->addWidget(Edit4, 1, 1);
  grid->addWidget(LB_BillTitle, 1, 2, 1, 3);

  Label23 = FieldLabel(QStringLiteral("Label23"), QStringLiteral("开单日期："), p);
  DateTimePicker1 = DatePicker(QStringLiteral("DateTimePicker1"), p);
  Label30 = FieldLabel(QStringLiteral("Label30"), QStringLiteral("单据编号："), p);
  Edit1 = Named(new QLineEdit(p), QStringLiteral("Edit1"));
  Edit1->setMaxLength(50);
  Label4 = FieldLabel(QStringLiteral("Label4"), QStringLiteral("开单人："), p);
  Label4->setStyleSheet(kGrey);
  EditOP = Named(new QLineEdit(p), QStringLiteral("EditOP"));
  EditOP->setReadOnly(true);
  EditOP->setStyleSheet(kGrey);
  grid->addWidget(Label23, 3, 0);
  grid->addWidget(DateTimePicker1, 3, 1);
  grid->addWidget(Label30, 3, 2);
  grid->addWidget(Edit1, 3, 3);
  grid->addWidget(Label4, 3, 4);
  grid->addWidget(EditOP, 3, 5);

  Label7 = FieldLabel(QStringLiteral("Label7"), QStringLiteral("往来单位："), p);
  Label7->setStyleSheet(QStringLiteral("color:#ff0000;"));
  Box_Company = Named(new plat::ui::PopupEdit(p), QStringLiteral("Box_Company"));
  Box_Company->Edit()->setStyleSheet(QStringLiteral("color:#ff0000;"));
  Label12 = FieldLabel(QStringLiteral("Label12"), QStringLiteral("发票日期："), p);
  DateTimePicker2 = DatePicker(QStringLiteral("DateTimePicker2"), p);
  Label14 = FieldLabel(QStringLiteral("Label14"), QStringLiteral("经办人："), p);
  Box_JBR = Named(new plat::ui::PopupEdit(p), QStringLiteral("Box_JBR"));
  grid->addWidget(Label7, 5, 0);
  grid->addWidget(Box_Company, 5, 1);
  grid->addWidget(Label12, 5, 2);
  grid->addWidget(DateTimePicker2, 5, 3);
  grid->addWidget(Label14, 5, 4);
  grid->addWidget(Box_JBR, 5, 5);

  Label31 = FieldLabel(QStringLiteral("Label31"), QStringLiteral("发票类别："), p);
  Box_Invoice = Named(new plat::ui::PopupEdit(p), QStringLiteral("Box_Invoice"));
  Label32 = FieldLabel(QStringLiteral("Label32"), QStringLiteral("发票号码："), p);
  Edit14 = Named(new QLineEdit(p), QStringLiteral("Edit14"));
  Edit14->setMaxLength(255);
  grid->addWidget(Label31, 7, 0);
  grid->addWidget(Box_Invoice, 7, 1);
  grid->addWidget(Label32, 7, 2);
  grid->addWidget(Edit14, 7, 3, 1, 3);

  Label18 = FieldLabel(QStringLiteral("Label18"), QStringLiteral("业务部门："), p);
  Box_Department = Named(new plat::ui::PopupEdit(p), QStringLiteral("Box_Department"));
  Label34 = FieldLabel(QStringLiteral("Label34"), QStringLiteral("备注："), p);
  Edit2 = Named(new QLineEdit(p), QStringLiteral("Edit2"));
  Edit2->setMaxLength(255);
  grid->addWidget(Label18, 9, 0);
  grid->addWidget(Box_Department, 9, 1);
  grid->addWidget(Label34, 9, 2);
  grid->addWidget(Edit2, 9, 3, 1, 3);

  SpdBillCnt = Named(new QPushButton(QStringLiteral("图文管理"), p), QStringLiteral("SpdBillCnt"));
  SetUpAttachmentButton(SpdBillCnt, records::kReferInvoice, [this] { return EditMode != 0 ? InvoiceBillId : 0; },
                        &FDM_File);
  grid->addWidget(SpdBillCnt, 11, 5);
  AID_Cmmon = Named(new plat::ui::ActivityIndicator(p), QStringLiteral("AID_Cmmon"));
  AID_Cmmon->SetColor(QColor(0x40, 0x80, 0xc0));
  AID_Cmmon->hide();
  grid->addWidget(AID_Cmmon, 15, 0);
  grid->addWidget(new QLabel(p), 0, 6, 16, 1);  // right margin
  for (int row : {0, 2, 4, 6, 8, 10, 12}) grid->setRowMinimumHeight(row, 12);
  for (int row : {1, 3, 5, 7, 9, 11}) grid->setRowMinimumHeight(row, 30);
  grid->setRowStretch(16, 1);
  for (int column : {0, 2, 4}) grid->setColumnMinimumWidth(column, 80);
  for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
  grid->setColumnMinimumWidth(6, 8);

  auto* panel1 = Named(new QWidget(this), QStringLiteral("Panel1"));
  panel1->setFixedHeight(60);
  outer->addWidget(panel1);
  auto* bar = new QHBoxLayout(panel1);
  bar->setContentsMargins(8, 0, 12, 0);
  bar->addStretch(1);
  auto* panel2 = Named(new QWidget(panel1), QStringLiteral("Panel2"));
  auto* buttons = new QHBoxLayout(panel2);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(10);
  BitBtn1 = Named(new QPushButton(QStringLiteral("保存(&S)"), panel2), QStringLiteral("BitBtn1"));
  BitBtn3 = Named(new QPushButton(QStringLiteral("退出(&C)"), panel2), QStringLiteral("BitBtn3"));
  for (QPushButton* button : {BitBtn1, BitBtn3}) {
    button->setFixedSize(90, 36);
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  bar->addWidget(panel2);

  PL_OneQuery = Named(new QWidget(this), QStringLiteral("PL_OneQuery"));
  PL_TwoQuery = Named(new QWidget(this), QStringLiteral("PL_TwoQuery"));
  for (QWidget* panel : {PL_OneQuery, PL_TwoQuery}) {
    panel->resize(300, 260);
    panel->hide();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  Frm_AA_OneQuery1 = new ui::TFrm_AA_OneQuery(PL_OneQuery);
  Frm_AA_TwoQuery1 = new ui::TFrm_AA_TwoQuery(PL_TwoQuery);
  PL_OneQuery->layout()->addWidget(Frm_AA_OneQuery1);
  PL_TwoQuery->layout()->addWidget(Frm_AA_TwoQuery1);
  for (plat::ui::PopupEdit* box : {Box_Company, Box_JBR, Box_Invoice, Box_Department}) {
    box->SetPopupControl(box == Box_JBR || box == Box_Company ? PL_TwoQuery : PL_OneQuery);
    connect(box, &plat::ui::PopupEdit::InitPopup, this, [this, box] { OpenLookup(box); });
    box->Edit()->installEventFilter(this);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{Edit4, DateTimePicker1, Edit1, EditOP, DateTimePicker2, Edit14,
                                                    Edit2}) {
    w->installEventFilter(this);
  }
  // Out of typing, the amount shows in the display format.
  connect(Edit4, &QLineEdit::editingFinished, this,
          [this] { Edit4->setText(FormatAmount(AmountFromText(Edit4->text()), AmountFormat)); });
  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_SS_InvoiceInfo1::BitBtn1Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFrm_SS_InvoiceInfo1::BitBtn3Click);
}

void TFrm_SS_InvoiceInfo1::OpenLookup(plat::ui::PopupEdit* box) {
  if (box == Box_Company) {
    Frm_AA_TwoQuery1->OpenTwoQuery(PL_TwoQuery, box, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                                   QStringLiteral("*"), QString());
  } else if (box == Box_JBR) {
    Frm_AA_TwoQuery1->OpenTwoQuery(PL_TwoQuery, box, QStringLiteral("aa_staff"), QStringLiteral("staffid"),
                                   QStringLiteral("staffid,tablecode,name,namecode,department_name"),
                                   QStringLiteral("jbr_flag=1"));
  } else if (box == Box_Invoice) {
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, box, QStringLiteral("aa_invoicetype"),
                                   QStringLiteral("invoicetypeid"), QStringLiteral("*"), QString());
  } else if (box == Box_Department) {
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, box, QStringLiteral("aa_department"),
                                   QStringLiteral("departmentid"), QStringLiteral("*"), QString());
  }
}

QWidget* TFrm_SS_InvoiceInfo1::NextInChain(QWidget* from) const {
  auto is = [from](QWidget* w) { return w == from || w->isAncestorOf(from); };
  if (is(Edit4)) return DateTimePicker1->isEnabled() ? static_cast<QWidget*>(DateTimePicker1) : Edit1;
  if (is(DateTimePicker1)) return Edit1;
  if (is(Edit1)) return EditOP;
  if (is(EditOP)) return Box_Company->isEnabled() ? static_cast<QWidget*>(Box_Company) : DateTimePicker2;
  if (is(Box_Company)) return DateTimePicker2;
  if (is(DateTimePicker2)) return Box_JBR;
  if (is(Box_JBR)) return Box_Invoice;
  if (is(Box_Invoice)) return Edit14;
  if (is(Edit14)) return Box_Department;
  if (is(Box_Department)) return Edit2;
  if (is(Edit2)) return BitBtn1->isEnabled() ? BitBtn1 : BitBtn3;
  return nullptr;
}

bool TFrm_SS_InvoiceInfo1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (QWidget* next = NextInChain(qobject_cast<QWidget*>(watched))) {
        auto* box = qobject_cast<plat::ui::PopupEdit*>(next);
        (box != nullptr ? static_cast<QWidget*>(box->Edit()) : next)->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- workers ---------------------------------------------------------------------------------

void TFrm_SS_InvoiceInfo1::StartWorker(const std::function<void()>& body) {
  plat::ui::TMyAnonymousProcedure(this, body).Start();
}

void TFrm_SS_InvoiceInfo1::RunStep(const std::function<void()>& step) {
  plat::ui::WindowGuard guard(this);
  plat::ui::SynchronizeCall([&] {
    if (guard.Alive()) step();
  });
}

void TFrm_SS_InvoiceInfo1::SetLoadBusy(bool on) {
  AID_Cmmon->setVisible(on);
  AID_Cmmon->SetAnimate(on);
}

void TFrm_SS_InvoiceInfo1::FocusAmountEdit(int mode) {
  if (mode != 2) return;
  Edit4->setFocus();
  Edit4->setCursorPosition(Edit4->text().size());
}

void TFrm_SS_InvoiceInfo1::ShowDialogWaitOverlay(bool show, const QString& text) {
  plat::ui::ShowWaitOverlay(this, show, text);
}

// ---- showing and loading ---------------------------------------------------------------------

void TFrm_SS_InvoiceInfo1::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFrm_SS_InvoiceInfo1::FormShow() {
  if (m_shown) return;
  m_shown = true;
  const bool issued = InvoiceKind == 0;
  setWindowTitle(issued ? QStringLiteral("开票登记") : QStringLiteral("收票登记"));
  LB_BillTitle->setText(issued ? QStringLiteral("开票单") : QStringLiteral("收票单"));
  PrepareInvoiceDialog();
}

void TFrm_SS_InvoiceInfo1::PrepareInvoiceDialog() {
  DateTimePicker1->setEnabled(settings::AllowEditBillDate);
  Label23->setStyleSheet(settings::AllowEditBillDate ? QString() : kGrey);
  Edit1->setReadOnly(!settings::AllowEditBillCode);
  Edit1->setStyleSheet(settings::AllowEditBillCode ? QString() : kGrey);
  Label30->setStyleSheet(settings::AllowEditBillCode ? QString() : kGrey);
  if (EditMode != 0) {
    SpdBillCnt->hide();
    const int id = InvoiceBillId;
    StartWorker([this, id] {
      RunStep([this] { SetLoadBusy(true); });
      plat::db::MemTable row;
      const core::QueryCounts counts = core::OpenQueryToMemTable(
          &row, core::InvoiceListFrom, core::InvoiceListFields, QStringLiteral("invoicebillid asc"),
          QStringLiteral("invoicebillid"), QStringLiteral("a.invoicebillid=") + QString::number(id));
      RunStep([this, &row, &counts] {
        SetLoadBusy(false);
        ShowInvoiceBill(row, counts.loaded && counts.rowCount > 0);
        FocusAmountEdit(2);
      });
    });
  } else {
    InvoiceBillId = 0;
    const int rule = InvoiceKind + 6;
    StartWorker([this, rule] {
      RunStep([this] { SetLoadBusy(true); });
      const QString code = records::FetchNextBillCode(rule);
      RunStep([this, &code] {
        ShowNewInvoice(code);
        SetLoadBusy(false);
        FocusAmountEdit(2);
        emit InvoiceShown();
      });
    });
  }
  // The attachments staged for the previous invoice are dropped.
  FDM_File.clear();
}

void TFrm_SS_InvoiceInfo1::FillControls(const InvoiceInput& invoice) {
  Edit4->setText(FormatAmount(invoice.amount, AmountFormat));
  DateTimePicker1->setDate(invoice.billDate);
  Edit1->setText(invoice.billCode);
  EditOP->setText(invoice.operatorName);
  Box_Company->SetTag(invoice.companyId);
  Box_Company->SetText(invoice.companyName);
  DateTimePicker2->setDate(invoice.actDate);
  Box_JBR->SetText(invoice.handlerName);
  Box_Invoice->SetText(invoice.categoryName);
  Edit14->setText(invoice.number);
  Box_Department->SetText(invoice.departmentName);
  Edit2->setText(invoice.remark);
}

void TFrm_SS_InvoiceInfo1::ShowNewInvoice(const QString& code) {
  InvoiceInput invoice;
  const QDate today = plat::Clock::Now().date();
  invoice.billDate = today;
  invoice.actDate = today;
  invoice.billCode = code;
  invoice.operatorName = core::CurrentStaffName;
  invoice.handlerName = settings::DefaultHandlerName.Get();
  invoice.categoryName = settings::DefaultInvoiceTypeName.Get();
  invoice.departmentName = core::CurrentDepartmentName.Get();
  FillControls(invoice);
  Box_Company->setEnabled(true);
}

void TFrm_SS_InvoiceInfo1::ShowInvoiceBill(plat::db::MemTable& row, bool found) {
  if (EditMode == 0) return;
  if (!found) {
    // Deleted since the list showed it, or not readable: nothing may be saved.
    FDM_Master1.Close();
    BitBtn1->setEnabled(false);
    emit InvoiceShown();
    plat::ui::Prompt::Info(kBillStateChangedText);
    return;
  }
  FDM_Master1.TakeData(std::move(row));
  FDM_Master1.First();
  const InvoiceInput invoice = InvoiceInputFromRow(FDM_Master1);
  FillControls(invoice);
  // Only a normal invoice that no bill has settled any of may change.
  BitBtn1->setEnabled(ViewOnly == 0 && invoice.billState == 0 && invoice.settled == 0);
  emit InvoiceShown();
}

InvoiceInput TFrm_SS_InvoiceInfo1::ReadInput() const {
  InvoiceInput invoice;
  invoice.billDate = DateTimePicker1->date();
  invoice.billCode = Edit1->text();
  invoice.companyName = Box_Company->Text();
  invoice.companyId = Box_Company->Tag();
  invoice.actDate = DateTimePicker2->date();
  invoice.categoryName = Box_Invoice->Text();
  invoice.number = Edit14->text();
  invoice.handlerName = Box_JBR->Text();
  invoice.remark = Edit2->text();
  invoice.departmentName = Box_Department->Text();
  invoice.amount = AmountFromText(Edit4->text());
  return invoice;
}

void TFrm_SS_InvoiceInfo1::done(int result) {
  if (!CloseAllowed()) {
    // A save still running is never cut off: the dialog closes when it has ended.
    QTimer::singleShot(50, this, [this, result] { done(result); });
    return;
  }
  QDialog::done(result);
}

int TFrm_SS_InvoiceInfo1::OpenInvoice(QWidget* owner, int invoiceId, int editMode, int viewOnly, int kind) {
  auto* dialog = new TFrm_SS_InvoiceInfo1(owner);
  dialog->InvoiceBillId = invoiceId;
  dialog->EditMode = editMode;
  dialog->ViewOnly = viewOnly;
  dialog->InvoiceKind = kind;
  dialog->exec();
  const int saved = dialog->BillSaved;
  plat::ui::ReleaseWindow(dialog);
  return saved;
}

}  // namespace bills
