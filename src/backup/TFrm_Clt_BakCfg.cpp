/*
 * Shows the backup settings in a dialog, checks them, saves them and tries out a mail, FTP or
 * netdisk target. On the first show the configuration file fills the boxes; from then on Values
 * and SetValues carry the settings between the widgets and one plain struct, which the rule
 * functions check. Saving and trying out run on workers that get copies of that struct or of
 * settings made from it, and report through prompts and an overlay. The netdisk part depends on a
 * registration, without which its rows give way to a notice.
 */
#include "backup/TFrm_Clt_BakCfg.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "backup/BackupSettingsRules.h"
#include "backup/BackupTransfer.h"
#include "backup/ExitBackup.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "data/InstallSettings.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/net/HttpClient.h"
#include "platform/os/Shell.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace backup {
namespace {

using plat::ui::Prompt;

const QString kWaitVerifying = QStringLiteral("正在验证，请稍候......");
const QString kHelpMailCode = QStringLiteral("/help/smtp_authcode.html");
const QString kHelpNetdiskFolder = QStringLiteral("/help/netdisk_folder.html");

QLabel* Caption(const QString& text, QWidget* parent,
                Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(align);
  return label;
}

// A QLabel has no clicked signal, so a mark made here does nothing until BuildLayout installs the
// event filter on it and eventFilter names its action.
QLabel* HelpMark(const QString& hint, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("？"), parent);
  label->setStyleSheet(QStringLiteral("color:blue;font-weight:bold;"));
  label->setToolTip(hint);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

QCheckBox* TargetSwitch(const QString& text, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  QFont bold = box->font();
  bold.setBold(true);
  box->setFont(bold);
  return box;
}

QPushButton* Button(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a box could then
  // press one; here Enter moves to the next field instead.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

// Builds the widgets first, because the two labels filled at the end exist only after BuildLayout.
// The stored settings are not read here but at the first show.
TFrm_Clt_BakCfg::TFrm_Clt_BakCfg(QWidget* owner) : QDialog(owner) {
  RefuseCloseWhileBusy = true;
  setObjectName(QStringLiteral("Frm_Clt_BakCfg"));
  setWindowTitle(QStringLiteral("备份配置"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  BuildLayout();
  setFixedSize(494, 641);
  ShownNextDate.clear();
  SavedFlag = 0;
  LB_CopyRight_S->setText(core::CopyrightShort);
  LB_OfficialURL->setText(core::WebsiteUrl);
}

// Lays the content on one grid of seven columns: 0 and 6 are narrow edges, 1 to 5 share the width.
// Boxes start at column 2 and column 6 holds the help marks. The row list, the event filters and
// the tab order come late because they take pointers to widgets that must exist by then.
void TFrm_Clt_BakCfg::BuildLayout() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFixedHeight(2);
  root->addWidget(bevel);
  // On a screen too small for the dialog (a large scale factor) its content
  // scrolls instead of lying squeezed over itself.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ContentScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  root->addWidget(scroll, 1);
  auto* grid = new QWidget(scroll);
  scroll->setWidget(grid);
  auto* g = new QGridLayout(grid);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(6);
  g->setColumnMinimumWidth(0, 25);
  g->setColumnMinimumWidth(6, 25);
  for (int c = 1; c <= 5; ++c) g->setColumnStretch(c, 1);
  for (int r = 0; r <= 17; ++r) g->setRowMinimumHeight(r, 24);
  g->setRowMinimumHeight(18, 10);
  g->setRowMinimumHeight(19, 44);
  g->setRowStretch(22, 1);
  const auto edit = [grid](const QString& name) {
    auto* e = new QLineEdit(grid);
    e->setObjectName(name);
    return e;
  };
  const auto caption = [grid](const QString& text) { return Caption(text, grid); };
  // A caption over the first two columns and its box over the next `span`.
  const auto field = [&](int row, const QString& text, const QString& name, int span = 4) {
    g->addWidget(caption(text), row, 0, 1, 2);
    QLineEdit* e = edit(name);
    // The default span of 4 fills columns 2 to 5. A server box passes 2 and ends at column 3,
    // which leaves 4 and 5 for the caption and box of its port.
    g->addWidget(e, row, 2, 1, span);
    return e;
  };
  // The port box beside a server box.
  const auto port = [&](int row, const QString& name) {
    g->addWidget(caption(QStringLiteral("端口号：")), row, 4);
    QLineEdit* e = edit(name);
    g->addWidget(e, row, 5);
    return e;
  };
  // A target's switch and the button that checks its settings.
  const auto target = [&](int row, const QString& text, const QString& checkText, QCheckBox*& on,
                          QPushButton*& check) {
    on = TargetSwitch(text, grid);
    check = Button(checkText, grid);
    g->addWidget(on, row, 1, 1, 3);
    g->addWidget(check, row, 4, 1, 2);
  };

  // Backup mode.
  auto* mode = new QLabel(QStringLiteral("备份方式："), grid);
  QFont bold = mode->font();
  bold.setBold(true);
  mode->setFont(bold);
  g->addWidget(mode, 0, 1, 1, 5);
  auto* modes = new QWidget(grid);
  auto* modesLayout = new QHBoxLayout(modes);
  modesLayout->setContentsMargins(0, 0, 0, 0);
  CheckBox0 = new QCheckBox(QStringLiteral("退出备份"), modes);
  CheckBox5 = new QCheckBox(QStringLiteral("含打印样式"), modes);
  CheckBox1 = new QCheckBox(QStringLiteral("软件定时备份"), modes);
  CheckBox2 = new QCheckBox(QStringLiteral("数据库定时备份"), modes);
  // CheckBox1 and CheckBox2 are hidden and in no layout, yet SetValues and Values still pass their
  // states through, so a save hands on what was loaded instead of clearing it.
  CheckBox1->setEnabled(false);
  CheckBox1->hide();
  CheckBox2->hide();
  modesLayout->addWidget(CheckBox0);
  modesLayout->addWidget(CheckBox5);
  modesLayout->addStretch(1);
  g->addWidget(modes, 1, 1, 1, 5);

  // Schedule (kept, not changeable).
  auto* every = caption(QStringLiteral("备份时间：每"));
  Edit12 = edit(QStringLiteral("Edit12"));
  auto* at = new QWidget(grid);
  auto* atLayout = new QHBoxLayout(at);
  atLayout->setContentsMargins(0, 0, 0, 0);
  auto* days = new QLabel(QStringLiteral("天的"), at);
  DateTimePicker1 = new QDateTimeEdit(at);
  DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  DateTimePicker1->setToolTip(QStringLiteral("*每天什么时间数据自动备份到服务器电脑上"));
  atLayout->addWidget(days);
  atLayout->addWidget(DateTimePicker1, 1);
  auto* run = Caption(QStringLiteral("进行备份"), grid, Qt::AlignLeft | Qt::AlignVCenter);
  // Disabled, not left out: the interval and time loaded from the file stay in these widgets and
  // go into Values when the operator saves.
  for (QWidget* w : std::initializer_list<QWidget*>{every, Edit12, days, DateTimePicker1, run})
    w->setEnabled(false);
  g->addWidget(every, 2, 0, 1, 2);
  g->addWidget(Edit12, 2, 2);
  g->addWidget(at, 2, 3, 1, 2);
  g->addWidget(run, 2, 5);

  // Local folder and retention.
  g->addWidget(caption(QStringLiteral("本地备份路径：")), 3, 0, 1, 2);
  Edit_OldPath = edit(QStringLiteral("Edit_OldPath"));
  // Read-only, so the operator's choice comes in through the folder picker, which tests its length
  // and gives it a trailing slash.
  Edit_OldPath->setReadOnly(true);
  Edit_OldPath->setToolTip(QStringLiteral("*本机电脑路径"));
  Edit_OldPath->setPlaceholderText(QStringLiteral("*本机电脑路径"));
  QAction* browse =
      Edit_OldPath->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  browse->setToolTip(QStringLiteral("..."));
  connect(browse, &QAction::triggered, this, &TFrm_Clt_BakCfg::Edit_OldPathPropertiesButtonClick);
  g->addWidget(Edit_OldPath, 3, 2, 1, 4);
  Edit6 = field(4, QStringLiteral("保留最近："), QStringLiteral("Edit6"), 2);
  g->addWidget(Caption(QStringLiteral("天备份数据"), grid, Qt::AlignLeft | Qt::AlignVCenter), 4, 4);

  // Mail.
  target(5, QStringLiteral("备份后发到邮箱"), QStringLiteral("验证发件邮箱"), CheckBox3, BitBtn3);
  Edit1 = field(6, QStringLiteral("邮件服务器："), QStringLiteral("Edit1"), 2);
  Edit7 = port(6, QStringLiteral("Edit7"));
  Edit2 = field(7, QStringLiteral("发件邮箱："), QStringLiteral("Edit2"));
  Edit3 = field(8, QStringLiteral("授权码/密码："), QStringLiteral("Edit3"));
  Edit3->setEchoMode(QLineEdit::Password);
  Label19 = HelpMark(QStringLiteral("点击查看如何获取QQ邮箱SMTP授权码"), grid);
  g->addWidget(Label19, 8, 6);
  Edit4 = field(9, QStringLiteral("收件邮箱："), QStringLiteral("Edit4"));

  // FTP.
  target(10, QStringLiteral("备份后发到ftp服务器"), QStringLiteral("验证ftp服务器"), CheckBox4, BitBtn4);
  Edit5 = field(11, QStringLiteral("ftp服务器："), QStringLiteral("Edit5"), 2);
  Edit8 = port(11, QStringLiteral("Edit8"));
  Edit9 = field(12, QStringLiteral("用户名："), QStringLiteral("Edit9"));
  Edit10 = field(13, QStringLiteral("密码："), QStringLiteral("Edit10"));
  Edit10->setEchoMode(QLineEdit::Password);
  Edit11 = field(14, QStringLiteral("ftp存放目录："), QStringLiteral("Edit11"));
  Edit11->setPlaceholderText(QStringLiteral("完整的ftp目录"));

  // Netdisk.
  target(15, QStringLiteral("备份后发到百度网盘"), QStringLiteral("验证百度网盘"), CheckBox6, BitBtn5);
  Label20 = Caption(QStringLiteral("获取授权码："), grid);
  Label20->setStyleSheet(QStringLiteral("color:blue;font-weight:bold;text-decoration:underline;"));
  Label20->setToolTip(QStringLiteral("点击获取授权码"));
  Label20->setCursor(Qt::PointingHandCursor);
  g->addWidget(Label20, 16, 0, 1, 2);
  Edit13 = edit(QStringLiteral("Edit13"));
  Edit13->setEchoMode(QLineEdit::Password);
  Edit13->setPlaceholderText(QStringLiteral("请先获取授权码"));
  g->addWidget(Edit13, 16, 2, 1, 4);
  Label21 = HelpMark(QStringLiteral("点击获取授权码"), grid);
  g->addWidget(Label21, 16, 6);
  Edit14 = field(17, QStringLiteral("网盘存放目录："), QStringLiteral("Edit14"));
  Edit14->setPlaceholderText(QStringLiteral("网盘目录"));
  Label23 = HelpMark(QStringLiteral("点击查看如何设置网盘存放目录"), grid);
  g->addWidget(Label23, 17, 6);
  // Takes rows 16 to 18 across all columns, the same cells as the code and folder rows, so only
  // one of the two may be visible; ShowNetdiskRegistration sees to that.
  LB_NetdiskNotice = new QLabel(grid);
  LB_NetdiskNotice->setObjectName(QStringLiteral("LB_NetdiskNotice"));
  LB_NetdiskNotice->setWordWrap(true);
  LB_NetdiskNotice->setContentsMargins(16, 0, 16, 0);
  LB_NetdiskNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LB_NetdiskNotice->setStyleSheet(QStringLiteral("color:#c00000;"));
  LB_NetdiskNotice->hide();
  g->addWidget(LB_NetdiskNotice, 16, 0, 3, 7);
  // Collects what must vanish when the notice shows. itemAtPosition gives the same widget for
  // every cell it spans, so the contains test keeps Edit13, which covers columns 2 to 5, from
  // being listed four times. Both rows must be complete by now.
  for (int row : {16, 17}) {
    for (int column = 0; column < g->columnCount(); ++column) {
      const QLayoutItem* item = g->itemAtPosition(row, column);
      if (item != nullptr && item->widget() != nullptr && item->widget() != LB_NetdiskNotice &&
          !NetdiskRows.contains(item->widget()))
        NetdiskRows << item->widget();
    }
  }

  // Buttons and links.
  BitBtn1 = Button(QStringLiteral("保存(&S)"), grid);
  BitBtn2 = Button(QStringLiteral("退出(&C)"), grid);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  BitBtn1->setMinimumHeight(36);
  BitBtn2->setMinimumHeight(36);
  g->addWidget(BitBtn1, 19, 1, 1, 2);
  g->addWidget(BitBtn2, 19, 4, 1, 2);
  LB_CopyRight_S = Caption(QString(), grid, Qt::AlignLeft | Qt::AlignVCenter);
  LB_CopyRight_S->setStyleSheet(QStringLiteral("color:gray;"));
  LB_CopyRight_S->setCursor(Qt::PointingHandCursor);
  LB_OfficialURL = Caption(QString(), grid);
  LB_OfficialURL->setStyleSheet(QStringLiteral("color:blue;text-decoration:underline;"));
  LB_OfficialURL->setToolTip(QStringLiteral("点击打开官方网站"));
  LB_OfficialURL->setCursor(Qt::PointingHandCursor);
  g->addWidget(LB_CopyRight_S, 21, 1, 1, 2);
  g->addWidget(LB_OfficialURL, 21, 4, 1, 2);

  for (QLabel* link : {Label19, Label20, Label21, Label23, LB_CopyRight_S, LB_OfficialURL}) {
    link->installEventFilter(this);
  }
  // Watched for two reasons: Enter moves on to the next field, and the number boxes are tidied
  // when they lose the focus. A box missing here gets neither, even if eventFilter lists it.
  for (QWidget* w :
       std::initializer_list<QWidget*>{Edit12, DateTimePicker1, Edit_OldPath, Edit6, Edit1, Edit7, Edit2,
                                       Edit3, Edit4, Edit5, Edit8, Edit9, Edit10, Edit11, Edit13, Edit14}) {
    w->installEventFilter(this);
  }
  const QList<QWidget*> order{CheckBox0, CheckBox5, Edit12, DateTimePicker1, Edit_OldPath, Edit6,  CheckBox3,
                              BitBtn3,   Edit1,     Edit7,  Edit2,           Edit3,        Edit4,  CheckBox4,
                              BitBtn4,   Edit5,     Edit8,  Edit9,           Edit10,       Edit11, CheckBox6,
                              BitBtn5,   Edit13,    Edit14, BitBtn1,         BitBtn2};
  // Each call ties a widget to the one before it, hence the start at 1: 26 widgets take 25 calls,
  // made from front to back.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_BakCfg::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_BakCfg::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_BakCfg::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TFrm_Clt_BakCfg::BitBtn5Click);
}

void TFrm_Clt_BakCfg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog gets a show event every time it appears again, for instance after being hidden.
  // Loading the file then would wipe out what the operator typed, so the flag lets only the first
  // through.
  if (m_shownOnce) return;
  m_shownOnce = true;
  FormShow();
}

// Loads the file into the boxes, then applies the registration. The order matters: SetValues may
// tick CheckBox6 from the file, and ShowNetdiskRegistration must come after it to untick it when
// the registration is missing.
void TFrm_Clt_BakCfg::FormShow() {
  // A missing or unreadable file shows the defaults.
  SetValues(LoadBackupConfigValues(data::config::ConfigFile(), plat::Clock::Now()));
  ShowNetdiskRegistration();
  Edit_OldPath->setFocus();
  Edit_OldPath->setCursorPosition(Edit_OldPath->text().size());
}

// Takes a snapshot of the screen for the checks and the workers, so that these deal with plain
// data and not with widgets. Numbers stay text here, just as they stand in their boxes.
BackupConfigValues TFrm_Clt_BakCfg::Values() const {
  BackupConfigValues v;
  v.onExit = CheckBox0->isChecked();
  v.timedSoftware = CheckBox1->isChecked();
  v.timedDatabase = CheckBox2->isChecked();
  v.withPrint = CheckBox5->isChecked();
  v.intervalDays = Edit12->text();
  v.timeOfDay = DateTimePicker1->dateTime();
  v.localFolder = Edit_OldPath->text();
  v.retentionDays = Edit6->text();
  // The stored next date has no widget; ShownNextDate keeps it from loading to saving.
  v.storedNextDate = ShownNextDate;
  v.mailOn = CheckBox3->isChecked();
  v.mailHost = Edit1->text();
  v.mailPort = Edit7->text();
  v.mailUser = Edit2->text();
  v.mailPassword = Edit3->text();
  v.mailRecipients = Edit4->text();
  v.ftpOn = CheckBox4->isChecked();
  v.ftpHost = Edit5->text();
  v.ftpPort = Edit8->text();
  v.ftpUser = Edit9->text();
  v.ftpPassword = Edit10->text();
  v.ftpFolder = Edit11->text();
  v.netdiskOn = CheckBox6->isChecked();
  v.netdiskCode = Edit13->text();
  v.netdiskFolder = Edit14->text();
  return v;
}

// The reverse of Values: a setting added to one must be added to the other, or it is lost between
// loading and saving.
void TFrm_Clt_BakCfg::SetValues(const BackupConfigValues& v) {
  CheckBox0->setChecked(v.onExit);
  CheckBox1->setChecked(v.timedSoftware);
  CheckBox2->setChecked(v.timedDatabase);
  CheckBox5->setChecked(v.withPrint);
  DateTimePicker1->setDateTime(v.timeOfDay);
  Edit_OldPath->setText(v.localFolder);
  ShownNextDate = v.storedNextDate;
  CheckBox3->setChecked(v.mailOn);
  Edit1->setText(v.mailHost);
  Edit2->setText(v.mailUser);
  Edit3->setText(v.mailPassword);
  Edit4->setText(v.mailRecipients);
  CheckBox4->setChecked(v.ftpOn);
  Edit5->setText(v.ftpHost);
  Edit9->setText(v.ftpUser);
  Edit10->setText(v.ftpPassword);
  Edit11->setText(v.ftpFolder);
  CheckBox6->setChecked(v.netdiskOn);
  Edit13->setText(v.netdiskCode);
  Edit14->setText(v.netdiskFolder);
  ShowNumbers(v);
}

// Separate from SetValues because BitBtn1Click also needs it, to rewrite just the four number
// boxes after the check.
void TFrm_Clt_BakCfg::ShowNumbers(const BackupConfigValues& v) {
  Edit12->setText(v.intervalDays);
  Edit6->setText(v.retentionDays);
  Edit7->setText(v.mailPort);
  Edit8->setText(v.ftpPort);
}

// Finds the box a refusal is about. None gives null, and Refuse then shows its message without
// moving the focus.
QLineEdit* TFrm_Clt_BakCfg::FieldEdit(BackupConfigField field) const {
  switch (field) {
    case BackupConfigField::None:
      return nullptr;
    case BackupConfigField::IntervalDays:
      return Edit12;
    case BackupConfigField::LocalFolder:
      return Edit_OldPath;
    case BackupConfigField::RetentionDays:
      return Edit6;
    case BackupConfigField::MailHost:
      return Edit1;
    case BackupConfigField::MailPort:
      return Edit7;
    case BackupConfigField::MailUser:
      return Edit2;
    case BackupConfigField::MailPassword:
      return Edit3;
    case BackupConfigField::MailRecipients:
      return Edit4;
    case BackupConfigField::FtpHost:
      return Edit5;
    case BackupConfigField::FtpPort:
      return Edit8;
    case BackupConfigField::FtpUser:
      return Edit9;
    case BackupConfigField::FtpPassword:
      return Edit10;
    case BackupConfigField::FtpFolder:
      return Edit11;
    case BackupConfigField::NetdiskCode:
      return Edit13;
    case BackupConfigField::NetdiskFolder:
      return Edit14;
  }
  return nullptr;
}

void TFrm_Clt_BakCfg::Refuse(const BackupConfigRefusal& refusal) {
  Prompt::Info(refusal.message);
  if (QLineEdit* edit = FieldEdit(refusal.field)) edit->setFocus();
}

// Handles clicks on labels, tidies numbers on loss of focus and makes Enter a step to the next
// field. Only an Enter it has dealt with is swallowed; other events go on to the base class, so
// the widgets still act on them.
bool TFrm_Clt_BakCfg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Label19)
      Label19Click();
    else if (watched == Label20 || watched == Label21)
      Label20Click();
    else if (watched == Label23)
      Label23Click();
    else if (watched == LB_CopyRight_S)
      LB_CopyRight_SClick();
    else if (watched == LB_OfficialURL)
      LB_OfficialURLClick();
  } else if (event->type() == QEvent::FocusOut) {
    // Pairs each number box with the rule for its content. Tidying waits for the focus to leave,
    // so a half-typed number is not changed under the operator's hands.
    const struct {
      QLineEdit* edit;
      BackupNumberField field;
    } numbers[] = {{Edit12, BackupNumberField::IntervalDays},
                   {Edit6, BackupNumberField::RetentionDays},
                   {Edit7, BackupNumberField::MailPort},
                   {Edit8, BackupNumberField::FtpPort}};
    for (const auto& n : numbers) {
      if (watched == n.edit) n.edit->setText(NormalizeBackupNumber(n.field, n.edit->text()));
    }
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The way Enter goes. Unlike the tab order it leaves out switches and check buttons: from
      // Edit6 it goes straight to Edit1, past CheckBox3 and BitBtn3. At the end the save button
      // gets the focus but is not pressed.
      const QList<QPair<QObject*, QWidget*>> next{{Edit12, DateTimePicker1},
                                                  {DateTimePicker1, Edit_OldPath},
                                                  {Edit_OldPath, Edit6},
                                                  {Edit6, Edit1},
                                                  {Edit1, Edit7},
                                                  {Edit7, Edit2},
                                                  {Edit2, Edit3},
                                                  {Edit3, Edit4},
                                                  {Edit4, Edit5},
                                                  {Edit5, Edit8},
                                                  {Edit8, Edit9},
                                                  {Edit9, Edit10},
                                                  {Edit10, Edit11},
                                                  {Edit11, Edit13},
                                                  {Edit13, Edit14},
                                                  {Edit14, BitBtn1}};
      // A disabled field (the netdisk's, without its registration) is passed over.
      QObject* at = watched;
      // Example: without the registration, Enter in Edit11 finds Edit13 disabled, then Edit14
      // disabled, and lands on BitBtn1 in the third round. The bound ends the search even if the
      // list were ever made circular.
      for (int hop = 0; hop < next.size(); ++hop) {
        const auto it =
            std::find_if(next.begin(), next.end(), [at](const auto& step) { return step.first == at; });
        if (it == next.end()) break;
        if (it->second->isEnabled()) {
          it->second->setFocus();
          return true;  // a dialog would otherwise take Enter for its default button
        }
        at = it->second;
      }
      // Steps were taken but no enabled widget was found: Enter is swallowed all the same, so it
      // does not reach the dialog. If at never moved, the key goes on as usual.
      if (at != watched) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Lets the operator pick the folder, starting near the one already entered. An empty or overlong
// choice is answered with a message and leaves the box as it was.
void TFrm_Clt_BakCfg::Edit_OldPathPropertiesButtonClick() {
  // The folder already entered, or the nearest folder of it that is there (a
  // backup folder is made by the first backup); else the desktop when the
  // account has one; else home.
  QString start = Edit_OldPath->text().trimmed();
  // Climbs until a folder exists. From /data/books/bak with only /data there, it goes to
  // /data/books and stops at /data. If /data is missing too, the next parent is the root, which
  // counts as no start at all. A relative path is not climbed.
  while (!start.isEmpty() && !QDir(start).exists() && QDir::isAbsolutePath(start)) {
    // cleanPath drops a trailing slash first; without it, path() of /data/bak/ would be /data/bak,
    // the same folder and not its parent.
    const QString parent = QFileInfo(QDir::cleanPath(start)).path();
    start = parent == QDir::cleanPath(start) || parent == QDir::rootPath() ? QString() : parent;
  }
  // The second test catches a relative path that does not exist, which the loop leaves as it is.
  if (start.isEmpty() || !QDir(start).exists()) {
    start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QDir(start).exists()) start = QDir::homePath();
  }
  const QString path = Prompt::PickFolder(QStringLiteral("请选择本地备份路径："), start);
  if (path.isEmpty()) {
    Prompt::Info(QStringLiteral("本地备份路径不能为空，请重新选择！"));
    return;
  }
  if (path.size() > kMaxLocalFolderLength) {
    Prompt::Info(QStringLiteral("本地备份路径太长，请重新选择！"));
    return;
  }
  // Brings the folder to one form, ending in a slash: /data/bak becomes /data/bak/, while a path
  // that already ends in one is unchanged.
  Edit_OldPath->setText(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
  Edit_OldPath->setFocus();
  Edit_OldPath->setCursorPosition(Edit_OldPath->text().size());
}

// Answers from the data module's values when that object exists; install.ini is read only without
// it. It is asked on showing, on a click on Label20 and before a netdisk test, so the answer is
// not a remembered one.
bool TFrm_Clt_BakCfg::NetdiskRegistered() {
  if (data::Clt_DM1 != nullptr) {
    return data::HasNetdiskRegistration(data::Clt_DM1->NetdiskAppId, data::Clt_DM1->NetdiskApiKey,
                                        data::Clt_DM1->NetdiskSecretKey);
  }
  try {
    const data::InstallSettings install = data::LoadInstallSettings();
    return data::HasNetdiskRegistration(install.NetdiskAppId, install.NetdiskApiKey,
                                        install.NetdiskSecretKey);
  } catch (const std::exception&) {
    // A probe: an install.ini that cannot be read holds no registration.
    return false;
  }
}

// Without the registration the netdisk cannot take a backup: it is switched off on screen, its
// commands are disabled and the notice says where the registration goes.
void TFrm_Clt_BakCfg::ShowNetdiskRegistration() {
  const bool registered = NetdiskRegistered();
  LB_NetdiskNotice->setText(registered ? QString() : data::MissingNetdiskRegistrationText());
  LB_NetdiskNotice->setVisible(!registered);
  // A tick from the file must go, or Values would still report the netdisk as on while the
  // operator could not change it.
  if (!registered) CheckBox6->setChecked(false);
  // Needed besides hiding: eventFilter asks isEnabled, which hiding alone does not change, so
  // Enter would try to move to a field nobody sees.
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox6, BitBtn5, Label20, Label21, Edit13, Edit14}) {
    w->setEnabled(registered);
  }
  for (QWidget* w : NetdiskRows) w->setVisible(registered);
}

// Builds the address of the page where the operator gets the code for Edit13. Key and app id come
// from the data module when it exists, otherwise from install.ini; the host part is looked up in
// install.ini either way.
QString TFrm_Clt_BakCfg::NetdiskAuthorizeUrl() {
  QString apiKey, appId, base;
  if (data::Clt_DM1 != nullptr) {
    apiKey = data::Clt_DM1->NetdiskApiKey;
    appId = data::Clt_DM1->NetdiskAppId;
  }
  try {
    const data::InstallSettings install = data::LoadInstallSettings();
    base = install.NetdiskAuthUrl;
    if (data::Clt_DM1 == nullptr) {
      apiKey = install.NetdiskApiKey;
      appId = install.NetdiskAppId;
    }
  } catch (const std::exception&) {
    // An install.ini that cannot be read names no other address: the service's own.
    base = QStringLiteral("https://openapi.baidu.com");
  }
  using plat::net::QueryValue;
  // redirect_uri=oob asks for the code to be shown on the page for copying, instead of a redirect
  // to an address of the program's own.
  return base + QStringLiteral("/oauth/2.0/authorize?response_type=code&client_id=") + QueryValue(apiKey) +
         QStringLiteral("&redirect_uri=oob&scope=basic,netdisk&device_id=") + QueryValue(appId);
}

void TFrm_Clt_BakCfg::Label19Click() {
  plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl + kHelpMailCode);
}
void TFrm_Clt_BakCfg::Label20Click() {
  if (!NetdiskRegistered()) {
    Prompt::Info(data::MissingNetdiskRegistrationText());
    return;
  }
  plat::os::Shell::Instance().ShellOpen(NetdiskAuthorizeUrl());
}
void TFrm_Clt_BakCfg::Label23Click() {
  plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl + kHelpNetdiskFolder);
}
void TFrm_Clt_BakCfg::LB_CopyRight_SClick() { Prompt::Info(core::CopyrightLong); }
void TFrm_Clt_BakCfg::LB_OfficialURLClick() { plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl); }

// Escape, the exit button and the window's close box all end here, so this one test covers them. A
// successful save does not pass through it, since the worker posts QDialog::accept.
void TFrm_Clt_BakCfg::reject() {
  if (!CloseAllowed()) return;
  QDialog::reject();
}

// For use by the workers: the call is posted through back, because widgets may be touched only on
// the GUI thread. The lambda holds copies of show and text, as it can run after this method has
// returned.
void TFrm_Clt_BakCfg::ShowWaitOverlay(plat::ui::HandBack& back, bool show, const QString& text) {
  try {
    back.Post([this, show, text] { plat::ui::ShowWaitOverlay(this, show, text); });
  } catch (...) {
    // The overlay is a courtesy, and the window may be closing or the program exiting.
  }
}

// ---- saving ----------------------------------------------------------------------

void TFrm_Clt_BakCfg::BitBtn1Click() {
  // A click while a save or a test is still running does nothing.
  if (ActiveWorkers() > 0) return;
  BackupConfigValues v = Values();
  const BackupConfigRefusal refusal = CheckBeforeSave(v);
  // Comes before the refusal, so the boxes already show the numbers as the check left them in v
  // when the message appears.
  ShowNumbers(v);
  if (refusal.Refused()) {
    Refuse(refusal);
    return;
  }
  StartSaveBackupConfig(v);
}

void TFrm_Clt_BakCfg::StartSaveBackupConfig(const BackupConfigValues& v) {
  // v is captured by value: the original is a local of BitBtn1Click, which may return while the
  // worker is still running.
  plat::ui::TMyAnonymousProcedure(this, [this, v](plat::ui::HandBack& back) {
    SaveBackupConfigThread(back, v);
  }).Start();
}

// Runs on the worker. The outcome is kept in failure until the overlay has been told to go, so
// both results share that step before a prompt appears. After a failure the dialog stays open with
// what was typed.
void TFrm_Clt_BakCfg::SaveBackupConfigThread(plat::ui::HandBack& back, const BackupConfigValues& v) {
  ShowWaitOverlay(back, true, core::WaitTextSaving);
  QString failure;
  try {
    data::config::ConfigFile file;
    SaveBackupConfigValues(file, v, plat::Clock::Now());
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupSettingsErrorCode, core::ExceptionText(e), -1, -1);
    failure = QStringLiteral("设置失败！详细信息：") + core::ShownText(e);
  }
  ShowWaitOverlay(back, false, QString());
  if (!failure.isEmpty()) {
    Prompt::Info(failure);
    return;
  }
  Prompt::Info(QStringLiteral("设置成功！"));
  SavedFlag = 1;
  // Closing is also work for the GUI thread. SavedFlag is set before it is posted, so code that
  // goes on after the dialog closes finds the 1.
  back.Post([this] { QDialog::accept(); });
}

// ---- verification ------------------------------------------------------------------

void TFrm_Clt_BakCfg::BitBtn3Click() { StartVerifyTarget(BackupTarget::Mail); }
void TFrm_Clt_BakCfg::BitBtn4Click() { StartVerifyTarget(BackupTarget::Ftp); }
void TFrm_Clt_BakCfg::BitBtn5Click() { StartVerifyTarget(BackupTarget::Netdisk); }

// Tries out one target with what is on the screen, saved or not. A running worker, a missing
// registration, a refused box or an answer other than yes each stop it before the worker starts.
void TFrm_Clt_BakCfg::StartVerifyTarget(BackupTarget target) {
  if (ActiveWorkers() > 0) return;
  if (target == BackupTarget::Netdisk && !NetdiskRegistered()) {
    Prompt::Info(data::MissingNetdiskRegistrationText());
    return;
  }
  BackupConfigValues v = Values();
  const BackupConfigRefusal refusal = CheckBeforeTest(v, target);
  // Only the ports are written back here; the interval and the days to keep have no part in trying
  // out a target.
  Edit7->setText(v.mailPort);
  Edit8->setText(v.ftpPort);
  if (refusal.Refused()) {
    Refuse(refusal);
    return;
  }
  // Indexed by the target's number, so the texts must stand in the order of BackupTarget's values,
  // and a new target needs its own text here before it can be used.
  static const char16_t* const questions[] = {u"是否确定验证发件邮箱？", u"是否确定验证ftp服务器？",
                                              u"是否确定验证百度网盘？"};
  if (Prompt::Question(QString::fromUtf16(questions[int(target)])) != plat::ui::Answer::Yes) return;
  VerifyKind = int(target);
  // The test runs on a copy: the settings of later backups stay those saved.
  data::BackupSettings base;
  if (data::Clt_DM1 != nullptr) {
    base = data::Clt_DM1->Backup();
  }
  const data::BackupSettings settings = SettingsForTest(base, v, target);
  plat::ui::TMyAnonymousProcedure(this, [this, settings, target](plat::ui::HandBack& back) {
    VerifyTargetThread(back, settings, target);
  }).Start();
}

// Runs on the worker. Send's text decides the outcome: empty means success, anything else is shown
// as it came. Exceptions are logged and turned into such a text, so each path asks for the overlay
// to go and ends in one prompt.
void TFrm_Clt_BakCfg::VerifyTargetThread(plat::ui::HandBack& back, const data::BackupSettings& settings,
                                         BackupTarget target) {
  ShowWaitOverlay(back, true, kWaitVerifying);
  QString result;
  try {
    // Must outlive the raw pointer taken from it below, as it holds the transfer objects.
    const TransferSet transfers = TransferSet::Installed();
    BackupTransfer* transfer = target == BackupTarget::Mail  ? transfers.mail.get()
                               : target == BackupTarget::Ftp ? transfers.ftp.get()
                                                             : transfers.netdisk.get();
    if (transfer == nullptr) {
      result = QStringLiteral("验证失败！");
    } else {
      // An empty list, as a test has no backup to send. Nothing here sets cancel, so a test runs
      // until Send returns or throws.
      QStringList files;
      std::atomic<bool> cancel{false};
      result = transfer->Send(TransferRequest{files, settings, cancel, 0});
    }
  } catch (const std::exception& e) {
    core::WriteErrorLog(kBackupErrorCode, core::ExceptionText(e), -1, -1);
    result = QStringLiteral("验证失败！详细信息：") + core::ShownText(e);
  } catch (...) {
    // Catches what is not a std::exception; there is no what() text to add, so the prompt stays
    // general.
    core::WriteCaughtErrorLog(kBackupErrorCode, -1, -1);
    result = QStringLiteral("验证失败！");
  }
  ShowWaitOverlay(back, false, QString());
  Prompt::Info(result.isEmpty() ? QStringLiteral("验证成功！") : result);
}

}  // namespace backup

#include "moc_TFrm_Clt_BakCfg.cpp"
