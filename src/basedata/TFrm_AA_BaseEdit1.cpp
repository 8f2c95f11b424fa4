/*
 * Edits the name, mnemonic code and two flags of one entry in a dictionary table chosen by the
 * opener. FormShow passes the table and key to the base class and starts the load, and ShowRecord
 * later fills the controls. For a save, PrepareSave copies the controls into m_request and
 * SaveRecord works from that copy alone, which keeps the worker away from the widgets. An event
 * filter on both edits handles Enter and the loss of focus.
 */
#include "basedata/TFrm_AA_BaseEdit1.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/RightCatalogue.h"
#include "core/Rights.h"

namespace basedata {
namespace {

constexpr int kNameLength = 50;
// The longer limit is for the two remark kinds only; other kinds use the 50 characters above.
constexpr int kRemarkLength = 255;
const QString kAddRight = core::RightCode(1, core::kRightAdd);
const QString kModifyRight = core::RightCode(1, core::kRightModify);

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Without this the dialog could choose one of the buttons as its default and press it on Enter,
  // while here Enter is meant to move from field to field.
  button->setAutoDefault(false);
  button->setMinimumSize(90, 36);
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kNameLength);
  edit->setMinimumWidth(210);
  return edit;
}

// The kind is recognised by its caption, so these texts must match the captions the opener passes
// in KindCaption.
bool IsRemarkKind(const QString& kind) {
  return kind == QStringLiteral("收入备注") || kind == QStringLiteral("支出备注");
}

}  // namespace

TFrm_AA_BaseEdit1::TFrm_AA_BaseEdit1(QWidget* owner) : RecordEditor(owner) {
  setObjectName(QStringLiteral("Frm_AA_BaseEdit1"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFrameShadow(QFrame::Raised);
  Label4 = new QLabel(QStringLiteral("单位："), Panel1);
  Label4->setObjectName(QStringLiteral("Label4"));
  Edit1 = MakeEdit(Panel1, QStringLiteral("Edit1"));
  Label1 = new QLabel(QStringLiteral("助记码："), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit2 = MakeEdit(Panel1, QStringLiteral("Edit2"));
  SetNameCodeEdit(Edit2);
  CheckBox2 = new QCheckBox(QStringLiteral("默认标志"), Panel1);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), Panel1);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

  auto* fields = new QGridLayout(Panel1);
  fields->addWidget(Label4, 0, 0, 1, 2);
  fields->addWidget(Edit1, 1, 0, 1, 2);
  fields->addWidget(Label1, 2, 0, 1, 2);
  fields->addWidget(Edit2, 3, 0, 1, 2);
  fields->addWidget(CheckBox2, 4, 0);
  fields->addWidget(CheckBox1, 4, 1);

  BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("保存新增(&S)"));
  BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("保存退出(&A)"));
  BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("取消退出(&C)"));
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn3);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->addWidget(Panel1, 1);
  root->addLayout(buttons);

  ConnectRecordButtons();
  // Both edits must be filtered here, or Enter would not move on and leaving a field would not run
  // the name code step.
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, CheckBox2);
  setTabOrder(CheckBox2, CheckBox1);
  setTabOrder(CheckBox1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
}

void TFrm_AA_BaseEdit1::FormShow() {
  EnableSaveButtons(kAddRight, kModifyRight);
  // The limits are set before the load starts because a line edit cuts text to its limit: a remark
  // of 200 characters shown under the limit of 50 would lose 150.
  const int length = IsRemarkKind(KindCaption) ? kRemarkLength : kNameLength;
  Edit1->setMaxLength(length);
  Edit2->setMaxLength(length);
  Label4->setText(FieldLabel + QStringLiteral("："));
  setWindowTitle(FieldLabel);
  // The base class's record fields must be filled before StartLoadRecord, which is why it comes
  // last.
  RecordTable = TableName;
  RecordKeyField = KeyField;
  RecordId = RecordIdFromOwner(KeyField);
  StartLoadRecord();
}

// Mode 0 presents a blank entry; any other mode shows the row held in FDM_Edit1.
void TFrm_AA_BaseEdit1::ShowRecord(int mode) {
  if (mode == 0) {
    Edit1->setText(InitialName);
    // The preset name serves one entry only. Cleared here, it does not come back when the window
    // goes on to another new entry.
    InitialName.clear();
    Edit2->clear();
    CheckBox2->setChecked(false);
    CheckBox1->setChecked(false);
    return;
  }
  // An entry that is gone (or a load that failed) leaves the controls as they are.
  if (!FDM_Edit1.Active() || FDM_Edit1.IsEmpty()) return;
  Edit1->setText(FDM_Edit1.FieldByName(QStringLiteral("name")).AsString());
  Edit2->setText(FDM_Edit1.FieldByName(QStringLiteral("namecode")).AsString());
  CheckBox2->setChecked(FDM_Edit1.FieldByName(QStringLiteral("defaultflag")).AsBoolean());
  CheckBox1->setChecked(FDM_Edit1.FieldByName(QStringLiteral("useflag")).AsBoolean());
}

// Leaving either edit runs the same step, so a code that was emptied by hand is handled just like
// one that was never typed.
void TFrm_AA_BaseEdit1::Edit1Exit() { FillEmptyNameCode(); }

void TFrm_AA_BaseEdit1::Edit2Exit() { FillEmptyNameCode(); }

void TFrm_AA_BaseEdit1::Edit1KeyPress() { Edit2->setFocus(); }

// A disabled button cannot take the focus, so the first save button that is enabled gets it. With
// neither save allowed, the focus goes to the cancel button.
void TFrm_AA_BaseEdit1::Edit2KeyPress() {
  if (BitBtn1->isEnabled()) {
    BitBtn1->setFocus();
  } else if (BitBtn2->isEnabled()) {
    BitBtn2->setFocus();
  } else {
    BitBtn3->setFocus();
  }
}

bool TFrm_AA_BaseEdit1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 || watched == Edit2) {
    if (event->type() == QEvent::FocusOut) {
      if (watched == Edit1) {
        Edit1Exit();
      } else {
        Edit2Exit();
      }
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (watched == Edit1) {
          Edit1KeyPress();
        } else {
          Edit2KeyPress();
        }
        // Enter ends here and reaches neither the edit nor the dialog. The focus event is passed
        // on below, since the edit needs it for its own cursor and selection.
        return true;
      }
    }
  }
  return ui::EditorForm::eventFilter(watched, event);
}

QList<ui::RequiredField> TFrm_AA_BaseEdit1::RequiredFields() const {
  // The name as typed: blanks alone pass.
  return {{Edit1, FieldLabel, nullptr, false, false}};
}

void TFrm_AA_BaseEdit1::PrepareSave() {
  // Starting from an empty request keeps values of an earlier save in the same window out of this
  // one.
  m_request = DictionaryItemSaveRequest();
  m_request.saveAction = SaveAction;
  m_request.recordId = RecordId;
  m_request.tableName = TableName;
  m_request.nameField = NameField;
  m_request.keyField = KeyField;
  m_request.fieldLabel = FieldLabel;
  m_request.kindCaption = KindCaption;
  // The initialiser goes by position: name, code, default flag, stop flag. Swapping the two check
  // boxes would compile and store the flags the wrong way round.
  m_request.shown = {Edit1->text(), Edit2->text(), CheckBox2->isChecked(), CheckBox1->isChecked()};
  try {
    // If reading throws, the assignment does not happen and the loaded values keep their defaults
    // from the fresh request.
    m_request.loaded = LoadedDictionaryItem(FDM_Edit1);
  } catch (const std::exception&) {
    // A working copy without the dictionary's columns counts as not loaded.
  }
}

// Runs on the save worker, so it uses the prepared request and the working copy and reads no
// control.
QString TFrm_AA_BaseEdit1::SaveRecord() { return SaveDictionaryItem(m_request, FDM_Edit1); }

}  // namespace basedata

#include "moc_TFrm_AA_BaseEdit1.cpp"
