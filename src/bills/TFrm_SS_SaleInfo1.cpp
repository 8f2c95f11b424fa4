/*
 * Runs the income and expense bill form: it builds the controls, fills them with a new, copied or
 * saved bill and gathers them again as a BillInput. PrepareBillFrame is the entry. It reads
 * SaleType, EditMode and SaleId, so these must be set before it, and then starts workers whose
 * results come back as steps on the window thread. Every bill reaches the controls through
 * FillBillControls, while FieldsReady holds back the handlers that react to the user.
 * m_shownAmount keeps the exact amount behind Edit4's text, and m_newBillSteps tells when a new
 * bill is complete.
 */
#include "bills/TFrm_SS_SaleInfo1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "bills/AttachmentButton.h"
#include "bills/BillPrintReads.h"
#include "bills/BillValidation.h"
#include "bills/CompanyNameHints.h"
#include "bills/DocumentFrame.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/LabelCaptions.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TypeAheadKeys.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerTask.h"
#include "records/BillCode.h"
#include "records/BillReferences.h"
#include "records/CapitalAmount.h"
#include "settings/DefaultBillValues.h"
#include "settings/SettingsValues.h"
#include "shell/BillPrintService.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/TFrm_AA_OneQuery.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace bills {
namespace {

const QString kBillById = QStringLiteral("saleid=");

}  // namespace

// Only builds the controls and sets the starting values. Nothing is loaded before
// PrepareBillFrame, which leaves the opener room to set the type, the mode and the bill id.
TFrm_SS_SaleInfo1::TFrm_SS_SaleInfo1(plat::ui::WorkerHost* host, QWidget* owner)
    : QWidget(owner), m_host(host) {
  setObjectName(QStringLiteral("Frm_SS_SaleInfo1"));
  BuildControls();
  LabelGridName.clear();
  BillSaved = 0;
  AmountFormat = AmountDisplayFormat(settings::AmountDecimals, settings::AmountThousandsSep);
}

TFrm_SS_SaleInfo1::~TFrm_SS_SaleInfo1() {
  // The base's destructor takes the focus from the amount box: its
  // reformatting must not run on the members already gone.
  QObject::disconnect(Edit4, nullptr, this, nullptr);
}

bool TFrm_SS_SaleInfo1::HasBillPrinter() { return static_cast<bool>(shell::GetBillPrintService().PrintBill); }
void TFrm_SS_SaleInfo1::PrintSavedBill(int saleId, int printStyleId) {
  // The function is copied out before the test and the call, so both use the same one; without a
  // registered printer nothing happens.
  if (const auto print = shell::GetBillPrintService().PrintBill) print(nullptr, saleId, printStyleId);
}

// Runs once, from the constructor. The captions set here are those of an income bill;
// SetCaptionsByType puts the right ones in place for the type in force.
void TFrm_SS_SaleInfo1::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = Named(new QScrollArea(this), QStringLiteral("ScrollBox1"));
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The fields take the width and height there are, up to their full size, and scroll only
  // below the least they need; the command bar stays in view under them on any screen.
  ScrollBox1->setWidgetResizable(true);
  outer->addWidget(ScrollBox1, 1);
  // Made without a parent: the scroll area takes ownership in setWidget below.
  Panel1 = Named(new QWidget, QStringLiteral("Panel1"));
  Panel1->setMaximumSize(kFieldsFullSize);
  Panel1->setAutoFillBackground(true);
  Panel1->setStyleSheet(QStringLiteral("#Panel1{background:white;border:1px solid #c8c8c8;}"));
  ScrollBox1->setWidget(Panel1);
  auto* panelLayout = new QVBoxLayout(Panel1);
  GridPanel1 = Named(new QWidget(Panel1), QStringLiteral("GridPanel1"));
  panelLayout->addWidget(GridPanel1, 1);
  // Fields stand on the odd rows 1 to 11, with labels in columns 0, 2 and 4 and their controls in
  // 1, 3 and 5. The even rows 2 to 10 are only gaps, given their height further down, so a new
  // field row should keep to this pattern.
  auto* grid = new QGridLayout(GridPanel1);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  QWidget* p = GridPanel1;

  LB_BillTitle = DocumentTitle(QStringLiteral("收入单"), p);
  grid->addWidget(LB_BillTitle, 0, 0, 1, 7);

  const HeaderRow header = BuildHeaderRow(p, grid, 1, QStringLiteral("Label31"));
  Label23 = header.dateLabel;
  DateTimePicker1 = header.datePicker;
  Label30 = header.codeLabel;
  Edit1 = header.codeEdit;
  Label31 = header.operatorLabel;
  EditOP = header.operatorEdit;

  Label5 = FieldLabel(QStringLiteral("Label5"), QStringLiteral("收入金额："), p);
  Edit4 = AmountBox(QStringLiteral("Edit4"), p);
  Label10 = FieldLabel(QStringLiteral("Label10"), QStringLiteral("大写金额："), p);
  Edit_Cn = Named(new QLineEdit(p), QStringLiteral("Edit_Cn"));
  Edit_Cn->setReadOnly(true);
  grid->addWidget(Label5, 3, 0);
  grid->addWidget(Edit4, 3, 1);
  grid->addWidget(Label10, 3, 2);
  grid->addWidget(Edit_Cn, 3, 3, 1, 3);

  Label2 = FieldLabel(QStringLiteral("Label2"), QStringLiteral("收入日期："), p);
  DateTimePicker2 = DatePicker(QStringLiteral("DateTimePicker2"), p);
  Label8 = FieldLabel(QStringLiteral("Label8"), QStringLiteral("收入类别："), p);
  Box_JSFS = LookupBox(QStringLiteral("Box_JSFS"), p);
  Label4 = FieldLabel(QStringLiteral("Label4"), QStringLiteral("收入账户："), p);
  Box_JSZH = LookupBox(QStringLiteral("Box_JSZH"), p);
  grid->addWidget(Label2, 5, 0);
  grid->addWidget(DateTimePicker2, 5, 1);
  grid->addWidget(Label8, 5, 2);
  grid->addWidget(Box_JSFS, 5, 3);
  grid->addWidget(Label4, 5, 4);
  grid->addWidget(Box_JSZH, 5, 5);

  Label7 = FieldLabel(QStringLiteral("Label7"), QStringLiteral("经办人："), p);
  Box_JBR = LookupBox(QStringLiteral("Box_JBR"), p);
  Label6 = FieldLabel(QStringLiteral("Label6"), QStringLiteral("摘要："), p);
  Edit3 = Named(new QLineEdit(p), QStringLiteral("Edit3"));
  Edit3->setMaxLength(255);
  grid->addWidget(Label7, 7, 0);
  grid->addWidget(Box_JBR, 7, 1);
  grid->addWidget(Label6, 7, 2);
  grid->addWidget(Edit3, 7, 3, 1, 3);

  Label1 = FieldLabel(QStringLiteral("Label1"), QStringLiteral("往来单位："), p);
  Box_Company = LookupBox(QStringLiteral("Box_Company"), p);
  Box_Company->Edit()->setMaxLength(200);  // a typed name becomes a counterparty's name
  Label18 = FieldLabel(QStringLiteral("Label18"), QStringLiteral("业务部门："), p);
  Box_Department = LookupBox(QStringLiteral("Box_Department"), p);
  Label3 = FieldLabel(QStringLiteral("Label3"), QStringLiteral("业务项目："), p);
  Box_YWXM = LookupBox(QStringLiteral("Box_YWXM"), p);
  grid->addWidget(Label1, 9, 0);
  grid->addWidget(Box_Company, 9, 1);
  grid->addWidget(Label18, 9, 2);
  grid->addWidget(Box_Department, 9, 3);
  grid->addWidget(Label3, 9, 4);
  grid->addWidget(Box_YWXM, 9, 5);

  Label16 = FieldLabel(QStringLiteral("Label16"), QStringLiteral("关联发票单号："), p);
  Box_LinkInvoice = LookupBox(QStringLiteral("Box_LinkInvoice"), p);
  Label9 = FieldLabel(QStringLiteral("Label9"), QStringLiteral("备注："), p);
  Edit2 = Named(new QComboBox(p), QStringLiteral("Edit2"));
  Edit2->setEditable(true);
  Edit2->lineEdit()->setMaxLength(255);
  CB_Useflag = Named(new QCheckBox(QStringLiteral("退款标志"), p), QStringLiteral("CB_Useflag"));
  grid->addWidget(Label16, 11, 0);
  grid->addWidget(Box_LinkInvoice, 11, 1);
  grid->addWidget(Label9, 11, 2);
  grid->addWidget(Edit2, 11, 3);
  grid->addWidget(CB_Useflag, 11, 4);

  SpdBillCnt = Named(new QPushButton(QStringLiteral("图文管理"), p), QStringLiteral("SpdBillCnt"));
  // The id is asked for through a function because mode and bill change after this point. A bill
  // not yet saved gives 0, and FDM_File is the list that goes with it.
  SetUpAttachmentButton(
      SpdBillCnt, records::kReferBill, [this] { return EditMode == 1 ? SaleId : 0; }, &FDM_File);
  grid->addWidget(SpdBillCnt, 12, 5);
  AID_Label = Named(new plat::ui::ActivityIndicator(p), QStringLiteral("AID_Label"));
  AID_Cmmon = Named(new plat::ui::ActivityIndicator(p), QStringLiteral("AID_Cmmon"));
  AID_Label->SetColor(QColor(0x40, 0x80, 0xc0));
  AID_Cmmon->SetColor(QColor(0x40, 0x80, 0xc0));
  // Both indicators stay hidden until a load runs: AID_Label belongs to StartLabelCaptions,
  // AID_Cmmon to SetLoadBusy.
  AID_Label->hide();
  AID_Cmmon->hide();
  grid->addWidget(AID_Label, 13, 0);
  grid->addWidget(AID_Cmmon, 13, 1);
  auto* rightMsg = Named(new QLabel(p), QStringLiteral("LB_RightMsg"));
  rightMsg->setMinimumWidth(20);
  grid->addWidget(rightMsg, 1, 6, 13, 1);
  for (int column : {0, 2, 4}) grid->setColumnMinimumWidth(column, 110);
  for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
  for (int row : {2, 4, 6, 8, 10}) grid->setRowMinimumHeight(row, 8);

  auto* panel8 = Named(new QWidget(this), QStringLiteral("Panel8"));
  panel8->setFixedHeight(kCommandBarHeight);
  panel8->setMaximumWidth(kFieldsFullSize.width());
  // The bar grows with the window up to the full width of the fields; beyond that the two
  // stretches share the rest and keep it centred under them.
  auto* barRow = new QHBoxLayout();
  barRow->setContentsMargins(0, 0, 0, 0);
  barRow->addStretch(0);
  barRow->addWidget(panel8, 1);
  barRow->addStretch(0);
  outer->addLayout(barRow);
  auto* bar = new QHBoxLayout(panel8);
  LB_Fixed_Print = Named(new QLabel(QStringLiteral("打印样式："), panel8), QStringLiteral("LB_Fixed_Print"));
  BoxPrintStyle = Named(new QComboBox(panel8), QStringLiteral("BoxPrintStyle"));
  BoxPrintStyle->setMaxVisibleItems(50);
  BoxPrintStyle->setMinimumWidth(200);
  bar->addWidget(LB_Fixed_Print);
  bar->addWidget(BoxPrintStyle);
  bar->addStretch(1);
  CheckBox1 = Named(new QCheckBox(QStringLiteral("打印单据"), panel8), QStringLiteral("CheckBox1"));
  BitBtn4 = Named(new QPushButton(QStringLiteral("新单(&N)"), panel8), QStringLiteral("BitBtn4"));
  BitBtn1 = Named(new QPushButton(QStringLiteral("保存(&S)"), panel8), QStringLiteral("BitBtn1"));
  BitBtn3 = Named(new QPushButton(QStringLiteral("退出(&C)"), panel8), QStringLiteral("BitBtn3"));
  bar->addWidget(CheckBox1);
  for (QPushButton* button : {BitBtn4, BitBtn1, BitBtn3}) {
    button->setFixedSize(90, 36);
    bar->addWidget(button);
  }

  // Built before the lookup boxes are wired, since the wiring takes the panel each box drops down.
  const LookupPanels panels = BuildLookupPanels(this);
  PL_OneQuery = panels.onePanel;
  PL_TwoQuery = panels.twoPanel;
  Frm_AA_OneQuery1 = panels.one;
  Frm_AA_TwoQuery1 = panels.two;

  for (plat::ui::PopupEdit* box :
       {Box_JSFS, Box_JSZH, Box_JBR, Box_Company, Box_Department, Box_YWXM, Box_LinkInvoice}) {
    // The panel chosen here must be the one OpenLookup fills for the same box. Box_LinkInvoice,
    // for example, is wired to PL_TwoQuery and filled through Frm_AA_TwoQuery1; a box moved to the
    // other panel has to change in both places.
    const bool two = box == Box_JBR || box == Box_Company || box == Box_LinkInvoice;
    WireLookupBox(box, two ? PL_TwoQuery : PL_OneQuery, this, [this, box] { OpenLookup(box); });
  }
  // A counterparty picked anew or typed over drops the linked invoice, which
  // must belong to the bill's counterparty.
  connect(Box_Company, &plat::ui::PopupEdit::PopupClosed, this, [this] { CompanyChanged(); });
  connect(Box_Company->Edit(), &QLineEdit::textEdited, this, [this] {
    // The key of the counterparty picked before no longer fits the typed text. It is cleared first
    // because CompanyChanged compares the tag. textEdited comes only from the user's typing, so
    // filling the box by SetText does not lose the key.
    Box_Company->SetTag(0);
    CompanyChanged();
  });

  connect(Edit4, &QLineEdit::textChanged, this, [this](const QString& text) {
    // setText raises textChanged too. While a bill is being filled, its stored capital text is to
    // be shown and not one worked out from the amount.
    if (!FieldsReady) return;
    const core::AmountReading amount = m_shownAmount.Read(text);
    Edit_Cn->setText(amount.Ok() ? records::FormatCapitalAmount(amount.value) : QString());
  });
  // Out of typing, the amount shows in the display format, as a stored bill
  // and the invoice form show it; the amount typed stays behind the text
  // unrounded. A text that is no amount stays as typed for the save to refuse.
  connect(Edit4, &QLineEdit::editingFinished, this, [this] {
    // Reads the exact amount before the text is replaced. Show is evaluated before setText, so the
    // textChanged handler that setText sets off already finds the new text and its amount
    // together.
    const core::AmountReading amount = m_shownAmount.Read(Edit4->text());
    // A blank box stays blank and does not turn into a formatted zero.
    if (amount.Ok() && !Edit4->text().trimmed().isEmpty())
      Edit4->setText(m_shownAmount.Show(amount.value, AmountBoxText(amount.value, CurrentAmountFormat())));
  });
  // What is typed from the press of 保存 on waits for the next document.
  m_typeAhead = new plat::ui::TypeAheadKeys(this);
  // The save button has no clicked connection of its own here, unlike the two below: TypeAheadKeys
  // gets the action to run and a way to ask whether a save is still under way.
  m_typeAhead->FollowSaveButton(
      BitBtn1, [this] { BitBtn1Click(); }, [this] { return m_saving; });
  connect(BitBtn4, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::BitBtn4Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::BitBtn3Click);

  // The plain fields only; the lookup boxes were given this frame in WireLookupBox.
  for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker1, Edit1, EditOP, Edit4, Edit_Cn,
                                                    DateTimePicker2, Edit3, Edit2}) {
    w->installEventFilter(this);
  }
}

// Fills the drop-down panel of one box when it opens. The lists are read with the type and
// counterparty of that moment, so a change on the form shows at the next opening.
void TFrm_SS_SaleInfo1::OpenLookup(plat::ui::PopupEdit* box) {
  const LookupPanels panels{PL_OneQuery, PL_TwoQuery, Frm_AA_OneQuery1, Frm_AA_TwoQuery1};
  if (box == Box_Company) {
    OpenCompanyLookup(panels, box);
  } else if (box == Box_JBR) {
    OpenHandlerLookup(panels, box);
  } else if (box == Box_LinkInvoice) {
    // A typed counterparty name carries no key yet: the invoices are those of
    // the counterparty the save will link the bill to.
    int companyId = Box_Company->Tag();
    // Only where names may be typed, and only for a text without a key; a picked counterparty is
    // used by its tag.
    const bool typedName = companyId == 0 && Box_Company->PlainInput() && !Box_Company->Text().isEmpty();
    // Looked up at once, on the window thread, because the list's condition below needs the key.
    // It stays 0 when no counterparty has that name.
    if (typedName) companyId = records::CompanyIdOfName(Box_Company->Text());
    // Offers the invoices of the bill's own type and counterparty with state 0. For an expense
    // bill (SaleType 1) and counterparty 12 the condition reads billstate=0 and billtype=1 and
    // companyid=12.
    Frm_AA_TwoQuery1->OpenTwoQuery(PL_TwoQuery, box, QStringLiteral("ss_invoicebill"),
                                   QStringLiteral("invoicebillid"), QStringLiteral("*"),
                                   QStringLiteral(" billstate=0 and billtype=") + QString::number(SaleType) +
                                       QStringLiteral(" and companyid=") + QString::number(companyId));
    // The name belongs to no counterparty yet, so the list has nothing to offer; the text in the
    // empty grid tells the user why.
    if (typedName && companyId == 0) {
      Frm_AA_TwoQuery1->cxGrid1->SetNoDataText(QStringLiteral("提示：") +
                                               NewCompanyText(Box_Company->Text()) +
                                               QStringLiteral("，保存单据后才有可关联的发票！"));
    }
  } else if (box == Box_Department) {
    OpenDepartmentLookup(panels, box);
  } else if (box == Box_JSFS) {
    // Categories are kept apart by type: typeflag is 0 for income and 1 for expense. The accounts
    // and items below have no condition and are the same for both.
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, box, QStringLiteral("aa_chargetype"),
                                   QStringLiteral("chargetypeid"), QStringLiteral("*"),
                                   QStringLiteral(" typeflag=") + QString::number(SaleType));
  } else if (box == Box_JSZH) {
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, box, QStringLiteral("aa_chargeaccount"),
                                   QStringLiteral("chargeaccountid"), QStringLiteral("*"), QString());
  } else if (box == Box_YWXM) {
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, box, QStringLiteral("aa_chargeitem"),
                                   QStringLiteral("chargeitemid"), QStringLiteral("*"), QString());
  }
}

void TFrm_SS_SaleInfo1::CompanyChanged() {
  if (!FieldsReady) return;
  // Closing the popup on the same counterparty changes nothing and keeps the linked invoice. When
  // 12 was shown and the user types into the box, the tag goes from 12 to 0 and the invoice is
  // dropped.
  if (Box_Company->Tag() == m_shownCompanyId) return;
  m_shownCompanyId = Box_Company->Tag();
  Box_LinkInvoice->SetText(QString());
  Box_LinkInvoice->SetTag(0);
}

QWidget* TFrm_SS_SaleInfo1::NextInChain(QWidget* from) const {
  // The order in which Enter walks through the fields. The qualification with bills:: is needed:
  // inside this method the plain name would find the member itself. A field added to the form has
  // to be added here as well to be reached.
  return bills::NextInChain(
      {DateTimePicker1, Edit1, EditOP, Edit4, Edit_Cn, DateTimePicker2, Box_JSFS, Box_JSZH, Box_JBR, Edit3,
       Box_Company, Box_Department, Box_YWXM, Box_LinkInvoice, Edit2},
      from, BitBtn1, BitBtn3, false);
}

bool TFrm_SS_SaleInfo1::eventFilter(QObject* watched, QEvent* event) {
  // An Enter that has moved the focus ends here; any other event goes on to its control.
  if (FocusNextOnEnter(event, [&] { return NextInChain(qobject_cast<QWidget*>(watched)); })) return true;
  return QWidget::eventFilter(watched, event);
}

void TFrm_SS_SaleInfo1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the style box as wide as the counterparty box but never under 150: a width of 220 gives
  // 220, one of 120 gives 150. The fixed width replaces the minimum of 200 set when the box was
  // built.
  BoxPrintStyle->setFixedWidth(qMax(150, Box_Company->width()));
}

QWidget* TFrm_SS_SaleInfo1::HostWindow() const {
  // The host form itself: a tab window's window() would be the main window.
  auto* host = dynamic_cast<QWidget*>(m_host);
  // A host that is no widget, or no host at all, falls back to the top-level window.
  return host != nullptr ? host : window();
}

// ---- workers ---------------------------------------------------------------------------------

void TFrm_SS_SaleInfo1::StartWorker(plat::ui::WorkerBody body) {
  // Booked with the host window; the steps reach this frame while both are there.
  plat::ui::WorkerTask::Launch(m_host, plat::ui::WindowGuard(this, m_host), std::move(body));
}

void TFrm_SS_SaleInfo1::SetLoadBusy(bool on) { ShowLoadBusy(AID_Cmmon, on); }

void TFrm_SS_SaleInfo1::ShowOverlay(bool show, const QString& text, int focusMode) {
  plat::ui::ShowWaitOverlay(HostWindow(), show, text);
  // The focus moves only when the overlay goes away, and only for mode 2; with any other mode it
  // is left where it is.
  if (!show && focusMode == 2) FocusAtEnd(Edit4);
}

// ---- preparing and loading -------------------------------------------------------------------

void TFrm_SS_SaleInfo1::SetCaptionsByType() {
  // Any type other than 0 gets the expense captions.
  const bool income = SaleType == 0;
  LB_BillTitle->setText(income ? QStringLiteral("收入单") : QStringLiteral("支出单"));
  Label5->setText(income ? QStringLiteral("收入金额：") : QStringLiteral("支出金额："));
  Label2->setText(QStringLiteral("记账日期："));
  Label8->setText(income ? QStringLiteral("收入类别：") : QStringLiteral("支出类别："));
  Label4->setText(income ? QStringLiteral("收入账户：") : QStringLiteral("支出账户："));
  // StartLabelCaptions loads the user's captions under this name and puts them over the ones set
  // here, so it has to run after this method.
  LabelGridName = income ? QStringLiteral("收入查询主项") : QStringLiteral("支出查询主项");
}

// Sets the frame up for one bill and starts the loading. The settings and rights are read anew
// each time. The bill and the list of remarks come from separate workers, and the code holds
// whichever of them ends first.
void TFrm_SS_SaleInfo1::PrepareBillFrame() {
  if (settings::InputCompanyName) {
    Box_Company->SetPlainInput(true, LabelName(Label1->text()));  // the box puts "请输入" before it
    StartWorker([this](plat::ui::HandBack& back) {
      // The names are read on the worker; only the completer is set up on the window thread.
      const QStringList names = ReadCompanyNames();
      back.Post([this, names] { OfferCompanyNames(Box_Company->Edit(), names); });
    });
  } else {
    Box_Company->SetPlainInput(false);
    // Undoes what an earlier preparation with typed names left on the box: the popup is back and
    // the completer gone.
    Box_Company->SetPopupControl(PL_TwoQuery);
    Box_Company->Edit()->setCompleter(nullptr);
  }
  SetCaptionsByType();
  const QString printRight =
      SaleType == 0 ? core::RightCode(9, core::kRightPrint) : core::RightCode(11, core::kRightPrint);
  // Printing after a save needs the bill printer as well as the right.
  if (core::HasRight(printRight) && HasBillPrinter()) {
    CheckBox1->setEnabled(true);
    CheckBox1->setChecked(core::CurrentDefaultPrint);
  } else {
    CheckBox1->setEnabled(false);
    CheckBox1->setChecked(false);
  }
  ApplyBillEditSettings(Label23, DateTimePicker1, Label30, Edit1);
  // Attachments staged for an earlier bill must not go along with the next one.
  FDM_File.clear();
  // From here until a bill is on screen, neither the amount nor the counterparty handler works on
  // half-filled fields.
  FieldsReady = false;

  // The workers get copies of the type and the bill id, taken on the window thread; they do not
  // read the frame's fields while the user or a later step may change them.
  const int type = SaleType;
  if (EditMode == 1) {
    SpdBillCnt->hide();
    const int id = SaleId;
    StartWorker([this, id](plat::ui::HandBack& back) {
      back.Post([this] { SetLoadBusy(true); });
      plat::db::MemTable row;
      const core::QueryCounts counts = core::OpenQueryToMemTable(
          &row, core::SaleListFrom, core::SaleListFields, QStringLiteral("saleid asc"),
          QStringLiteral("saleid"), QStringLiteral("a.saleid=") + QString::number(id));
      back.Deliver(std::move(row),
                   [this, found = counts.loaded && counts.rowCount > 0](plat::db::MemTable loaded) {
                     ShowSaleBill(loaded, found);
                     SetLoadBusy(false);
                   });
    });
  } else {
    // Mode 1 is a saved bill, anything else a new one, which has no id until it is saved.
    SaleId = 0;
    // One step for the bill, with its copy if asked for, and one for the remarks. Both workers end
    // in NewBillStepDone, in either order.
    m_newBillSteps = 2;
    // 保存 waits for the new bill (or the copy) to be on screen.
    BitBtn1->setEnabled(false);
    // The copy request is taken here, once: it never waits for a later frame.
    const int copyId = core::CopySourceSaleId.exchange(0);
    StartWorker([this, type, copyId](plat::ui::HandBack& back) {
      back.Post([this] { SetLoadBusy(true); });
      // The numbering is asked for with 4 for an income bill and with 5 for an expense bill, which
      // is SaleType plus 4.
      const QString code = records::FetchNextBillCode(type + 4);
      const QList<PrintStyleEntry> styles = ReadPrintStyles(type);
      back.Post([this, code, styles] {
        ShowNewBill(code);
        ShowPrintStyles(styles);
      });
      // The copy comes after ShowNewBill, never before: it leaves the new date, code and operator
      // alone and replaces the defaults in the other fields. In the reverse order the defaults
      // would wipe out the copied values.
      if (copyId > 0) {
        plat::db::MemTable row;
        core::OpenQueryToMemTable(&row, core::SaleListFrom, core::SaleListFields,
                                  QStringLiteral("saleid asc"), QStringLiteral("saleid"),
                                  QStringLiteral("a.saleid=") + QString::number(copyId) +
                                      QStringLiteral(" and a.billtype=") + QString::number(type));
        back.Deliver(std::move(row), [this](plat::db::MemTable copied) {
          // When the source is gone or is of the other type, the query gives no row and the new
          // bill simply keeps its defaults.
          if (copied.Active() && copied.RecordCount() > 0) ShowCopiedBill(copied);
        });
      }
      // Posted last, so that saving is possible only after the copied values are in the fields.
      back.Post([this] {
        SetLoadBusy(false);
        BitBtn1->setEnabled(true);
        emit BillShown();
        NewBillStepDone();
      });
    });
  }

  // Runs for saved and new bills alike; the wait overlay is up until the remarks are in the box.
  StartWorker([this, type](plat::ui::HandBack& back) {
    back.Post([this] { ShowOverlay(true, core::WaitTextLoading, 0); });
    plat::db::MemTable remarks;
    core::OpenQueryToMemTable(&remarks, QStringLiteral("aa_remark a"), QStringLiteral("name"),
                              QStringLiteral("defaultflag asc,name asc"), QStringLiteral("remarkid"),
                              QStringLiteral("useflag=0 and typeflag=") + QString::number(type == 0 ? 0 : 1));
    back.Deliver(std::move(remarks), [this](plat::db::MemTable remarks) {
      // The remark may already be there, loaded with the bill or typed, and clear() would empty
      // the text along with the list.
      const QString kept = Edit2->currentText();
      Edit2->clear();
      if (remarks.Active()) {
        for (remarks.First(); !remarks.Eof(); remarks.Next()) {
          Edit2->addItem(remarks.FieldByName(QStringLiteral("name")).AsString());
        }
      }
      // A combo box selects the first item added to it, which would put that remark into the bill.
      // The selection is taken back first, because doing so also empties the text; then the kept
      // remark returns.
      Edit2->setCurrentIndex(-1);
      Edit2->setEditText(kept);
      // Done even when the remarks could not be read, or the overlay would stay. It comes before
      // the step is counted, so the focus is in the amount when the kept keys are replayed.
      ShowOverlay(false, QString(), 2);
      NewBillStepDone();
    });
  });
}

// Counts the two loads of a new bill: from 2 to 1 nothing happens, from 1 to 0 the keys are
// replayed. For a saved bill the counter stands at 0, and the call from the remarks worker does
// nothing.
void TFrm_SS_SaleInfo1::NewBillStepDone() {
  // The keys typed since 保存 go into the new bill once it is whole and the
  // focus stands in its amount.
  if (m_newBillSteps > 0 && --m_newBillSteps == 0) m_typeAhead->Replay();
}

void TFrm_SS_SaleInfo1::StartLabelCaptions() {
  // Copied on the window thread for the worker. The name is empty until SetCaptionsByType has run.
  const QString gridName = LabelGridName;
  StartWorker([this, gridName](plat::ui::HandBack& back) {
    back.Post([this] {
      AID_Label->show();
      AID_Label->SetAnimate(true);
    });
    plat::db::MemTable loaded;
    ui::LoadLabelConfig(gridName, &loaded);
    back.Deliver(std::move(loaded), [this](plat::db::MemTable layout) {
      // Without a saved layout the captions set by type remain.
      if (layout.Active() && layout.RecordCount() > 0) plat::ui::ApplyLabelCaptions(GridPanel1, layout);
      AID_Label->SetAnimate(false);
      AID_Label->hide();
    });
  });
}

// The one way by which values get into the controls. Callers set FieldsReady to false before and
// to true after. Without the header, the date, code and operator already on screen stay, as a
// copied bill needs.
void TFrm_SS_SaleInfo1::FillBillControls(const BillInput& bill, bool withHeader) {
  CB_Useflag->setChecked(bill.refund);
  // Show records the exact amount together with its display text, so a later read gives back the
  // amount and not the rounded form.
  Edit4->setText(m_shownAmount.Show(bill.amount, AmountBoxText(bill.amount, CurrentAmountFormat())));
  Edit_Cn->setText(bill.capitalText);
  if (withHeader) {
    DateTimePicker1->setDate(bill.billDate);
    Edit1->setText(bill.billCode);
    EditOP->setText(bill.operatorName);
  }
  Box_Company->SetText(bill.companyName);
  Box_Company->SetTag(bill.companyId);
  // Must follow the tag: with an older value here, closing the popup without a change would look
  // like a new counterparty and drop the linked invoice.
  m_shownCompanyId = bill.companyId;
  DateTimePicker2->setDate(bill.actDate);
  Box_JSFS->SetText(bill.categoryName);
  Box_JSZH->SetText(bill.accountName);
  Box_JBR->SetText(bill.handlerName);
  Box_Department->SetText(bill.departmentName);
  Box_YWXM->SetText(bill.itemName);
  Edit3->setText(bill.summary);
  Edit2->setEditText(bill.remark);
  Box_LinkInvoice->SetTag(bill.invoiceId);
  Box_LinkInvoice->SetText(bill.invoiceCode);
}

void TFrm_SS_SaleInfo1::ShowSaleBill(plat::db::MemTable& row, bool found) {
  // A row that arrives after the frame has turned to a new bill is dropped.
  if (EditMode != 1) return;
  FieldsReady = false;
  LB_Fixed_Print->hide();
  BoxPrintStyle->hide();
  CheckBox1->hide();
  BitBtn4->hide();
  if (!found) {
    // The bill was deleted (or cannot be read) since the list showed it.
    FDM_Master1.Close();
    BitBtn1->setEnabled(false);
    // The handlers work again although no bill was loaded; saving stays off.
    FieldsReady = true;
    emit BillShown();
    plat::ui::Prompt::Info(QStringLiteral("单据状态已改变或已删除！"));
    return;
  }
  // The rows are moved, not copied: FDM_Master1 holds the bill as loaded, and row is not to be
  // used afterwards.
  FDM_Master1.TakeData(std::move(row));
  FDM_Master1.First();
  const BillInput bill = BillInputFromRow(FDM_Master1);
  FillBillControls(bill, true);
  // Only a bill in state 0 that was not opened for reading can be saved; one in another state is
  // shown with the button off.
  BitBtn1->setEnabled(ViewOnly == 0 && bill.billState == 0);
  FieldsReady = true;
  emit BillShown();
}

const QString& TFrm_SS_SaleInfo1::CurrentAmountFormat() {
  // Worked out from the settings at every call, so changed decimals or separators show the next
  // time an amount is formatted. The returned reference is to the member, which the next call
  // overwrites.
  AmountFormat = AmountDisplayFormat(settings::AmountDecimals, settings::AmountThousandsSep);
  return AmountFormat;
}

void TFrm_SS_SaleInfo1::ShowNewBill(const QString& code) {
  FieldsReady = false;
  BillInput bill;
  // Read once, so that both dates and m_preparedDay agree even when midnight passes meanwhile.
  const QDate today = plat::Clock::Now().date();
  bill.billDate = today;
  bill.actDate = today;
  bill.billCode = code;
  // The proposed code and its day are kept apart from the editable fields, so that a later change
  // by the user can be told from the proposal.
  m_proposedCode = code;
  m_preparedDay = today;
  bill.operatorName = core::CurrentStaffName;
  bill.categoryName =
      SaleType == 0 ? settings::DefaultIncomeTypeName.Get() : settings::DefaultExpenseTypeName.Get();
  bill.accountName = settings::DefaultChargeAccountName;
  bill.handlerName = settings::DefaultHandlerName;
  bill.departmentName = core::CurrentDepartmentName;
  bill.itemName = settings::DefaultChargeItemName;
  FillBillControls(bill, true);
  // No capital amount for a bill without an amount; the handler of Edit4 fills it in once the user
  // types one.
  Edit_Cn->clear();
  FieldsReady = true;
}

void TFrm_SS_SaleInfo1::ShowCopiedBill(plat::db::MemTable& row) {
  FieldsReady = false;
  row.First();
  // Amount, accounting date and linked invoice come from the source row as well. The proposed code
  // and the prepared day remain those of ShowNewBill.
  FillBillControls(BillInputFromRow(row), false);
  FieldsReady = true;
}

void TFrm_SS_SaleInfo1::ShowPrintStyles(const QList<QPair<int, QString>>& styles) {
  BoxPrintStyle->clear();
  // The name is shown and the style's id goes along as item data, so the choice can be read as an
  // id whatever the order of the list.
  for (const auto& style : styles) BoxPrintStyle->addItem(style.second, style.first);
  if (BoxPrintStyle->count() > 0) BoxPrintStyle->setCurrentIndex(0);
}

// The reverse of FillBillControls, to be called on the window thread. The operator, the capital
// text and the bill's state are not read back, so a caller that needs them has to set them itself.
BillInput TFrm_SS_SaleInfo1::ReadInput() const {
  BillInput bill;
  bill.billDate = DateTimePicker1->date();
  bill.billCode = Edit1->text();
  bill.refund = CB_Useflag->isChecked();
  bill.companyName = Box_Company->Text();
  // 0 for a name that was typed and not picked; the name beside it then stands for the
  // counterparty.
  bill.companyId = Box_Company->Tag();
  bill.actDate = DateTimePicker2->date();
  bill.categoryName = Box_JSFS->Text();
  bill.accountName = Box_JSZH->Text();
  bill.handlerName = Box_JBR->Text();
  bill.summary = Edit3->text();
  bill.remark = Edit2->currentText();
  bill.departmentName = Box_Department->Text();
  bill.itemName = Box_YWXM->Text();
  bill.invoiceId = Box_LinkInvoice->Tag();
  bill.invoiceCode = Box_LinkInvoice->Text();
  // The exact amount, not the one displayed: with two decimals, a typed 12.346 shows as 12.35 and
  // is still read as 12.346. The fault of an unreadable text is not passed on, so the caller must
  // check the text before relying on this value.
  bill.amount = m_shownAmount.Read(Edit4->text()).value;
  return bill;
}

}  // namespace bills

#include "moc_TFrm_SS_SaleInfo1.cpp"
