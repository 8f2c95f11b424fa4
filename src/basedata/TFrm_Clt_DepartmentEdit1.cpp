/*
 * Edits one department in a modal window and also serves as the add dialog of the department
 * lookup. The first show sets the buttons by the user's rights, takes the record id from the
 * opener and starts the load; ShowRecord then fills the controls from FDM_Edit1 or clears them for
 * a new entry. For a save, PrepareSave copies the controls and the loaded values into m_request,
 * and SaveRecord works from that copy, so it must run second. The opener has to set mode, owner
 * view and preset name before the window is shown.
 */
#include "basedata/TFrm_Clt_DepartmentEdit1.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/EditorButtons.h"
#include "ui/common/EnterKey.h"
#include "ui/common/LookupEditors.h"

namespace basedata {
namespace {

const QString kDepartmentRightAdd = core::RightCode(2, core::kRightAdd);
const QString kDepartmentRightModify = core::RightCode(2, core::kRightModify);

// The length limit also cuts text set by code, so a longer stored value appears shortened in the
// edit.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(maxLength);
  edit->setFixedWidth(210);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Reads the current row. A closed table, an empty table and an unknown field all give an empty
// text, so callers need no checks of their own but cannot tell these cases from a blank value.
QString DepartmentFieldText(plat::db::MemTable& table, const char* field) {
  if (!table.Active() || table.IsEmpty()) return QString();
  const plat::db::Field* f = table.FindField(QLatin1String(field));
  return f != nullptr ? f->AsString() : QString();
}

// A null flag counts as false, just like a missing row or field.
bool DepartmentFieldFlag(plat::db::MemTable& table, const char* field) {
  if (!table.Active() || table.IsEmpty()) return false;
  const plat::db::Field* f = table.FindField(QLatin1String(field));
  return f != nullptr && !f->IsNull() && f->AsBoolean();
}

class DepartmentLookupEditor : public ui::LookupEditorFactory {
 public:
  // The fields are set before RunModal because showing the window triggers FormShow, which already
  // works with them. The editor is released only after RunModal has returned.
  void OpenForAdd(const ui::LookupAddRequest& request) override {
    auto* editor = new TFrm_Clt_DepartmentEdit1(request.owner);
    editor->EditMode = 0;
    editor->OwnerView = request.listView;
    editor->PresetName = request.presetName;
    plat::ui::RunModal(editor);
    plat::ui::ReleaseWindow(editor);
  }
};

}  // namespace

TFrm_Clt_DepartmentEdit1::TFrm_Clt_DepartmentEdit1(QWidget* owner) : ui::EditorForm(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_DepartmentEdit1"));
  setWindowTitle(QStringLiteral("部门资料"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  RecordTable = QStringLiteral("aa_department");
  RecordKeyField = QStringLiteral("departmentid");

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFrameShadow(QFrame::Raised);
  Label4 = MakeLabel(Panel1, "Label4", QStringLiteral("名称："));
  Edit1 = MakeEdit(Panel1, "Edit1", 200);
  Label3 = MakeLabel(Panel1, "Label3", QStringLiteral("助记码："));
  Edit5 = MakeEdit(Panel1, "Edit5", 200);
  // FillEmptyNameCode takes no argument, so the base form has to be told here which edit holds the
  // mnemonic code.
  SetNameCodeEdit(Edit5);
  Label5 = MakeLabel(Panel1, "Label5", QStringLiteral("负责人："));
  Edit2 = MakeEdit(Panel1, "Edit2", 50);
  Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("单据代号："));
  Edit4 = MakeEdit(Panel1, "Edit4", 10);
  Label2 = MakeLabel(Panel1, "Label2", QStringLiteral("备注："));
  Edit3 = MakeEdit(Panel1, "Edit3", 255);
  CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), Panel1);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

  auto* fields = new QVBoxLayout(Panel1);
  fields->setContentsMargins(12, 10, 12, 10);
  fields->setSpacing(4);
  // Screen order, which differs from the numbering of the edits: Edit5 comes second and Edit3
  // last. The tab order below and the Enter chain in eventFilter repeat this order, so change all
  // three together.
  const std::pair<QLabel*, QLineEdit*> rows[] = {
      {Label4, Edit1}, {Label3, Edit5}, {Label5, Edit2}, {Label1, Edit4}, {Label2, Edit3}};
  for (const auto& [label, edit] : rows) {
    fields->addWidget(label);
    fields->addWidget(edit);
    fields->addSpacing(4);
    edit->installEventFilter(this);
  }
  fields->addWidget(CheckBox1);
  fields->addStretch();

  // The inherited pointers are kept because FormShow enables the buttons and eventFilter moves the
  // focus to them. The column layout still has to be added to the window, which happens below.
  const ui::EditorButtons buttons = ui::MakeEditorButtons(this);
  BitBtn1 = buttons.saveAndNew;
  BitBtn2 = buttons.saveAndClose;
  BitBtn3 = buttons.cancel;

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(Panel1, 1);
  layout->addLayout(buttons.column);
  setFixedSize(352, 336);

  setTabOrder(Edit1, Edit5);
  setTabOrder(Edit5, Edit2);
  setTabOrder(Edit2, Edit4);
  setTabOrder(Edit4, Edit3);
  setTabOrder(Edit3, CheckBox1);
  setTabOrder(CheckBox1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { SaveAndNew(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SaveAndClose(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { close(); });
}

// Show events can come again, for example when a window is restored after being minimized. The
// flag limits FormShow to the first one; otherwise a reload could overwrite what the user has
// typed. It is set before the call, so a nested show event does not start a second run.
void TFrm_Clt_DepartmentEdit1::showEvent(QShowEvent* event) {
  ui::EditorForm::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_Clt_DepartmentEdit1::FormShow() {
  BitBtn1->setEnabled(core::HasRight(kDepartmentRightAdd));
  BitBtn2->setEnabled(core::HasRight(kDepartmentRightModify));
  // The id must be known before the load starts.
  RecordId = RecordIdFromOwner(RecordKeyField);
  StartLoadRecord();
}

// Leaving an edit is only observed, and the event still reaches the edit. Enter moves the focus
// instead and is consumed. Enter in Edit1, for instance, focuses Edit5, which makes Edit1 lose the
// focus and so runs Edit1Exit on the way.
bool TFrm_Clt_DepartmentEdit1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Edit1) Edit1Exit();
    if (watched == Edit5) Edit5Exit();
  }
  if (!ui::IsEnterKeyPress(event)) return ui::EditorForm::eventFilter(watched, event);
  if (watched == Edit1) {
    Edit5->setFocus();
  } else if (watched == Edit5) {
    Edit2->setFocus();
  } else if (watched == Edit2) {
    Edit4->setFocus();
  } else if (watched == Edit4) {
    Edit3->setFocus();
  } else if (watched == Edit3) {
    // A disabled button cannot take the focus, so the first enabled one is chosen: with only the
    // modify right, that is BitBtn2. FormShow never disables BitBtn3, which leaves it as the last
    // resort.
    if (BitBtn1->isEnabled()) {
      BitBtn1->setFocus();
    } else if (BitBtn2->isEnabled()) {
      BitBtn2->setFocus();
    } else {
      BitBtn3->setFocus();
    }
  } else {
    return ui::EditorForm::eventFilter(watched, event);
  }
  return true;
}

void TFrm_Clt_DepartmentEdit1::Edit1Exit() { FillEmptyNameCode(); }

// Leaving the code edit makes the same call as leaving the name, so a code the user has just
// erased is handled here too.
void TFrm_Clt_DepartmentEdit1::Edit5Exit() { FillEmptyNameCode(); }

// Mode 0 clears the controls for a new entry; other modes show the current row of FDM_Edit1, which
// must be loaded by then, or the fields come out blank.
void TFrm_Clt_DepartmentEdit1::ShowRecord(int mode) {
  if (mode == 0) {
    Edit1->setText(PresetName);
    // The preset serves one entry only: a second call with mode 0 starts with an empty name.
    PresetName.clear();
    Edit5->clear();
    Edit2->clear();
    Edit4->clear();
    Edit3->clear();
    CheckBox1->setChecked(false);
    return;
  }
  Edit1->setText(DepartmentFieldText(FDM_Edit1, "name"));
  Edit5->setText(DepartmentFieldText(FDM_Edit1, "namecode"));
  Edit2->setText(DepartmentFieldText(FDM_Edit1, "controller"));
  Edit4->setText(DepartmentFieldText(FDM_Edit1, "billmark"));
  Edit3->setText(DepartmentFieldText(FDM_Edit1, "remark"));
  CheckBox1->setChecked(DepartmentFieldFlag(FDM_Edit1, "useflag"));
}

QList<ui::RequiredField> TFrm_Clt_DepartmentEdit1::RequiredFields() const {
  ui::RequiredField name;
  name.edit = Edit1;
  name.caption = QStringLiteral("名称");
  return {name};
}

// Both lists are positional and must keep the same order: name, mnemonic code, person in charge,
// bill mark, remark, flag. The first comes from the controls and the second from FDM_Edit1, so the
// request carries the new and the loaded state side by side. Without a loaded row the second holds
// empty texts and false.
void TFrm_Clt_DepartmentEdit1::PrepareSave() {
  m_request.saveMode = SaveAction;
  m_request.recordId = RecordId;
  m_request.values = {Edit1->text(), Edit5->text(), Edit2->text(),
                      Edit4->text(), Edit3->text(), CheckBox1->isChecked()};
  m_request.loaded = {
      DepartmentFieldText(FDM_Edit1, "name"),       DepartmentFieldText(FDM_Edit1, "namecode"),
      DepartmentFieldText(FDM_Edit1, "controller"), DepartmentFieldText(FDM_Edit1, "billmark"),
      DepartmentFieldText(FDM_Edit1, "remark"),     DepartmentFieldFlag(FDM_Edit1, "useflag")};
}

// Reads no controls; what PrepareSave stored is what gets saved.
QString TFrm_Clt_DepartmentEdit1::SaveRecord() { return SaveDepartment(m_request, &FDM_Edit1); }

// The key is the table name, the same as RecordTable above. One factory object serves every
// request, and each OpenForAdd creates its own window.
void RegisterDepartmentLookupEditor() {
  ui::LookupEditors::Register(QStringLiteral("aa_department"), std::make_shared<DepartmentLookupEditor>());
}

}  // namespace basedata

#include "moc_TFrm_Clt_DepartmentEdit1.cpp"
