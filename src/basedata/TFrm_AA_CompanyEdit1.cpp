/*
 * Edits one counterparty: name, mnemonic code, number, category, remark and disabled flag.
 * FormShow starts two loads, one for the category tree and one for the record, and ShowRecord
 * fills the fields from the row or from the presets of a new entry. For a save, PrepareSave copies
 * the fields into m_request, and SaveRecord works from that copy without reading a widget. The
 * category lives in Box_Goodstype as a pair, the id in its tag and the name in its text, which the
 * handlers change together.
 */
#include "basedata/TFrm_AA_CompanyEdit1.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/base/AppException.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "settings/SettingsValues.h"
#include "ui/common/EnterKey.h"

namespace basedata {
namespace {

// The add and modify codes share the number 5 and differ only in the action; FormShow uses them to
// enable the save buttons.
const QString kCompanyAddRight = core::RightCode(5, core::kRightAdd);
const QString kCompanyModifyRight = core::RightCode(5, core::kRightModify);
// QPlainTextEdit has no maximum length of its own, so the textChanged handler in the constructor
// enforces this one.
constexpr int kCompanyRemarkLength = 255;
// Wide enough for the code box's whole hint "单位编号为空，保存新增时系统自动编号".
constexpr int kFieldWidth = 254;

// Red is used for the labels of the name and the number, the same two fields that RequiredFields
// lists.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int top, bool red = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(12, top, kFieldWidth, 18);
  if (red) label->setStyleSheet(QStringLiteral("color: red;"));
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, int maxLength, int top, bool red = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  edit->setGeometry(12, top, kFieldWidth, 24);
  if (red) edit->setStyleSheet(QStringLiteral("color: red;"));
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int top) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  // The left edge is 254 + 43 = 297. The panel ends at 8 + 254 + 24 = 286, which leaves a gap of
  // 11 pixels.
  button->setGeometry(kFieldWidth + 43, top, 90, 36);
  return button;
}

}  // namespace

// Changes only the letters a to z, by subtracting 32 from the code: 'a' (97) becomes 'A' (65), and
// "ab公司" becomes "AB公司". Accented, full-width and Chinese characters stay as they are, and the
// length never changes.
QString UpperCaseLatin(const QString& text) {
  QString result = text;
  for (QChar& c : result) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  }
  return result;
}

TFrm_AA_CompanyEdit1::TFrm_AA_CompanyEdit1(QWidget* owner) : RecordEditor(owner) {
  setObjectName(QStringLiteral("Frm_AA_CompanyEdit1"));
  setWindowTitle(QStringLiteral("往来单位资料"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(kFieldWidth + 142, 464);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFrameShape(QFrame::Panel);
  Panel2->setFrameShadow(QFrame::Raised);
  Panel2->setGeometry(8, 8, kFieldWidth + 24, 448);
  Label11 = MakeLabel(Panel2, QStringLiteral("Label11"), QStringLiteral("单位名称："), 12, true);
  Edit1 = MakeEdit(Panel2, QStringLiteral("Edit1"), 200, 42, true);
  Label14 = MakeLabel(Panel2, QStringLiteral("Label14"), QStringLiteral("助记码："), 80);
  Edit2 = MakeEdit(Panel2, QStringLiteral("Edit2"), 200, 110);
  // Names Edit2 as the mnemonic box; Edit1Exit and Edit2Exit later call FillEmptyNameCode.
  SetNameCodeEdit(Edit2);
  Label1 = MakeLabel(Panel2, QStringLiteral("Label1"), QStringLiteral("单位编号："), 148, true);
  Edit3 = MakeEdit(Panel2, QStringLiteral("Edit3"), 50, 178, true);
  Edit3->setPlaceholderText(QStringLiteral("单位编号为空，保存新增时系统自动编号"));
  Label3 = MakeLabel(Panel2, QStringLiteral("Label3"), QStringLiteral("类别："), 216);
  Box_Goodstype = new plat::ui::PopupEdit(Panel2);
  Box_Goodstype->setObjectName(QStringLiteral("Box_Goodstype"));
  Box_Goodstype->setGeometry(12, 246, kFieldWidth, 24);
  Label21 = MakeLabel(Panel2, QStringLiteral("Label21"), QStringLiteral("备注："), 284);
  Memo1 = new QPlainTextEdit(Panel2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(12, 314, kFieldWidth, 54);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), Panel2);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(12, 384, kFieldWidth, 20);
  // Sample text only: ShowRecord replaces it for a loaded row and hides the label for a new one.
  LB_UpdateLog = new QLabel(QStringLiteral("管理员最后更新于2020-03-19 12:36:00"), Panel2);
  LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
  LB_UpdateLog->setGeometry(7, 418, kFieldWidth + 12, 18);
  LB_UpdateLog->setStyleSheet(QStringLiteral("color: maroon;"));

  AID_Tree = new plat::ui::ActivityIndicator(this);
  AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
  AID_Tree->SetColor(Qt::darkGray);
  AID_Tree->setGeometry(kFieldWidth + 96, 20, 32, 32);
  AID_Tree->hide();

  BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("保存新增(&S)"), 332);
  BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("保存退出(&A)"), 376);
  BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("取消退出(&C)"), 420);

  // The category drop-down: the tree and a strip with 清空数据 and 退出.
  PL_TreeView = new QFrame(this);
  PL_TreeView->setObjectName(QStringLiteral("PL_TreeView"));
  PL_TreeView->resize(300, 260);
  PL_TreeView->hide();
  TreeView1 = new QTreeWidget(PL_TreeView);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setToolTip(QStringLiteral("双击或回车选择类别......"));
  Panel7 = new QFrame(PL_TreeView);
  Panel7->setObjectName(QStringLiteral("Panel7"));
  Panel7->setFixedHeight(30);
  SpBtClear = new QToolButton(Panel7);
  SpBtClear->setObjectName(QStringLiteral("SpBtClear"));
  SpBtClear->setText(QStringLiteral("清空数据"));
  SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
  SpBtClear->setAutoRaise(true);
  SpBtClear->setFixedSize(80, 24);
  SpBtClose = new QToolButton(Panel7);
  SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
  SpBtClose->setText(QStringLiteral("退出"));
  SpBtClose->setAutoRaise(true);
  SpBtClose->setFixedSize(60, 24);
  auto* strip = new QHBoxLayout(Panel7);
  strip->setContentsMargins(2, 3, 2, 3);
  strip->addWidget(SpBtClear);
  strip->addStretch();
  strip->addWidget(SpBtClose);
  auto* popup = new QVBoxLayout(PL_TreeView);
  popup->setContentsMargins(0, 0, 0, 0);
  popup->setSpacing(0);
  popup->addWidget(TreeView1, 1);
  popup->addWidget(Panel7);
  // Makes the panel the drop-down of the category box; the tree and strip handlers close it again
  // through ClosePopup.
  Box_Goodstype->SetPopupControl(PL_TreeView);

  ConnectRecordButtons();
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
  connect(SpBtClear, &QToolButton::clicked, this, [this] { SpBtClearClick(); });
  connect(SpBtClose, &QToolButton::clicked, this, [this] { SpBtCloseClick(); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = Memo1->toPlainText();
    if (text.size() > kCompanyRemarkLength) {
      // Setting the text fires textChanged again, but the second pass finds exactly 255 characters
      // and stops. It also puts the cursor at the start, so the next line moves it back to the end
      // for further typing.
      Memo1->setPlainText(text.left(kCompanyRemarkLength));
      Memo1->moveCursor(QTextCursor::End);
    }
  });
  for (QObject* watched :
       {static_cast<QObject*>(Edit1), static_cast<QObject*>(Edit2), static_cast<QObject*>(Edit3),
        static_cast<QObject*>(Box_Goodstype->Edit()), static_cast<QObject*>(TreeView1)}) {
    // The category box is watched through its inner edit, because that is the widget that receives
    // the keys.
    watched->installEventFilter(this);
  }
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, Box_Goodstype->Edit());
  setTabOrder(Box_Goodstype->Edit(), Memo1);
  setTabOrder(Memo1, CheckBox1);
  setTabOrder(CheckBox1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
}

void TFrm_AA_CompanyEdit1::FormShow() {
  EnableSaveButtons(kCompanyAddRight, kCompanyModifyRight);
  // Must come before StartLoadRecord, since LoadRecord builds its filter from RecordId.
  RecordId = RecordIdFromOwner(QStringLiteral("companyid"));
  // The two loads may finish in either order: ShowRecord takes the category name from the record's
  // own by_companytype column, not from the tree.
  StartLoadTypeTree();
  StartLoadRecord();
}

// Fetches the single row by its key; RecordId 42 gives the filter "companyid=42". The field list
// has to supply every column that ShowRecord reads, including by_companytype and updateop.
void TFrm_AA_CompanyEdit1::LoadRecord() {
  core::OpenQueryToMemTable(&FDM_Edit1, core::CompanyListFrom, core::CompanyListFields,
                            QStringLiteral("companyid asc"), QStringLiteral("companyid"),
                            QStringLiteral("companyid=") + QString::number(RecordId));
}

// Mode 0 prepares a blank entry from the presets; other modes show the row in FDM_Edit1.
void TFrm_AA_CompanyEdit1::ShowRecord(int mode) {
  if (mode == 0) {
    Edit1->setText(PresetName);
    // The preset name serves once, so a further blank entry in this dialog starts without it. The
    // preset category is kept and applies again.
    PresetName.clear();
    Edit2->clear();
    Edit3->clear();
    Memo1->clear();
    CheckBox1->setChecked(false);
    Box_Goodstype->SetTag(PresetTypeId);
    Box_Goodstype->SetText(PresetTypeName);
    LB_UpdateLog->hide();
    return;
  }
  auto text = [this](const char* field) {
    return FDM_Edit1.FieldByName(QString::fromLatin1(field)).AsString();
  };
  Edit1->setText(text("name"));
  Edit2->setText(text("namecode"));
  Edit3->setText(text("tablecode"));
  // PrepareSave saves the tag, not the text, so the id must be set along with the name.
  Box_Goodstype->SetTag(FDM_Edit1.FieldByName(QStringLiteral("companytypeid")).AsInteger());
  Box_Goodstype->SetText(text("by_companytype"));
  Memo1->setPlainText(text("remark"));
  // A true useflag ticks the box labelled 停用标志, so true means the counterparty is disabled,
  // despite the field's name.
  CheckBox1->setChecked(FDM_Edit1.FieldByName(QStringLiteral("useflag")).AsBoolean());
  LB_UpdateLog->setText(text("updateop") + QStringLiteral("最后更新于") + text("updatetime"));
}

// Runs when the name box loses focus and again before a save. Upper-casing comes first, so that
// the mnemonic is filled after the name has its final form.
void TFrm_AA_CompanyEdit1::Edit1Exit() {
  if (settings::UpperCaseNames.load()) {
    const QString upper = UpperCaseLatin(Edit1->text());
    // Setting the text moves the cursor to the end and resets the undo history, so it is skipped
    // when nothing changes.
    if (upper != Edit1->text()) Edit1->setText(upper);
  }
  FillEmptyNameCode();
}

void TFrm_AA_CompanyEdit1::Edit2Exit() { FillEmptyNameCode(); }

// Takes over the current tree node and moves on to the remark. A node with id 7 sets tag 7 and its
// caption; an id below 1, which is also what a node without stored data yields, clears the
// category. With no current node the old choice stays and only the popup closes.
void TFrm_AA_CompanyEdit1::TreeView1DblClick() {
  if (QTreeWidgetItem* item = TreeView1->currentItem()) {
    const int id = item->data(0, Qt::UserRole).toInt();
    if (id < 1) {
      Box_Goodstype->SetText(QString());
      Box_Goodstype->SetTag(0);
    } else {
      Box_Goodstype->SetTag(id);
      Box_Goodstype->SetText(item->text(0));
    }
  }
  Box_Goodstype->ClosePopup();
  Memo1->setFocus();
}

// Clears id and name together, then returns to the category box, whereas choosing a node moves on
// to the remark.
void TFrm_AA_CompanyEdit1::SpBtClearClick() {
  Box_Goodstype->SetTag(0);
  Box_Goodstype->SetText(QString());
  SpBtCloseClick();
}

void TFrm_AA_CompanyEdit1::SpBtCloseClick() {
  Box_Goodstype->ClosePopup();
  Box_Goodstype->Edit()->setFocus();
  Box_Goodstype->Edit()->setCursorPosition(static_cast<int>(Box_Goodstype->Text().size()));
}

// Enter walks from name to mnemonic, number, category and remark, and in the tree it picks the
// current node. Those key presses are consumed so that the dialog does not act on them too.
// Focus-out events are passed on, because the edits need them. Memo1 is not watched, so Enter
// still starts a new line there.
bool TFrm_AA_CompanyEdit1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Edit1) Edit1Exit();
    if (watched == Edit2) Edit2Exit();
  } else if (ui::IsEnterKeyPress(event)) {
    if (watched == Edit1) {
      Edit2->setFocus();
      return true;
    }
    if (watched == Edit2) {
      Edit3->setFocus();
      return true;
    }
    if (watched == Edit3) {
      Box_Goodstype->Edit()->setFocus();
      return true;
    }
    if (watched == Box_Goodstype->Edit()) {
      Memo1->setFocus();
      return true;
    }
    if (watched == TreeView1) {
      TreeView1DblClick();
      return true;
    }
  }
  return ui::EditorForm::eventFilter(watched, event);
}

QList<ui::RequiredField> TFrm_AA_CompanyEdit1::RequiredFields() const {
  // The entries differ only in the last flag, set for the number, whose placeholder promises an
  // automatic number when a new entry leaves it empty.
  return {{Edit1, QString(), Label11, true, false}, {Edit3, QString(), Label1, true, true}};
}

// A save straight from the name box (Alt+S) has not left it: the name gets
// its upper case here as well.
void TFrm_AA_CompanyEdit1::LeaveFieldsForSave() { Edit1Exit(); }

void TFrm_AA_CompanyEdit1::PrepareSave() {
  // Starts from a fresh request, so nothing is carried over from an earlier save attempt.
  m_request = CounterpartySaveRequest();
  m_request.saveAction = SaveAction;
  m_request.recordId = RecordId;
  m_request.repeatByName = settings::CompanyRepeatByName.load();
  m_request.operatorName = core::CurrentStaffName;
  // The values are matched by position: name, mnemonic, number, category id, remark, disabled
  // flag. A change in the order of the struct's members must be repeated here.
  m_request.shown = {Edit1->text(),        Edit2->text(),        Edit3->text(),
                     Box_Goodstype->Tag(), Memo1->toPlainText(), CheckBox1->isChecked()};
  m_request.loaded.reset();
  // Stays true only if the dataset is open and LoadedCounterparty below can read it.
  m_loadedKnown = FDM_Edit1.Active();
  try {
    m_request.loaded = LoadedCounterparty(FDM_Edit1);
  } catch (const std::exception&) {
    // A row that cannot be read is no known state: SaveRecord refuses an update then.
    m_loadedKnown = false;
  }
}

QString TFrm_AA_CompanyEdit1::SaveRecord() {
  // An update after a failed record load has nothing to compare with.
  if (m_request.saveAction > 1 && !m_loadedKnown) {
    throw plat::AppException(QStringLiteral("the counterparty record was not loaded"));
  }
  return SaveCounterparty(m_request, FDM_Edit1);
}

void TFrm_AA_CompanyEdit1::StartLoadTypeTree() {
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_CompanyEdit1::LoadTypeTreeThread).Start();
}

// Runs on a worker, so each widget change goes through TMySyncProcedure; Qt widgets may be touched
// only on the GUI thread. The rows are complete in m_typeRows before FillTypeTree is asked to read
// them.
void TFrm_AA_CompanyEdit1::LoadTypeTreeThread() {
  using plat::ui::TMySyncProcedure;
  TMySyncProcedure<bool>(this, &TFrm_AA_CompanyEdit1::ShowTreeBusy, true).Sync();
  try {
    core::OpenQueryToMemTable(&m_typeRows, QStringLiteral("aa_companytype"), QStringLiteral("*"),
                              QStringLiteral("tablecode asc"), QStringLiteral("companytypeid"), QString());
    TMySyncProcedure<>(this, &TFrm_AA_CompanyEdit1::FillTypeTree).Sync();
  } catch (...) {
    // The query has logged its failure; the tree keeps what it shows.
  }
  // Placed after the catch, so the indicator stops whether the query succeeded or failed.
  TMySyncProcedure<bool>(this, &TFrm_AA_CompanyEdit1::ShowTreeBusy, false).Sync();
}

void TFrm_AA_CompanyEdit1::ShowTreeBusy(bool busy) {
  AID_Tree->setVisible(busy);
  AID_Tree->SetAnimate(busy);
}

// TreeView1DblClick expects each node's type id under Qt::UserRole in column 0, so the filling and
// that handler must agree on this.
void TFrm_AA_CompanyEdit1::FillTypeTree() { FillTypeTreeWidget(*TreeView1, ReadTypeNodes(m_typeRows)); }

}  // namespace basedata

#include "moc_TFrm_AA_CompanyEdit1.cpp"
