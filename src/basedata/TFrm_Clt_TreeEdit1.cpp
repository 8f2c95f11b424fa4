/*
 * Edits the name and code of one category node and writes them to the table the opener names. The
 * opener sets the mode, table, key field and ids, and for an edit also the two texts, before the
 * window is shown. FormShow then records the starting texts, and Changed compares the fields with
 * them. SaveNode moves these originals forward after each successful write, which is what lets a
 * close pass without a question. Every close goes through reject and ConfirmClose, which may call
 * SaveNode itself.
 */
#include "basedata/TFrm_Clt_TreeEdit1.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "basedata/CategoryNodeWriter.h"
#include "core/PinyinInitials.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/ui/Prompts.h"
#include "ui/common/EditorButtons.h"
#include "ui/common/EnterKey.h"

namespace basedata {

TFrm_Clt_TreeEdit1::TFrm_Clt_TreeEdit1(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_TreeEdit1"));
  setWindowTitle(QStringLiteral("分类资料"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFrameShadow(QFrame::Raised);
  Label4 = new QLabel(QStringLiteral("名称："), Panel1);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setStyleSheet(QStringLiteral("color: red;"));
  Edit1 = new QLineEdit(Panel1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(50);
  Edit1->setStyleSheet(QStringLiteral("color: red;"));
  Label1 = new QLabel(QStringLiteral("编号："), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(QStringLiteral("(新增时留空，系统自动编号)"), Panel1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setStyleSheet(QStringLiteral("color: grey;"));
  Edit2 = new QLineEdit(Panel1);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setMaxLength(50);
  // The filter catches Enter in both fields before QDialog sees it and presses its default button.
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);

  auto* codeRow = new QHBoxLayout;
  codeRow->setSpacing(2);
  codeRow->addWidget(Label1);
  codeRow->addWidget(Label2);
  codeRow->addStretch();
  auto* fields = new QVBoxLayout(Panel1);
  fields->setContentsMargins(12, 10, 12, 10);
  fields->addWidget(Label4);
  fields->addWidget(Edit1);
  fields->addSpacing(10);
  fields->addLayout(codeRow);
  fields->addWidget(Edit2);
  fields->addStretch();

  const ui::EditorButtons buttons = ui::MakeEditorButtons(this);
  BitBtn1 = buttons.saveAndNew;
  BitBtn2 = buttons.saveAndClose;
  BitBtn3 = buttons.cancel;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(Panel1, 1);
  layout->addLayout(buttons.column);
  setFixedSize(352, 183);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { SaveNode(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    // After a successful save the originals equal the fields, so the close raises no second
    // question. After a failed one the window stays open.
    if (SaveNode()) close();
  });
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    SkipSavePrompt = true;
    close();
  });
}

void TFrm_Clt_TreeEdit1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_Clt_TreeEdit1::FormShow() {
  // The goods categories are governed by right module 7, any other table by module 4. Save-and-new
  // needs the add right, save-and-close the modify right.
  const bool goods = TableName == QLatin1String("aa_goodstype");
  BitBtn1->setEnabled(
      core::HasRight(goods ? core::RightCode(7, core::kRightAdd) : core::RightCode(4, core::kRightAdd)));
  BitBtn2->setEnabled(core::HasRight(goods ? core::RightCode(7, core::kRightModify)
                                           : core::RightCode(4, core::kRightModify)));
  // In mode 2 the opener's texts are the starting point. In the add modes the originals are empty,
  // so any text in either field counts as a change.
  if (EditMode > 1) {
    OriginalName = Edit1->text();
    OriginalCode = Edit2->text();
  } else {
    OriginalName.clear();
    OriginalCode.clear();
  }
  SkipSavePrompt = false;
  // After the dialog has given its first child the focus (which selects the text).
  QMetaObject::invokeMethod(
      this,
      [this] {
        Edit1->setFocus();
        Edit1->deselect();
        Edit1->setCursorPosition(static_cast<int>(Edit1->text().size()));
      },
      Qt::QueuedConnection);
}

// Enter moves from the name to the code and then to the first usable button. It only sets the
// focus there; nothing is saved until that button is pressed.
bool TFrm_Clt_TreeEdit1::eventFilter(QObject* watched, QEvent* event) {
  if (!ui::IsEnterKeyPress(event)) return QDialog::eventFilter(watched, event);
  if (watched == Edit1) {
    Edit2->setFocus();
    return true;
  }
  if (watched == Edit2) {
    if (BitBtn1->isEnabled() && !BitBtn1->isHidden()) {
      BitBtn1->setFocus();
    } else if (BitBtn2->isEnabled()) {
      BitBtn2->setFocus();
    } else {
      BitBtn3->setFocus();
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool TFrm_Clt_TreeEdit1::Changed() const {
  return Edit1->text() != OriginalName || Edit2->text() != OriginalCode;
}

bool TFrm_Clt_TreeEdit1::SaveNode() {
  const QString name = Edit1->text();
  const QString code = Edit2->text();
  if (name.isEmpty()) {
    plat::ui::Prompt::Info(QStringLiteral("名称不能为空！"));
    Edit1->setFocus();
    return false;
  }
  // Modes 0 and 1 take the same path, because the place of the new node is already decided by
  // ParentId.
  if (EditMode <= 1) {
    CategoryNodeInsert node;
    node.table = TableName;
    node.keyField = KeyFieldName;
    node.name = name;
    node.namecode = core::GetPinyinInitials(name);
    node.parentId = ParentId;
    node.code = code;
    const QString result = InsertNewNode(node);
    if (!result.isEmpty()) {
      plat::ui::Prompt::Info(result);
      return false;
    }
    // Prepares for the next node: the name is emptied and the code stays. After saving name A with
    // code 05, fields and originals both hold "" and 05, so Changed() is false.
    Edit1->clear();
    OriginalName.clear();
    OriginalCode = Edit2->text();
    Edit1->setFocus();
    Saved = true;
    return true;
  }
  // Nothing to write counts as success, and Saved keeps its value, so an untouched node causes no
  // reload.
  if (name == OriginalName && code == OriginalCode) return true;
  // Each text is passed with a flag telling whether it differs from the original. Renaming A to B
  // with code 05 untouched passes true for the name and false for the code.
  const QString result = UpdateCategoryNode(TableName, KeyFieldName, NodeId, name, name != OriginalName, code,
                                            code != OriginalCode);
  if (!result.isEmpty()) {
    plat::ui::Prompt::Info(result);
    return false;
  }
  // Reached only after a successful update. After a failure the old originals remain, so a later
  // close still asks about the changes.
  OriginalName = name;
  OriginalCode = code;
  Saved = true;
  return true;
}

bool TFrm_Clt_TreeEdit1::ConfirmClose() {
  if (!Changed() || SkipSavePrompt) return true;
  const QPushButton* save = EditMode == 0 ? BitBtn1 : BitBtn2;
  // Without the right to save, a Yes could not be carried out, so the window closes without asking
  // and the edits are dropped.
  if (!save->isEnabled()) return true;
  switch (plat::ui::Prompt::QuestionCancel(QStringLiteral("当前数据已更改，是否保存？"))) {
    case plat::ui::Answer::No:
      return true;
    case plat::ui::Answer::Yes:
      // Yes closes the window only if the save succeeds; with an empty name, for example, SaveNode
      // shows its message and the window stays open.
      return SaveNode();
    default:
      return false;
  }
}

// close() ends up here as well, because QDialog's close event calls reject(). Not passing the call
// on is what keeps the window open.
void TFrm_Clt_TreeEdit1::reject() {
  if (ConfirmClose()) QDialog::reject();
}

}  // namespace basedata

#include "moc_TFrm_Clt_TreeEdit1.cpp"
