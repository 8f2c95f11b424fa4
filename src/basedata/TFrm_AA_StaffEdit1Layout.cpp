// The staff editor's controls: the identity page, the rights page, the
// labels and the tab order.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "basedata/StaffRightsGrid.h"
#include "basedata/TFrm_AA_StaffEdit1.h"
#include "core/Globals.h"
#include "core/PinyinInitials.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/LabelCaptions.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "records/SaveEngine.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/LookupEditors.h"
#include "ui/common/TFrm_AA_OneQuery.h"

namespace basedata {
namespace {

// Right alignment sets each caption against the control on its right. The parent owns the label,
// so a caller may drop the returned pointer, as the caption loop in the constructor does.
QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, bool red = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (red) label->setStyleSheet(QStringLiteral("color: red;"));
  return label;
}

// The limit counts UTF-16 units and applies to text set by code as well as to typing: with a limit
// of 50, a stored value of 60 units is shown cut to its first 50.
QLineEdit* MakeEdit(const QString& name, int maxLength, QWidget* parent, bool red = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  if (red) edit->setStyleSheet(QStringLiteral("color: red;"));
  return edit;
}

// An empty date is represented by kNoDate, because a QDateEdit cannot hold a null value. Minimum,
// start value and kNoDate must stay the same date: the special text appears only while the value
// equals the minimum, so a different minimum would show 1800-01-01 instead of a blank.
QDateEdit* MakeDate(const QString& name, QWidget* parent) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(name);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit->setCalendarPopup(true);
  edit->setMinimumDate(TFrm_AA_StaffEdit1::kNoDate);
  // A single space, since an empty special text turns the feature off and the date itself would
  // appear.
  edit->setSpecialValueText(QStringLiteral(" "));
  edit->setDate(TFrm_AA_StaffEdit1::kNoDate);
  return edit;
}

// The list only offers suggestions: the box is editable, so other text can be typed, and NoInsert
// keeps Enter from adding that text to the list.
QComboBox* MakeCombo(const QString& name, const QStringList& items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  // Must follow addItems, which selects the first item of a box that was empty. Without this reset
  // a new Box_Sex would start on its first entry rather than blank.
  box->setCurrentIndex(-1);
  return box;
}

QCheckBox* MakeCheck(const QString& name, const QString& text, QWidget* parent, bool redBold = false) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  if (redBold) box->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  return box;
}

}  // namespace

// Creates the controls first and wires them afterwards. The control pointers have no value until
// they are assigned here, so the button connections, the event filters and the tab order have to
// stay at the end. Edit1 and the three BitBtn pointers are inherited, and this constructor fills
// them too.
TFrm_AA_StaffEdit1::TFrm_AA_StaffEdit1(QWidget* owner) : RecordEditor(owner) {
  setObjectName(QStringLiteral("Frm_AA_StaffEdit1"));
  setWindowTitle(QStringLiteral("员工资料"));
  // setWindowFlags replaces the whole set of flags, so Qt::Dialog has to be repeated here.
  // Minimize and maximize are not requested, in keeping with the fixed size.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  // The width adds up from fixed parts: 918 less two margins of 8 leaves 902, and the tab control
  // (794) and the side panel (100) leave 8 for the gap between them. Change these numbers
  // together.
  setFixedSize(918, 521);
  RecordTable = QStringLiteral("aa_staff");
  RecordKeyField = QStringLiteral("staffid");

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 8);
  auto* leftColumn = new QVBoxLayout;
  outer->addLayout(leftColumn);

  // Top band: name, mnemonic code, staff number, telephone.
  GridPanel1 = new QFrame(this);
  GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
  auto* top = new QGridLayout(GridPanel1);
  top->setContentsMargins(0, 0, 0, 4);
  Label11 = MakeLabel(QStringLiteral("Label11"), QStringLiteral("员工姓名："), GridPanel1, true);
  Edit1 = MakeEdit(QStringLiteral("Edit1"), 200, GridPanel1, true);
  Label14 = MakeLabel(QStringLiteral("Label14"), QStringLiteral("助记码："), GridPanel1);
  Edit2 = MakeEdit(QStringLiteral("Edit2"), 200, GridPanel1);
  // Tells the base class which edit holds the mnemonic code, so Edit2 must already exist.
  SetNameCodeEdit(Edit2);
  Label1 = MakeLabel(QStringLiteral("Label1"), QStringLiteral("员工编号："), GridPanel1, true);
  Edit3 = MakeEdit(QStringLiteral("Edit3"), 50, GridPanel1, true);
  // A placeholder is not part of the text: while the hint is visible, Edit3->text() is still
  // empty.
  Edit3->setPlaceholderText(QStringLiteral("员工编号为空，保存新增时系统自动编号"));
  Label2 = MakeLabel(QStringLiteral("Label2"), QStringLiteral("联系电话："), GridPanel1);
  Edit4 = MakeEdit(QStringLiteral("Edit4"), 100, GridPanel1);
  top->addWidget(Label11, 0, 0);
  top->addWidget(Edit1, 0, 1);
  top->addWidget(Label14, 0, 2);
  top->addWidget(Edit2, 0, 3);
  top->addWidget(Label1, 1, 0);
  top->addWidget(Edit3, 1, 1);
  top->addWidget(Label2, 1, 2);
  top->addWidget(Edit4, 1, 3);
  // The two edit columns share the spare width equally, while the caption columns keep at least 80
  // pixels, which lines up the edits of both rows.
  top->setColumnStretch(1, 1);
  top->setColumnStretch(3, 1);
  top->setColumnMinimumWidth(0, 80);
  top->setColumnMinimumWidth(2, 80);
  leftColumn->addWidget(GridPanel1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFixedWidth(794);
  leftColumn->addWidget(PageControl1, 1);

  // Page 基本信息: label and control pairs, three to a row.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* sheet1 = new QVBoxLayout(TabSheet1);
  GridPanel2 = new QFrame(TabSheet1);
  GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
  sheet1->addWidget(GridPanel2);
  auto* grid = new QGridLayout(GridPanel2);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(8);
  Edit_D1 = MakeDate(QStringLiteral("Edit_D1"), GridPanel2);
  Box_Sex = MakeCombo(QStringLiteral("Box_Sex"),
                      {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")}, GridPanel2);
  Edit5 = MakeEdit(QStringLiteral("Edit5"), 50, GridPanel2);
  // Starts without entries; being editable, it accepts typed text even while the list is empty.
  Box_EDU = MakeCombo(QStringLiteral("Box_EDU"), {}, GridPanel2);
  Edit6 = MakeEdit(QStringLiteral("Edit6"), 50, GridPanel2);
  Edit7 = MakeEdit(QStringLiteral("Edit7"), 50, GridPanel2);
  Edit8 = MakeEdit(QStringLiteral("Edit8"), 50, GridPanel2);
  Box_Department = new plat::ui::PopupEdit(GridPanel2);
  Box_Department->setObjectName(QStringLiteral("Box_Department"));
  Edit_D2 = MakeDate(QStringLiteral("Edit_D2"), GridPanel2);
  Edit_D3 = MakeDate(QStringLiteral("Edit_D3"), GridPanel2);
  Edit9 = MakeEdit(QStringLiteral("Edit9"), 50, GridPanel2);
  Edit10 = MakeEdit(QStringLiteral("Edit10"), 50, GridPanel2);
  Edit11 = MakeEdit(QStringLiteral("Edit11"), 50, GridPanel2);
  Edit12 = MakeEdit(QStringLiteral("Edit12"), 50, GridPanel2);
  Edit13 = MakeEdit(QStringLiteral("Edit13"), 50, GridPanel2);
  Edit14 = MakeEdit(QStringLiteral("Edit14"), 50, GridPanel2);
  Memo1 = new QPlainTextEdit(GridPanel2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Otherwise Tab would insert a tab character and the keyboard path would end in the memo instead
  // of going on to the check boxes.
  Memo1->setTabChangesFocus(true);
  // One caption with its control. The column is that of the caption, and the control goes one
  // column further right; span counts caption and control pairs, not grid columns.
  struct Pair {
    const char* label;
    const char* caption;
    QWidget* control;
    int row;
    int column;
    int span;
  };
  const Pair pairs[] = {
      {"Label3", "出生日期：", Edit_D1, 0, 0, 1},  {"Label4", "性别：", Box_Sex, 0, 2, 1},
      {"Label5", "籍贯：", Edit5, 0, 4, 1},        {"Label6", "学历：", Box_EDU, 1, 0, 1},
      {"Label7", "专业：", Edit6, 1, 2, 1},        {"Label8", "毕业院校：", Edit7, 1, 4, 1},
      {"Label9", "职务：", Edit8, 2, 0, 1},        {"Label10", "部门：", Box_Department, 2, 2, 1},
      {"Label12", "入职日期：", Edit_D2, 2, 4, 1}, {"Label13", "离职日期：", Edit_D3, 3, 0, 1},
      {"Label15", "身份证号：", Edit9, 3, 2, 3},   {"Label16", "邮编：", Edit10, 4, 0, 1},
      {"Label17", "地址：", Edit11, 4, 2, 3},      {"Label18", "微信：", Edit12, 5, 0, 1},
      {"Label19", "邮箱：", Edit13, 5, 2, 1},      {"Label20", "QQ：", Edit14, 5, 4, 1},
  };
  for (const Pair& pair : pairs) {
    // The captions are Chinese and must be decoded as UTF-8; Latin-1 is enough for the object
    // names, which are plain ASCII.
    grid->addWidget(MakeLabel(QString::fromLatin1(pair.label), QString::fromUtf8(pair.caption), GridPanel2),
                    pair.row, pair.column);
    // Converts pairs to grid columns: span 1 gives 1 column, span 2 would give 3, namely the
    // control, the next caption column and the next control column. For Edit8, caption column 0
    // puts the control in column 1.
    grid->addWidget(pair.control, pair.row, pair.column + 1, 1, pair.span * 2 - 1);
  }
  auto* remarkLabel = MakeLabel(QStringLiteral("Label21"), QStringLiteral("备注："), GridPanel2);
  // Replaces the vertical centring from MakeLabel, so that the caption stands at the top of the
  // taller memo.
  remarkLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(remarkLabel, 6, 0);
  // The memo takes rows 6 to 8, so the check boxes begin at row 9 and the update line at row 10. A
  // new row above the memo means moving all of these.
  grid->addWidget(Memo1, 6, 1, 3, 5);
  Memo1->setFixedHeight(80);
  auto* flags = new QHBoxLayout;
  CB_GLY = MakeCheck(QStringLiteral("CB_GLY"), QStringLiteral("管理员标志"), GridPanel2, true);
  CB_JBR = MakeCheck(QStringLiteral("CB_JBR"), QStringLiteral("经办人标志"), GridPanel2);
  CB_LZ = MakeCheck(QStringLiteral("CB_LZ"), QStringLiteral("离职标志"), GridPanel2);
  flags->addWidget(CB_GLY);
  flags->addWidget(CB_JBR);
  flags->addWidget(CB_LZ);
  flags->addStretch(1);
  grid->addLayout(flags, 9, 1, 1, 5);
  LB_UpdateLog = new QLabel(QStringLiteral("管理员最后更新于2020-03-19 12:36:00"), GridPanel2);
  LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
  LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LB_UpdateLog->setStyleSheet(QStringLiteral("color: maroon;"));
  grid->addWidget(LB_UpdateLog, 10, 0, 1, 6);
  for (int c : {1, 3, 5}) grid->setColumnStretch(c, 1);
  for (int c : {0, 2, 4}) grid->setColumnMinimumWidth(c, 70);
  sheet1->addStretch(1);
  // The page was created without a parent; addTab makes the tab control its owner. TabSheet2 below
  // is handled the same way.
  PageControl1->addTab(TabSheet1, QStringLiteral("基本信息"));

  // Page 权限设置: the rights grid.
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* sheet2 = new QVBoxLayout(TabSheet2);
  sheet2->setContentsMargins(0, 0, 0, 0);
  Panel7 = new QFrame(TabSheet2);
  Panel7->setObjectName(QStringLiteral("Panel7"));
  auto* panel7 = new QVBoxLayout(Panel7);
  panel7->setContentsMargins(0, 0, 0, 0);
  // RightMarks is a member object, so it is already constructed when the body runs and can be
  // passed to the grid here.
  StringGrid1 = new StaffRightsGrid(RightMarks, Panel7);
  panel7->addWidget(StringGrid1);
  sheet2->addWidget(Panel7);
  PageControl1->addTab(TabSheet2, QStringLiteral("权限设置"));

  // Right column: login flag, activity indicators, buttons.
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedWidth(100);
  auto* side = new QVBoxLayout(Panel1);
  side->setContentsMargins(0, 0, 0, 0);
  CB_DL = MakeCheck(QStringLiteral("CB_DL"), QStringLiteral("登录标志"), Panel1, true);
  side->addWidget(CB_DL);
  AID_Right = new plat::ui::ActivityIndicator(Panel1);
  AID_Right->setObjectName(QStringLiteral("AID_Right"));
  AID_Right->setFixedSize(32, 32);
  // A hidden widget takes no room in the layout. The stretch below both indicators absorbs the
  // change when one appears, so the buttons at the bottom do not move.
  AID_Right->hide();
  AID_Label = new plat::ui::ActivityIndicator(Panel1);
  AID_Label->setObjectName(QStringLiteral("AID_Label"));
  AID_Label->setFixedSize(32, 32);
  AID_Label->hide();
  side->addWidget(AID_Right, 0, Qt::AlignHCenter);
  side->addWidget(AID_Label, 0, Qt::AlignHCenter);
  side->addStretch(1);
  BitBtn1 = new QPushButton(QStringLiteral("保存新增(&S)"), Panel1);
  BitBtn2 = new QPushButton(QStringLiteral("保存退出(&A)"), Panel1);
  BitBtn3 = new QPushButton(QStringLiteral("取消退出(&C)"), Panel1);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an edit could
  // then click one and start a save.
  for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) {
    button->setAutoDefault(false);
    button->setFixedSize(96, 36);
    side->addWidget(button);
  }
  outer->addWidget(Panel1);

  // The department drop-down.
  PL_OneQuery = new QWidget(this);
  PL_OneQuery->setObjectName(QStringLiteral("PL_OneQuery"));
  PL_OneQuery->resize(400, 260);
  PL_OneQuery->hide();
  auto* lookup = new QVBoxLayout(PL_OneQuery);
  lookup->setContentsMargins(0, 0, 0, 0);
  Frm_AA_OneQuery1 = new ui::TFrm_AA_OneQuery(PL_OneQuery);
  Frm_AA_OneQuery1->setObjectName(QStringLiteral("Frm_AA_OneQuery1"));
  lookup->addWidget(Frm_AA_OneQuery1);
  Box_Department->SetPopupControl(PL_OneQuery);
  // The lookup is opened when the popup is initialized rather than during construction, so
  // building the window does not depend on the department list.
  connect(Box_Department, &plat::ui::PopupEdit::InitPopup, this, [this] {
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, Box_Department, QStringLiteral("aa_department"),
                                   QStringLiteral("departmentid"), QStringLiteral("*"), QString());
  });

  ConnectRecordButtons();
  // QPlainTextEdit has no length limit of its own, so the remark is cut to 255 UTF-16 units here.
  // Setting the text fires textChanged again: a pasted text of 300 units is cut to 255, the nested
  // call finds 255 > 255 false, and the recursion ends.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = Memo1->toPlainText();
    if (text.size() > 255) {
      Memo1->setPlainText(text.left(255));
      // setPlainText puts the cursor at the start, so it is moved to the end to let typing go on
      // there. The replacement also clears the undo history.
      Memo1->moveCursor(QTextCursor::End);
    }
  });
  // For the department the inner edit is watched, not the PopupEdit around it. Memo1 is left out,
  // since Enter has to start a new line there. The list type is written out because the pointers
  // have different classes. A new input field belongs both here and in the tab order below.
  for (QObject* watched :
       std::initializer_list<QObject*>{Edit1,   Edit2,   Edit3, Edit4,  Edit_D1, Box_Sex,
                                       Edit5,   Box_EDU, Edit6, Edit7,  Edit8,   Box_Department->Edit(),
                                       Edit_D2, Edit_D3, Edit9, Edit10, Edit11,  Edit12,
                                       Edit13,  Edit14}) {
    watched->installEventFilter(this);
  }
  // The line edit inside a combo box is an object of its own, and a filter on the box does not see
  // events sent to it. lineEdit() is null unless the box is editable, which MakeCombo ensures.
  for (QComboBox* box : {Box_Sex, Box_EDU}) box->lineEdit()->installEventFilter(this);
  // Follows the screen row by row. Each call places one control behind the previous one, so the
  // calls must run from front to back: 24 entries give 23 links. The pages must already be in the
  // tab control, because setTabOrder needs both widgets in the same window.
  const QList<QWidget*> order = {Edit1,   Edit2,   Edit3, Edit4,  Edit_D1, Box_Sex,
                                 Edit5,   Box_EDU, Edit6, Edit7,  Edit8,   Box_Department->Edit(),
                                 Edit_D2, Edit_D3, Edit9, Edit10, Edit11,  Edit12,
                                 Edit13,  Edit14,  Memo1, CB_GLY, CB_JBR,  CB_LZ};
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace basedata
