/*
 * Lets the user change one number, the opening balance of a settlement account. The first show
 * takes the account's id from the opener and starts the load; ShowRecord then fills in the name
 * and the balance. Saving checks the typed text on the GUI thread, keeps the result in m_amount,
 * and SaveRecord passes it on with the id and the loaded row. m_shown links the formatted text to
 * the balance behind it, so both showing and parsing go through it.
 */
#include "basedata/TFrm_AA_ChargeaccountEdit1.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "basedata/OpeningBalanceSave.h"
#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"
#include "platform/ui/Prompts.h"
#include "ui/common/AmountBoxEdit.h"
#include "ui/common/CellFormats.h"

namespace basedata {
namespace {

QPushButton* MakeAccountButton(QWidget* parent, const QString& name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // QDialog makes its push buttons auto-default, which would let Enter press one of them; here
  // Enter is handled in eventFilter instead.
  button->setAutoDefault(false);
  button->setFixedSize(90, 36);
  return button;
}

}  // namespace

TFrm_AA_ChargeaccountEdit1::TFrm_AA_ChargeaccountEdit1(QWidget* owner) : ui::EditorForm(owner) {
  setObjectName(QStringLiteral("Frm_AA_ChargeaccountEdit1"));
  setWindowTitle(QStringLiteral("修改账户初始余额"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  EditMode = 1;
  RecordTable = QStringLiteral("aa_chargeaccount");
  RecordKeyField = QStringLiteral("chargeaccountid");

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Label4 = new QLabel(QStringLiteral("结算账户："), Panel1);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setStyleSheet(QStringLiteral("color: gray;"));
  Edit1 = new QLineEdit(Panel1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  Edit1->setMaxLength(50);
  Edit1->setStyleSheet(QStringLiteral("color: gray;"));
  Edit1->setMinimumWidth(210);
  Label1 = new QLabel(QStringLiteral("初始余额："), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit2 = new ui::AmountBoxEdit(Panel1);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = Edit2->font();
  bold.setBold(true);
  Edit2->setFont(bold);
  Edit2->setMinimumWidth(210);
  // This class's Edit1 hides the base's member of the same name. The base pointer is set to the
  // amount box, so focus calls such as FocusFirstEdit land there and not on the read-only name.
  ui::EditorForm::Edit1 = Edit2;

  auto* fields = new QVBoxLayout(Panel1);
  fields->setContentsMargins(12, 9, 12, 12);
  fields->addWidget(Label4);
  fields->addWidget(Edit1);
  fields->addSpacing(8);
  fields->addWidget(Label1);
  fields->addWidget(Edit2);

  BitBtn2 = MakeAccountButton(this, QStringLiteral("BitBtn2"), QStringLiteral("保存(&S)"));
  BitBtn3 = MakeAccountButton(this, QStringLiteral("BitBtn3"), QStringLiteral("退出(&C)"));
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn3);
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->addWidget(Panel1, 1);
  root->addLayout(buttons);

  const ui::DisplaySettings display = ui::CurrentDisplaySettings();
  DecimalPlaces = BalanceDecimalPlaces(display.amountDecimals);
  // Must be set before the first ShowAmount, which formats with it.
  DisplayFormat = ui::GetNumberFormat(ui::kNumberAmount, display);
  ShowAmount(0);

  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
}

void TFrm_AA_ChargeaccountEdit1::showEvent(QShowEvent* event) {
  ui::EditorForm::showEvent(event);
  // Qt sends a show event each time the dialog is shown again. Without this flag a later one would
  // start another load over an amount being typed.
  if (m_formShown) return;
  m_formShown = true;
  FormShow();
}

void TFrm_AA_ChargeaccountEdit1::FormShow() {
  RecordId = RecordIdFromOwner(RecordKeyField);
  StartLoadRecord();
}

void TFrm_AA_ChargeaccountEdit1::ShowAmount(double amount) {
  // With a two-decimal format, a balance of 12.3456 reads 12.35 while m_shown still knows 12.3456.
  Edit2->setText(m_shown.Show(amount, plat::rtl::FormatFloat(DisplayFormat, amount)));
}

void TFrm_AA_ChargeaccountEdit1::ShowRecord(int mode) {
  // Mode 0 has no row to show, so the zero set by the constructor stays.
  if (mode == 0) return;
  Edit1->setText(FDM_Edit1.FieldByName(QStringLiteral("name")).AsString());
  ShowAmount(FDM_Edit1.FieldByName(QStringLiteral("qc_amt")).AsFloat());
}

void TFrm_AA_ChargeaccountEdit1::Edit2KeyPress() {
  // A disabled button cannot take the focus, so Enter goes to the exit button while saving is
  // disabled.
  if (BitBtn2->isEnabled()) {
    BitBtn2->setFocus();
  } else {
    BitBtn3->setFocus();
  }
}

void TFrm_AA_ChargeaccountEdit1::BitBtn2Click() {
  const BalanceInput input = ParseBalanceText(Edit2->text(), &m_shown);
  // Without a value the parser supplies the message to show; the dialog stays open and m_amount
  // keeps its former value.
  if (!input.value) {
    plat::ui::Prompt::Info(input.message);
    FocusFirstEdit(0);
    return;
  }
  // Copied before the save starts, so the worker reads a plain number and not a widget.
  m_amount = *input.value;
  SaveAndClose();
}

QString TFrm_AA_ChargeaccountEdit1::SaveRecord() {
  // After a failed load there is nothing to compare with: the save fails.
  if (!FDM_Edit1.Active()) {
    throw plat::AppException(QStringLiteral("the account row was not loaded"));
  }
  return SaveOpeningBalance(RecordId, m_amount, FDM_Edit1);
}

bool TFrm_AA_ChargeaccountEdit1::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == Edit1) {
        Edit1KeyPress();
      } else {
        Edit2KeyPress();
      }
      // Swallows the key, so neither the edit nor the dialog handles Enter a second time.
      return true;
    }
  }
  if (watched == Edit2 && event->type() == QEvent::FocusOut) {
    // The amount as it will be stored, in the display format.
    const BalanceInput input = ParseBalanceText(Edit2->text(), &m_shown);
    // Text that does not parse is left as typed, so the user can correct it; the message comes
    // only on saving. The event still goes on to the edit, which needs its own focus-out handling.
    if (input.value) ShowAmount(*input.value);
  }
  return ui::EditorForm::eventFilter(watched, event);
}

}  // namespace basedata

#include "moc_TFrm_AA_ChargeaccountEdit1.cpp"
