/*
 * Edits one invoice in a fixed-size modal dialog, either a new one or one loaded by its id.
 * OpenInvoice sets the id and flags and runs the dialog; the first show sets the captions and
 * starts a worker, which fetches the next bill code or the invoice's row and hands it back to fill
 * the controls. FillControls and ReadInput carry an InvoiceInput to and from the controls. The
 * amount passes through m_shownAmount in both directions, because the text on screen may be
 * rounded.
 */
#include "bills/TFrm_SS_InvoiceInfo1.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "bills/AttachmentButton.h"
#include "bills/BillSaveRequest.h"
#include "bills/BillValidation.h"
#include "bills/DocumentFrame.h"
#include "bills/InvoiceSaveRequest.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/base/Clock.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TypeAheadKeys.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "records/BillCode.h"
#include "settings/DefaultBillValues.h"
#include "settings/SettingsValues.h"
#include "ui/common/TFrm_AA_OneQuery.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace bills {
namespace {

const QString kGrey = QStringLiteral("color:#808080;");

}  // namespace

TFrm_SS_InvoiceInfo1::TFrm_SS_InvoiceInfo1(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_SS_InvoiceInfo1"));
  setWindowTitle(QStringLiteral("开票登记"));
  // The flags are given in full, so the title bar gets a close button but none for minimizing or
  // maximizing.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(12);
  setFont(font);
  RefuseCloseWhileBusy = true;
  BuildControls();
  setFixedSize(784, 421);
  BillSaved = 0;
  // Only a first value: CurrentAmountFormat works the format out again at each use.
  AmountFormat = AmountDisplayFormat(settings::AmountDecimals, settings::AmountThousandsSep);
}

TFrm_SS_InvoiceInfo1::~TFrm_SS_InvoiceInfo1() {
  // The base's destructor takes the focus from the amount box: its
  // reformatting must not run on the members already gone.
  QObject::disconnect(Edit4, nullptr, this, nullptr);
}

// Lays out the field grid above the button bar, then wires the lookups, the Enter chain, the
// amount box and the two buttons. In the grid the odd rows 1 to 11 carry the fields and the even
// rows between them are gaps of 12 pixels, which is why the vertical spacing is 0. A new field
// needs an odd row and a place in NextInChain.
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
  Edit4 = AmountBox(QStringLiteral("Edit4"), p);
  QFont amountFont = Edit4->font();
  amountFont.setPixelSize(15);
  Edit4->setFont(amountFont);
  LB_BillTitle = DocumentTitle(QStringLiteral("开票单"), p);
  grid->addWidget(Label5, 1, 0);
  grid->addWidget(Edit4, 1, 1);
  grid->addWidget(LB_BillTitle, 1, 2, 1, 3);

  const HeaderRow header = BuildHeaderRow(p, grid, 3, QStringLiteral("Label4"));
  Label23 = header.dateLabel;
  DateTimePicker1 = header.datePicker;
  Label30 = header.codeLabel;
  Edit1 = header.codeEdit;
  Label4 = header.operatorLabel;
  EditOP = header.operatorEdit;
  Label4->setStyleSheet(kGrey);
  EditOP->setStyleSheet(kGrey);

  Label7 = FieldLabel(QStringLiteral("Label7"), QStringLiteral("往来单位："), p);
  Label7->setStyleSheet(QStringLiteral("color:#ff0000;"));
  Box_Company = LookupBox(QStringLiteral("Box_Company"), p);
  Box_Company->Edit()->setStyleSheet(QStringLiteral("color:#ff0000;"));
  Label12 = FieldLabel(QStringLiteral("Label12"), QStringLiteral("发票日期："), p);
  DateTimePicker2 = DatePicker(QStringLiteral("DateTimePicker2"), p);
  Label14 = FieldLabel(QStringLiteral("Label14"), QStringLiteral("经办人："), p);
  Box_JBR = LookupBox(QStringLiteral("Box_JBR"), p);
  grid->addWidget(Label7, 5, 0);
  grid->addWidget(Box_Company, 5, 1);
  grid->addWidget(Label12, 5, 2);
  grid->addWidget(DateTimePicker2, 5, 3);
  grid->addWidget(Label14, 5, 4);
  grid->addWidget(Box_JBR, 5, 5);

  Label31 = FieldLabel(QStringLiteral("Label31"), QStringLiteral("发票类别："), p);
  Box_Invoice = LookupBox(QStringLiteral("Box_Invoice"), p);
  Label32 = FieldLabel(QStringLiteral("Label32"), QStringLiteral("发票号码："), p);
  Edit14 = Named(new QLineEdit(p), QStringLiteral("Edit14"));
  Edit14->setMaxLength(255);
  grid->addWidget(Label31, 7, 0);
  grid->addWidget(Box_Invoice, 7, 1);
  grid->addWidget(Label32, 7, 2);
  grid->addWidget(Edit14, 7, 3, 1, 3);

  Label18 = FieldLabel(QStringLiteral("Label18"), QStringLiteral("业务部门："), p);
  Box_Department = LookupBox(QStringLiteral("Box_Department"), p);
  Label34 = FieldLabel(QStringLiteral("Label34"), QStringLiteral("备注："), p);
  Edit2 = Named(new QLineEdit(p), QStringLiteral("Edit2"));
  Edit2->setMaxLength(255);
  grid->addWidget(Label18, 9, 0);
  grid->addWidget(Box_Department, 9, 1);
  grid->addWidget(Label34, 9, 2);
  grid->addWidget(Edit2, 9, 3, 1, 3);

  SpdBillCnt = Named(new QPushButton(QStringLiteral("图文管理"), p), QStringLiteral("SpdBillCnt"));
  // The id is asked for through a lambda because OpenInvoice sets EditMode and InvoiceBillId only
  // after the constructor has built this button. A new invoice answers 0 whatever InvoiceBillId
  // holds.
  SetUpAttachmentButton(
      SpdBillCnt, records::kReferInvoice, [this] { return EditMode != 0 ? InvoiceBillId : 0; }, &FDM_File);
  grid->addWidget(SpdBillCnt, 11, 5);
  AID_Cmmon = Named(new plat::ui::ActivityIndicator(p), QStringLiteral("AID_Cmmon"));
  AID_Cmmon->SetColor(QColor(0x40, 0x80, 0xc0));
  AID_Cmmon->hide();
  grid->addWidget(AID_Cmmon, 15, 0);
  grid->addWidget(new QLabel(p), 0, 6, 16, 1);  // right margin
  for (int row : {0, 2, 4, 6, 8, 10, 12}) grid->setRowMinimumHeight(row, 12);
  for (int row : {1, 3, 5, 7, 9, 11}) grid->setRowMinimumHeight(row, 30);
  // Row 16 is empty and takes the spare height, so the field rows stay close together at the top.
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
    // An auto-default button of a QDialog would be pressed by Enter in a field, but here Enter
    // moves on to the next field.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  bar->addWidget(panel2);

  const LookupPanels panels = BuildLookupPanels(this);
  PL_OneQuery = panels.onePanel;
  PL_TwoQuery = panels.twoPanel;
  Frm_AA_OneQuery1 = panels.one;
  Frm_AA_TwoQuery1 = panels.two;
  for (plat::ui::PopupEdit* box : {Box_Company, Box_JBR, Box_Invoice, Box_Department}) {
    // The panel wired to a box must be the one its lookup opens in: OpenLookup shows Box_Invoice,
    // for example, in PL_OneQuery.
    WireLookupBox(box, box == Box_JBR || box == Box_Company ? PL_TwoQuery : PL_OneQuery, this,
                  [this, box] { OpenLookup(box); });
  }
  for (QWidget* w : std::initializer_list<QWidget*>{Edit4, DateTimePicker1, Edit1, EditOP, DateTimePicker2,
                                                    Edit14, Edit2}) {
    // The filter sends these fields' events through eventFilter, where Enter moves the focus. The
    // four lookup boxes stand in the same chain but are not filtered here.
    w->installEventFilter(this);
  }
  // Out of typing, the amount shows in the display format; the amount typed
  // stays behind the text unrounded. A text that is no amount stays as typed
  // for the save to refuse.
  connect(Edit4, &QLineEdit::editingFinished, this, [this] {
    // Show() is given the value together with its display text, so that a later Read() of that
    // text can return the full value instead of the rounded one.
    const core::AmountReading amount = m_shownAmount.Read(Edit4->text());
    if (amount.Ok())
      Edit4->setText(m_shownAmount.Show(amount.value, AmountBoxText(amount.value, CurrentAmountFormat())));
  });
  // What is typed from the press of 保存 on waits for the next document.
  m_typeAhead = new plat::ui::TypeAheadKeys(this);
  // m_saving is asked through a lambda, so the helper sees its value at the time of the key and
  // not the one at construction.
  m_typeAhead->FollowSaveButton(
      BitBtn1, [this] { BitBtn1Click(); }, [this] { return m_saving; });
  connect(BitBtn3, &QPushButton::clicked, this, &TFrm_SS_InvoiceInfo1::BitBtn3Click);
}

// Picks the lookup by comparing the pointer of the box; a box that is not listed opens nothing.
// The invoice category is queried here directly, the other three through helper functions that
// choose from the panels passed in.
void TFrm_SS_InvoiceInfo1::OpenLookup(plat::ui::PopupEdit* box) {
  const LookupPanels panels{PL_OneQuery, PL_TwoQuery, Frm_AA_OneQuery1, Frm_AA_TwoQuery1};
  if (box == Box_Company) {
    OpenCompanyLookup(panels, box);
  } else if (box == Box_JBR) {
    OpenHandlerLookup(panels, box);
  } else if (box == Box_Invoice) {
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, box, QStringLiteral("aa_invoicetype"),
                                   QStringLiteral("invoicetypeid"), QStringLiteral("*"), QString());
  } else if (box == Box_Department) {
    OpenDepartmentLookup(panels, box);
  }
}

// The list runs in screen order, row by row, and ends at 保存 and 退出. It has to be kept in step with
// the grid in BuildControls.
QWidget* TFrm_SS_InvoiceInfo1::NextInChain(QWidget* from) const {
  // The bill date and the counterparty are passed over while disabled.
  return bills::NextInChain({Edit4, DateTimePicker1, Edit1, EditOP, Box_Company, DateTimePicker2, Box_JBR,
                             Box_Invoice, Edit14, Box_Department, Edit2},
                            from, BitBtn1, BitBtn3, true);
}

bool TFrm_SS_InvoiceInfo1::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the key, so the dialog does not handle the same Enter again.
  if (FocusNextOnEnter(event, [&] { return NextInChain(qobject_cast<QWidget*>(watched)); })) return true;
  return QDialog::eventFilter(watched, event);
}

// ---- workers ---------------------------------------------------------------------------------

void TFrm_SS_InvoiceInfo1::StartWorker(plat::ui::WorkerBody body) {
  // The loading bodies touch the controls only inside back.Post or back.Deliver, and the numbers
  // they need from the dialog are copied into their captures beforehand. A new body should keep to
  // both rules, since widgets may be used only on the GUI thread.
  plat::ui::TMyAnonymousProcedure(this, std::move(body)).Start();
}

void TFrm_SS_InvoiceInfo1::SetLoadBusy(bool on) { ShowLoadBusy(AID_Cmmon, on); }

void TFrm_SS_InvoiceInfo1::FocusAmountEdit(int mode) {
  // Only mode 2 moves the focus; with another value the call does nothing.
  if (mode == 2) FocusAtEnd(Edit4);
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
  // Loading again on a later show would overwrite what has been typed since.
  if (m_shown) return;
  m_shown = true;
  // Kind 0 is the issued invoice; any other value is shown as a received one.
  const bool issued = InvoiceKind == 0;
  setWindowTitle(issued ? QStringLiteral("开票登记") : QStringLiteral("收票登记"));
  LB_BillTitle->setText(issued ? QStringLiteral("开票单") : QStringLiteral("收票单"));
  PrepareInvoiceDialog();
}

// Starts the loading, and the fields are filled only when the worker hands its result back. With
// EditMode 0 just the next bill code is fetched, otherwise the row of InvoiceBillId.
void TFrm_SS_InvoiceInfo1::PrepareInvoiceDialog() {
  ApplyBillEditSettings(Label23, DateTimePicker1, Label30, Edit1);
  if (EditMode != 0) {
    SpdBillCnt->hide();
    // Copied here so that the worker does not read the member from its own thread.
    const int id = InvoiceBillId;
    StartWorker([this, id](plat::ui::HandBack& back) {
      back.Post([this] { SetLoadBusy(true); });
      plat::db::MemTable row;
      const core::QueryCounts counts = core::OpenQueryToMemTable(
          &row, core::InvoiceListFrom, core::InvoiceListFields, QStringLiteral("invoicebillid asc"),
          QStringLiteral("invoicebillid"), QStringLiteral("a.invoicebillid=") + QString::number(id));
      // A failed query and an invoice that is gone both arrive as found = false. The flag is taken
      // from the counts and not from the table, because the table is moved away in this same call.
      back.Deliver(std::move(row),
                   [this, found = counts.loaded && counts.rowCount > 0](plat::db::MemTable loaded) {
                     SetLoadBusy(false);
                     ShowInvoiceBill(loaded, found);
                     FocusAmountEdit(2);
                   });
    });
  } else {
    // A new invoice has no id yet, so an id passed by the opener is dropped.
    InvoiceBillId = 0;
    // 保存 waits for the new invoice to be on screen.
    BitBtn1->setEnabled(false);
    // The code rule follows from the kind: 0 gives rule 6 and 1 gives rule 7.
    const int rule = InvoiceKind + 6;
    StartWorker([this, rule](plat::ui::HandBack& back) {
      back.Post([this] { SetLoadBusy(true); });
      const QString code = records::FetchNextBillCode(rule);
      // The order matters: the fields are filled before 保存 is enabled, and the kept keys are
      // replayed last, when the amount box has the focus. Replayed any earlier, their text could
      // be overwritten by FillControls.
      back.Post([this, code] {
        ShowNewInvoice(code);
        SetLoadBusy(false);
        BitBtn1->setEnabled(true);
        FocusAmountEdit(2);
        emit InvoiceShown();
        m_typeAhead->Replay();
      });
    });
  }
  // The attachments staged for the previous invoice are dropped.
  FDM_File.clear();
}

void TFrm_SS_InvoiceInfo1::FillControls(const InvoiceInput& invoice) {
  Edit4->setText(m_shownAmount.Show(invoice.amount, AmountBoxText(invoice.amount, CurrentAmountFormat())));
  DateTimePicker1->setDate(invoice.billDate);
  Edit1->setText(invoice.billCode);
  EditOP->setText(invoice.operatorName);
  // The tag carries the company's id behind the visible name, and ReadInput takes both back.
  // Setting the name alone would leave the id of the company shown before.
  Box_Company->SetTag(invoice.companyId);
  Box_Company->SetText(invoice.companyName);
  DateTimePicker2->setDate(invoice.actDate);
  Box_JBR->SetText(invoice.handlerName);
  Box_Invoice->SetText(invoice.categoryName);
  Edit14->setText(invoice.number);
  Box_Department->SetText(invoice.departmentName);
  Edit2->setText(invoice.remark);
}

// Works the format out from the settings on every call, so a change of the decimals or the
// separator takes effect at the next formatting. The reference returned is to the member, which
// the next call overwrites.
const QString& TFrm_SS_InvoiceInfo1::CurrentAmountFormat() {
  AmountFormat = AmountDisplayFormat(settings::AmountDecimals, settings::AmountThousandsSep);
  return AmountFormat;
}

void TFrm_SS_InvoiceInfo1::ShowNewInvoice(const QString& code) {
  InvoiceInput invoice;
  // The clock is read once, so the bill date, the invoice date and m_preparedDay agree even around
  // midnight. Fields not set below keep the defaults of InvoiceInput, so FillControls also
  // replaces what an earlier invoice left in the controls.
  const QDate today = plat::Clock::Now().date();
  invoice.billDate = today;
  invoice.actDate = today;
  invoice.billCode = code;
  // Kept apart from Edit1, whose text can change after it is filled.
  m_proposedCode = code;
  m_preparedDay = today;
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
    // Sent on this path too, and ahead of the message, so that a listener waiting for the end of
    // the loading hears of it even when there is no invoice to show.
    emit InvoiceShown();
    plat::ui::Prompt::Info(kBillStateChangedText);
    return;
  }
  // Takes over the data of the table handed in, so the caller must not count on its contents
  // afterwards. First() then puts the cursor on the row that InvoiceInputFromRow reads.
  FDM_Master1.TakeData(std::move(row));
  FDM_Master1.First();
  const InvoiceInput invoice = InvoiceInputFromRow(FDM_Master1);
  FillControls(invoice);
  // Only a normal invoice that no bill has settled any of may change.
  BitBtn1->setEnabled(ViewOnly == 0 && invoice.billState == 0 && invoice.settled == 0);
  emit InvoiceShown();
}

// Collects the input as it stands, without checking it. The operator's name is shown by
// FillControls but not read back here.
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
  // The value alone does not tell whether the text was an amount; that needs Ok() on the reading,
  // as in the editingFinished handler.
  invoice.amount = m_shownAmount.Read(Edit4->text()).value;
  return invoice;
}

void TFrm_SS_InvoiceInfo1::done(int result) {
  // Each retry comes back through done() with the same result until closing is allowed. With the
  // dialog as the timer's context, a pending retry is dropped if the dialog is destroyed first.
  if (!CloseAllowed()) {
    // A save still running is never cut off: the dialog closes when it has ended.
    QTimer::singleShot(50, this, [this, result] { done(result); });
    return;
  }
  QDialog::done(result);
}

// The members have to be set between the constructor and RunModal, because FormShow reads them at
// the first show and does not run again. BillSaved is copied out before the release, after which
// the pointer must not be used.
int TFrm_SS_InvoiceInfo1::OpenInvoice(QWidget* owner, int invoiceId, int editMode, int viewOnly, int kind) {
  auto* dialog = new TFrm_SS_InvoiceInfo1(owner);
  dialog->InvoiceBillId = invoiceId;
  dialog->EditMode = editMode;
  dialog->ViewOnly = viewOnly;
  dialog->InvoiceKind = kind;
  plat::ui::RunModal(dialog);
  const int saved = dialog->BillSaved;
  plat::ui::ReleaseWindow(dialog);
  return saved;
}

}  // namespace bills

#include "moc_TFrm_SS_InvoiceInfo1.cpp"
