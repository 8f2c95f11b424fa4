#include "basedata/TFrm_AA_StaffEdit1.h"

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

#include "basedata/StaffRightsGrid.h"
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

const QDate kNoDate(1800, 1, 1);  // a date editor at this value holds no date
const QString kLabelGrid = QStringLiteral("员工目录主项");

bool IsEnter(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, bool red = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (red) label->setStyleSheet(QStringLiteral("color: red;"));
  return label;
}

QLineEdit* MakeEdit(const QString& name, int maxLength, QWidget* parent, bool red = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  if (red) edit->setStyleSheet(QStringLiteral("color: red;"));
  return edit;
}

QDateEdit* MakeDate(const QString& name, QWidget* parent) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(name);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit->setCalendarPopup(true);
  edit->setMinimumDate(kNoDate);
  edit->setSpecialValueText(QStringLiteral(" "));
  edit->setDate(kNoDate);
  return edit;
}

QComboBox* MakeCombo(const QString& name, const QStringList& items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  box->setCurrentIndex(-1);
  return box;
}

QCheckBox* MakeCheck(const QString& name, const QString& text, QWidget* parent, bool redBold = false) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  if (redBold) box->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  return box;
}

QString FieldText(plat::db::MemTable& table, const char* column) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(column));
  if (field == nullptr) return QString();
  const QVariant value = field->Value();
  if (!value.isValid() || value.isNull()) return QString();
  if (value.typeId() == QMetaType::QDateTime)
    return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  return value.toString();
}

bool FieldFlag(plat::db::MemTable& table, const char* column) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(column));
  return field != nullptr && field->Value().isValid() && field->AsBoolean();
}

// Identity rows for every label: a label that no layout row names keeps its caption.
void AddIdentityRows(QWidget* container, QVector<plat::ui::LabelCaptionRow>& rows) {
  for (QLabel* label : container->findChildren<QLabel*>()) {
    QString text = label->text();
    if (!text.endsWith(QStringLiteral("："))) continue;
    text.chop(1);
    rows.append({text, text});
  }
}

}  // namespace

TFrm_AA_StaffEdit1::TFrm_AA_StaffEdit1(QWidget* owner) : RecordEditor(owner) {
  setObjectName(QStringLiteral("Frm_AA_StaffEdit1"));
  setWindowTitle(QStringLiteral("员工资料"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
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
  Label1 = MakeLabel(QStringLiteral("Label1"), QStringLiteral("员工编号："), GridPanel1, true);
  Edit3 = MakeEdit(QStringLiteral("Edit3"), 50, GridPanel1, true);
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
  Memo1->setTabChangesFocus(true);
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
    grid->addWidget(MakeLabel(QString::fromLatin1(pair.label), QString::fromUtf8(pair.caption), GridPanel2),
                    pair.row, pair.column);
    grid->addWidget(pair.control, pair.row, pair.column + 1, 1, pair.span * 2 - 1);
  }
  auto* remarkLabel = MakeLabel(QStringLiteral("Label21"), QStringLiteral("备注："), GridPanel2);
  remarkLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(remarkLabel, 6, 0);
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
  connect(Box_Department, &plat::ui::PopupEdit::InitPopup, this, [this] {
    Frm_AA_OneQuery1->OpenOneQuery(PL_OneQuery, Box_Department, QStringLiteral("aa_department"),
                                   QStringLiteral("departmentid"), QStringLiteral("*"), QString());
  });

  ConnectRecordButtons();
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = Memo1->toPlainText();
    if (text.size() > 255) {
      Memo1->setPlainText(text.left(255));
      Memo1->moveCursor(QTextCursor::End);
    }
  });
  for (QObject* watched :
       std::initializer_list<QObject*>{Edit1,   Edit2,   Edit3, Edit4,  Edit_D1, Box_Sex,
                                       Edit5,   Box_EDU, Edit6, Edit7,  Edit8,   Box_Department->Edit(),
                                       Edit_D2, Edit_D3, Edit9, Edit10, Edit11,  Edit12,
                                       Edit13,  Edit14}) {
    watched->installEventFilter(this);
  }
  for (QComboBox* box : {Box_Sex, Box_EDU}) box->lineEdit()->installEventFilter(this);
  const QList<QWidget*> order = {Edit1,   Edit2,   Edit3, Edit4,  Edit_D1, Box_Sex,
                                 Edit5,   Box_EDU, Edit6, Edit7,  Edit8,   Box_Department->Edit(),
                                 Edit_D2, Edit_D3, Edit9, Edit10, Edit11,  Edit12,
                                 Edit13,  Edit14,  Memo1, CB_GLY, CB_JBR,  CB_LZ};
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

TFrm_AA_StaffEdit1::~TFrm_AA_StaffEdit1() = default;

void TFrm_AA_StaffEdit1::FormShow() {
  EnableSaveButtons(core::RightCode(3, core::kRightAdd), core::RightCode(3, core::kRightModify));
  Box_EDU->clear();
  Box_EDU->addItems({QStringLiteral("小学"), QStringLiteral("中学"), QStringLiteral("高中"),
                     QStringLiteral("技校"), QStringLiteral("中专"), QStringLiteral("大专"),
                     QStringLiteral("本科"), QStringLiteral("硕士"), QStringLiteral("博士"),
                     QStringLiteral("其它")});
  Box_EDU->setCurrentIndex(-1);
  StaffId = RecordIdFromOwner(QStringLiteral("staffid"));
  PageControl1->setCurrentIndex(0);
  StartLoadRecord();
  StartLoadRights();
  StartLoadLabels();
  if (core::HasRight(core::RightCode(26, core::kRightAdd)) || core::IsAdministrator()) return;
  CB_GLY->setEnabled(false);
  PageControl1->setTabVisible(1, false);
}

// ---- record ----------------------------------------------------------------------------------

QString TFrm_AA_StaffEdit1::DateText(const QDateEdit* edit) {
  return edit->date() <= kNoDate ? QStringLiteral("0000-00-00")
                                 : edit->date().toString(QStringLiteral("yyyy-MM-dd"));
}

void TFrm_AA_StaffEdit1::SetDateText(QDateEdit* edit, const QString& text) {
  const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  edit->setDate(date.isValid() ? date : kNoDate);
}

void TFrm_AA_StaffEdit1::ShowRecord(int mode) {
  if (mode == 0) {
    StaffId = 0;
    Edit1->setText(PresetStaffName);
    PresetStaffName.clear();
    for (QLineEdit* edit :
         {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14})
      edit->clear();
    Box_Sex->setCurrentIndex(-1);
    Box_Sex->setEditText(QString());
    Box_EDU->setCurrentIndex(-1);
    Box_EDU->setEditText(QString());
    Memo1->clear();
    Box_Department->SetTag(0);
    Box_Department->SetText(PresetDepartmentName);
    CB_LZ->setChecked(false);
    CB_DL->setChecked(true);
    CB_JBR->setChecked(true);
    CB_GLY->setChecked(false);
    for (QDateEdit* date : {Edit_D1, Edit_D2, Edit_D3}) date->setDate(kNoDate);
    LB_UpdateLog->hide();
    return;
  }
  if (!FDM_Edit1.Active()) throw plat::AppException(QStringLiteral("the staff record is not loaded"));
  Edit1->setText(FieldText(FDM_Edit1, "name"));
  Edit2->setText(FieldText(FDM_Edit1, "namecode"));
  Edit3->setText(FieldText(FDM_Edit1, "tablecode"));
  Edit4->setText(FieldText(FDM_Edit1, "phone"));
  Box_Sex->setEditText(FieldText(FDM_Edit1, "sex"));
  Edit5->setText(FieldText(FDM_Edit1, "place"));
  Box_EDU->setEditText(FieldText(FDM_Edit1, "education"));
  Edit6->setText(FieldText(FDM_Edit1, "professional"));
  Edit7->setText(FieldText(FDM_Edit1, "school"));
  Edit8->setText(FieldText(FDM_Edit1, "job"));
  Box_Department->SetText(FieldText(FDM_Edit1, "department_name"));
  Edit9->setText(FieldText(FDM_Edit1, "idcard"));
  Edit10->setText(FieldText(FDM_Edit1, "zip"));
  Edit11->setText(FieldText(FDM_Edit1, "adr"));
  Edit12->setText(FieldText(FDM_Edit1, "wxcode"));
  Edit13->setText(FieldText(FDM_Edit1, "e_mail"));
  Edit14->setText(FieldText(FDM_Edit1, "qq"));
  Memo1->setPlainText(FieldText(FDM_Edit1, "remark"));
  const std::pair<QDateEdit*, const char*> dates[] = {
      {Edit_D1, "birthday"}, {Edit_D2, "entrydate"}, {Edit_D3, "leavedate"}};
  for (const auto& [edit, column] : dates) {
    const QString text = FieldText(FDM_Edit1, column);
    if (!text.isEmpty()) SetDateText(edit, text);
  }
  CB_LZ->setChecked(FieldFlag(FDM_Edit1, "useflag"));
  CB_DL->setChecked(FieldFlag(FDM_Edit1, "loginflag"));
  CB_JBR->setChecked(FieldFlag(FDM_Edit1, "jbr_flag"));
  CB_GLY->setChecked(FieldFlag(FDM_Edit1, "gly_flag"));
  LB_UpdateLog->setText(FieldText(FDM_Edit1, "updateop") + QStringLiteral("最后更新于") +
                        FieldText(FDM_Edit1, "updatetime"));
}

void TFrm_AA_StaffEdit1::Edit1Exit() {
  if (Edit2->text().isEmpty()) Edit2->setText(core::GetPinyinInitials(Edit1->text()));
}

void TFrm_AA_StaffEdit1::Edit2Exit() {
  if (Edit2->text().isEmpty() && !Edit1->text().isEmpty())
    Edit2->setText(core::GetPinyinInitials(Edit1->text()));
}

QDate TFrm_AA_StaffEdit1::BirthdayFromIdCard(const QString& idCard) {
  const QString t = idCard.trimmed();
  QString year, month, day;
  if (t.size() == 18) {
    year = t.mid(6, 4);
    month = t.mid(10, 2);
    day = t.mid(12, 2);
  } else if (t.size() == 15) {
    year = QStringLiteral("19") + t.mid(6, 2);
    month = t.mid(8, 2);
    day = t.mid(10, 2);
  } else {
    return QDate();
  }
  return QDate::fromString(year + QLatin1Char('-') + month + QLatin1Char('-') + day,
                           QStringLiteral("yyyy-MM-dd"));
}

void TFrm_AA_StaffEdit1::Edit9Exit() {
  const QDate birthday = BirthdayFromIdCard(Edit9->text());
  if (birthday.isValid() && birthday > kNoDate) Edit_D1->setDate(birthday);
}

QWidget* TFrm_AA_StaffEdit1::NextInChain(QObject* watched) const {
  const std::pair<QObject*, QWidget*> chain[] = {{Edit1, Edit2},
                                                 {Edit2, Edit3},
                                                 {Edit3, Edit4},
                                                 {Edit_D1, Box_Sex},
                                                 {Box_Sex, Edit5},
                                                 {Box_Sex->lineEdit(), Edit5},
                                                 {Edit5, Box_EDU},
                                                 {Box_EDU, Edit6},
                                                 {Box_EDU->lineEdit(), Edit6},
                                                 {Edit6, Edit7},
                                                 {Edit7, Edit8},
                                                 {Edit8, Box_Department->Edit()},
                                                 {Box_Department->Edit(), Edit_D2},
                                                 {Edit_D2, Edit_D3},
                                                 {Edit_D3, Edit9},
                                                 {Edit9, Edit10},
                                                 {Edit10, Edit11},
                                                 {Edit11, Edit12},
                                                 {Edit12, Edit13},
                                                 {Edit13, Edit14},
                                                 {Edit14, Memo1}};
  for (const auto& [from, to] : chain)
    if (from == watched) return to;
  return nullptr;
}

bool TFrm_AA_StaffEdit1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Edit1) Edit1Exit();
    if (watched == Edit2) Edit2Exit();
    if (watched == Edit9) Edit9Exit();
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* date = qobject_cast<QDateEdit*>(watched);
    if (date != nullptr && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
      date->setDate(kNoDate);  // Delete empties a date
      return true;
    }
    if (IsEnter(event)) {
      if (watched == Edit4) {
        PageControl1->setCurrentIndex(0);
        Edit_D1->setFocus();
        return true;
      }
      if (QWidget* next = NextInChain(watched)) {
        next->setFocus();
        return true;
      }
    }
  }
  return ui::EditorForm::eventFilter(watched, event);
}

QList<ui::RequiredField> TFrm_AA_StaffEdit1::RequiredFields() const {
  return {{Edit1, QString(), Label11, true, false}, {Edit3, QString(), Label1, true, true}};
}

StaffValues TFrm_AA_StaffEdit1::ShownValues() const {
  StaffValues values;
  const std::pair<const char*, QString> texts[] = {{"name", Edit1->text()},
                                                   {"namecode", Edit2->text()},
                                                   {"tablecode", Edit3->text()},
                                                   {"phone", Edit4->text()},
                                                   {"sex", Box_Sex->currentText()},
                                                   {"place", Edit5->text()},
                                                   {"education", Box_EDU->currentText()},
                                                   {"professional", Edit6->text()},
                                                   {"school", Edit7->text()},
                                                   {"job", Edit8->text()},
                                                   {"department_name", Box_Department->Text()},
                                                   {"idcard", Edit9->text()},
                                                   {"zip", Edit10->text()},
                                                   {"adr", Edit11->text()},
                                                   {"wxcode", Edit12->text()},
                                                   {"e_mail", Edit13->text()},
                                                   {"qq", Edit14->text()},
                                                   {"remark", Memo1->toPlainText()},
                                                   {"birthday", DateText(Edit_D1)},
                                                   {"entrydate", DateText(Edit_D2)},
                                                   {"leavedate", DateText(Edit_D3)}};
  for (const auto& [column, value] : texts) values.insert(QString::fromLatin1(column), value);
  const std::pair<const char*, const QCheckBox*> flags[] = {
      {"useflag", CB_LZ}, {"loginflag", CB_DL}, {"jbr_flag", CB_JBR}, {"gly_flag", CB_GLY}};
  for (const auto& [column, box] : flags)
    values.insert(QString::fromLatin1(column), box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  return values;
}

void TFrm_AA_StaffEdit1::PrepareSave() {
  // Everything the save sends is taken from the window here, on its own thread.
  if (RightMarks.CountRightChanges() && FDM_Right.Active()) RightMarks.StageRightChanges(FDM_Right);
  StaffSaveRequest request;
  request.saveMode = SaveMode;
  if (SaveMode == 2) StaffId = RecordIdFromOwner(QStringLiteral("staffid"));
  request.staffId = StaffId;
  request.shown = ShownValues();
  request.loaded = LoadedStaffValues(FDM_Edit1);
  request.operatorName = core::CurrentStaffName;
  m_saveMode = SaveMode;
  m_saveRequest = BuildStaffSaveRequest(request, FDM_Right.Active() ? &FDM_Right : nullptr);
}

QString TFrm_AA_StaffEdit1::SaveRecord() {
  const records::SaveReply reply = records::ExecuteSave(m_saveRequest);
  if (m_saveMode != 2) StaffId = reply.m_pkid;
  return reply.msg;
}

void TFrm_AA_StaffEdit1::ReloadSavedRecord() {
  core::OpenQueryToMemTable(&FDM_Edit1, QStringLiteral("aa_staff a"), QStringLiteral("*"),
                            QStringLiteral("staffid asc"), QStringLiteral("staffid"),
                            QStringLiteral("staffid=") + QString::number(StaffId));
}

// ---- rights and labels ---------------------------------------------------------------------------

void TFrm_AA_StaffEdit1::StartLoadRights() {
  m_rightsLoading = true;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_StaffEdit1::LoadRightsThread).Start();
}

void TFrm_AA_StaffEdit1::LoadRightsThread(plat::ui::HandBack& back) {
  const int staffId = back.Ask(
      [this] {
        AID_Right->show();
        AID_Right->SetAnimate(true);
        StringGrid1->ResetRightsGrid();
        return StaffId;
      },
      0);
  try {
    plat::db::MemTable loaded;
    core::OpenQueryToMemTable(&loaded, QStringLiteral("xt_authoritydetail"), QStringLiteral("*"),
                              QStringLiteral("tablecode asc"), QStringLiteral("authoritydetailid"),
                              QStringLiteral("staffid=") + QString::number(staffId));
    back.Deliver(std::move(loaded), [this](plat::db::MemTable rows) {
      if (!rows.Active()) return;  // logged; the grid keeps its module names only
      FDM_Right.TakeData(std::move(rows));
      RightMarks.Load(FDM_Right);
      StringGrid1->ShowRightsGroup(PageControl1->width());
    });
  } catch (const plat::ui::StepDropped&) {
    throw;
  } catch (...) {
    // The grid stays as far as it got.
  }
  back.Post([this] {
    AID_Right->SetAnimate(false);
    AID_Right->hide();
    m_rightsLoading = false;
  });
}

void TFrm_AA_StaffEdit1::StartLoadLabels() {
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_StaffEdit1::LoadLabelsThread).Start();
}

void TFrm_AA_StaffEdit1::LoadLabelsThread(plat::ui::HandBack& back) {
  back.Post([this] {
    AID_Label->show();
    AID_Label->SetAnimate(true);
  });
  try {
    plat::db::MemTable loaded;
    ui::LoadLabelConfig(kLabelGrid, &loaded);
    back.Deliver(std::move(loaded), [this](plat::db::MemTable config) {
      QVector<plat::ui::LabelCaptionRow> rows = plat::ui::LabelCaptionRowsOf(config);
      for (QWidget* panel : {static_cast<QWidget*>(GridPanel1), static_cast<QWidget*>(GridPanel2)}) {
        QVector<plat::ui::LabelCaptionRow> own = rows;
        AddIdentityRows(panel, own);
        plat::ui::ApplyLabelCaptions(panel, own);
      }
    });
  } catch (const plat::ui::StepDropped&) {
    throw;
  } catch (...) {
    // The labels keep their captions.
  }
  back.Post([this] {
    AID_Label->SetAnimate(false);
    AID_Label->hide();
  });
}

// ---- opening --------------------------------------------------------------------------------------

void OpenStaffEditor(const StaffEditorOpening& opening) {
  auto* editor = new TFrm_AA_StaffEdit1(opening.owner);
  editor->EditorMode = opening.editorMode;
  editor->OwnerGridView = opening.ownerGridView;
  editor->PresetStaffName = opening.presetStaffName;
  editor->PresetDepartmentName = opening.presetDepartmentName;
  if (opening.editorMode != 0) editor->BitBtn1->hide();
  plat::ui::RunModal(editor);
  plat::ui::ReleaseWindow(editor);
}

namespace {

class StaffLookupEditor : public ui::LookupEditorFactory {
 public:
  void OpenForAdd(const ui::LookupAddRequest& request) override {
    StaffEditorOpening opening;
    opening.owner = request.owner;
    opening.ownerGridView = request.listView;
    opening.presetStaffName = request.presetName;
    OpenStaffEditor(opening);
  }
};

}  // namespace

void RegisterStaffLookupEditor() {
  ui::LookupEditors::Register(QStringLiteral("aa_staff"), std::make_shared<StaffLookupEditor>());
}

}  // namespace basedata
