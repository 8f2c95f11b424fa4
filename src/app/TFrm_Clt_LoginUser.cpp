/*
 * Shows the frameless login dialog and runs the work behind it, with LoginMode choosing between a
 * login and the unlocking of the current operator. The first show either starts a worker that
 * prepares the login, with the data file upgrade first in mode 1, or fills in the locked operator.
 * The login button copies the fields into m_request and starts a second worker, which checks the
 * login, reads the operator's state, applies it and closes the dialog. Both workers reach the
 * widgets through Sync steps, while m_upgrading and m_loginRunning turn away clicks that come too
 * early or twice. The dialog ends only through CloseForm, and core::LoginOk tells whether a login
 * was made.
 */
#include "app/TFrm_Clt_LoginUser.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/ExplorerMenuEntry.h"
#include "app/LoginCheck.h"
#include "app/LoginPicture.h"
#include "app/OperatorState.h"
#include "app/RememberedLogin.h"
#include "app/VersionLabel.h"
#include "app/WindowHooks.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "datamodule/DataFileUpgrade.h"
#include "platform/fs/Files.h"
#include "platform/os/DesktopEntry.h"
#include "platform/os/Shell.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace app {
namespace {

const QString kUpgradeWaitText = QStringLiteral("正在升级数据，请稍候......");
const QString kLoginWaitText = QStringLiteral("正在登录系统，请稍候......");
// The leading slash is needed because the names are appended straight to the program folder.
const QString kManualChm = QStringLiteral("/使用说明.CHM");
const QString kManualDoc = QStringLiteral("/使用说明.doc");
constexpr QSize kPictureSize(388, 518);  // the picture beside the login fields

// Every value other than 1, 2 and 4 counts as a lock, so 0 and 3 do too. A lock keeps the current
// operator, starts no prepare worker and asks for the program's end on exit.
bool IsLockMode(int mode) { return mode != 1 && mode != 2 && mode != 4; }

// The links are known by object name, so these names must match those given in BuildLayout and
// those tested in eventFilter. A link left out here would start a window drag when pressed.
bool IsLink(const QObject* watched) {
  static const QStringList kLinks = {QStringLiteral("LB_Ver"), QStringLiteral("LB_CopyRight_S"),
                                     QStringLiteral("LB_OfficialURL"), QStringLiteral("LB_UseDoc"),
                                     QStringLiteral("LB_CreateShortCut")};
  return kLinks.contains(watched->objectName());
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// A QLabel has no clicked signal, so this sets only the look. The click arrives through the event
// filter that BuildLayout installs on each link.
QLabel* MakeLink(QWidget* parent, const QString& name, const QString& text, const QString& hint) {
  QLabel* label = MakeLabel(parent, name, text);
  label->setToolTip(hint);
  label->setCursor(Qt::PointingHandCursor);
  label->setStyleSheet(QStringLiteral("color:#1565c0;"));
  return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // one by itself. Enter is handled in eventFilter instead.
  button->setAutoDefault(false);
  button->setMinimumHeight(32);
  return button;
}

}  // namespace

// Builds the step without running it; the caller's Sync does that. focusMode counts only when the
// overlay is hidden, and only the value 2 moves the focus.
plat::ui::TMySyncProcedure3<bool, QString, int> MakeBoundWaitStep(TFrm_Clt_LoginUser* form, bool show,
                                                                  const QString& text, int focusMode) {
  return plat::ui::TMySyncProcedure3<bool, QString, int>(form, &TFrm_Clt_LoginUser::ShowLoginWaitOverlay,
                                                         show, text, focusMode);
}

// The first login has no parent. Later ones belong to the given owner or, without one, to the main
// window.
TFrm_Clt_LoginUser::TFrm_Clt_LoginUser(QWidget* owner)
    : QDialog(core::FirstLoginPending ? nullptr : (owner != nullptr ? owner : MainWindowInstance()),
              Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Frm_Clt_LoginUser"));
  setWindowTitle(QStringLiteral("系统登录"));
  setModal(true);
  // Cleared before the dialog can be used, so leaving by the exit button reads as no login.
  // OpenOperatorSession is the one place here that sets it to true.
  core::LoginOk = false;
  BuildLayout();
  // The height is that of the picture, and the width leaves 680 - 388 = 292 for the panel with the
  // fields. The outline below uses width() and height(), so the size must be set first.
  setFixedSize(680, 518);

  // A rounded outline: the window has no frame of its own.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, width(), height()), 2, 2);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));

  if (core::FirstLoginPending) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // With a free area of 1920 x 1040 at 0,0 the centres are (959, 519) and (339, 258), so the
      // window goes to (620, 261).
      move(screen->availableGeometry().center() - rect().center());
    }
  }
  const QString base = core::AppBaseDir.Get();
  LB_UseDoc->setVisible(plat::fs::FileExists(base + kManualChm) || plat::fs::FileExists(base + kManualDoc));
}

TFrm_Clt_LoginUser::~TFrm_Clt_LoginUser() = default;

void TFrm_Clt_LoginUser::BuildLayout() {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* image1 = new QLabel(this);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setFixedWidth(388);
  image1->setPixmap(LoginPicture(kPictureSize, devicePixelRatioF()));
  root->addWidget(image1);

  auto* gridPanel = new QWidget(this);
  gridPanel->setObjectName(QStringLiteral("GridPanel1"));
  gridPanel->setAutoFillBackground(true);
  root->addWidget(gridPanel, 1);

  auto* panel = new QVBoxLayout(gridPanel);
  panel->setContentsMargins(28, 14, 28, 18);
  panel->setSpacing(12);

  LB_UseDoc = MakeLink(gridPanel, QStringLiteral("LB_UseDoc"), QStringLiteral("使用说明"),
                       QStringLiteral("点击查看软件使用说明"));
  // Hidden until the constructor has looked for a manual in the program folder.
  LB_UseDoc->setVisible(false);
  panel->addWidget(LB_UseDoc, 0, Qt::AlignRight);

  auto* image2 = new QLabel(QStringLiteral("系统登录"), gridPanel);
  image2->setObjectName(QStringLiteral("Image2"));
  QFont titleFont = image2->font();
  titleFont.setPointSize(18);
  titleFont.setBold(true);
  image2->setFont(titleFont);
  image2->setStyleSheet(QStringLiteral("color:#1e4f8c;"));
  panel->addStretch(1);
  panel->addWidget(image2, 0, Qt::AlignHCenter);
  panel->addSpacing(10);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->setVerticalSpacing(14);
  auto* label1 = MakeLabel(gridPanel, QStringLiteral("Label1"), QStringLiteral("操作员："));
  auto* label2 = MakeLabel(gridPanel, QStringLiteral("Label2"), QStringLiteral("密   码："));

  Box_LoginUser = new plat::ui::PopupEdit(gridPanel);
  Box_LoginUser->setObjectName(QStringLiteral("Box_LoginUser"));
  Box_LoginUser->setToolTip(QStringLiteral("请选择操作员"));
  Box_LoginUser->Edit()->setPlaceholderText(QStringLiteral("请选择操作员"));
  // The name cannot be typed; it comes from the picker, the remembered login or the locked
  // operator. That lets the box's text and tag be set together.
  Box_LoginUser->Edit()->setReadOnly(true);
  Box_LoginUser->setMinimumHeight(30);
  // The filter sits on the inner editor because that is the object eventFilter compares with when
  // Enter is pressed.
  Box_LoginUser->Edit()->installEventFilter(this);

  PL_TwoQuery = new QWidget(gridPanel);
  PL_TwoQuery->setObjectName(QStringLiteral("PL_TwoQuery"));
  PL_TwoQuery->setVisible(false);
  auto* pickerLayout = new QVBoxLayout(PL_TwoQuery);
  pickerLayout->setContentsMargins(0, 0, 0, 0);
  Frm_AA_TwoQuery1 = new ui::TFrm_AA_TwoQuery(PL_TwoQuery);
  Frm_AA_TwoQuery1->setObjectName(QStringLiteral("Frm_AA_TwoQuery1"));
  pickerLayout->addWidget(Frm_AA_TwoQuery1);
  Box_LoginUser->SetPopupControl(PL_TwoQuery);
  connect(Box_LoginUser, &plat::ui::PopupEdit::InitPopup, this,
          &TFrm_Clt_LoginUser::Box_LoginUserPropertiesInitPopup);

  MaskEdit1 = new QLineEdit(gridPanel);
  MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
  MaskEdit1->setEchoMode(QLineEdit::Password);
  MaskEdit1->setToolTip(QStringLiteral("请输入密码"));
  MaskEdit1->setMinimumHeight(30);
  MaskEdit1->installEventFilter(this);

  fields->addWidget(label1, 0, 0);
  fields->addWidget(Box_LoginUser, 0, 1);
  fields->addWidget(label2, 1, 0);
  fields->addWidget(MaskEdit1, 1, 1);
  panel->addLayout(fields);

  auto* buttons = new QHBoxLayout;
  BitBtn1 = MakeButton(gridPanel, QStringLiteral("BitBtn1"), QStringLiteral("登录(&O)"));
  BitBtn2 = MakeButton(gridPanel, QStringLiteral("BitBtn2"), QStringLiteral("退出(&C)"));
  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn2Click);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  panel->addLayout(buttons);

  auto* options = new QHBoxLayout;
  CheckBox1 = new QCheckBox(QStringLiteral("记住密码"), gridPanel);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  LB_CreateShortCut = MakeLink(gridPanel, QStringLiteral("LB_CreateShortCut"), QStringLiteral("创建快捷方式"),
                               QStringLiteral("创建桌面快捷方式"));
  // FormShow reveals it in mode 1 only.
  LB_CreateShortCut->setVisible(false);
  options->addWidget(CheckBox1);
  options->addStretch(1);
  options->addWidget(LB_CreateShortCut);
  panel->addLayout(options);
  panel->addStretch(2);

  QFont small = gridPanel->font();
  small.setPointSize(8);
  auto* footer = new QHBoxLayout;
  LB_CopyRight_S = MakeLink(gridPanel, QStringLiteral("LB_CopyRight_S"), core::CopyrightShort, QString());
  // Replaces the blue that MakeLink set, but the label keeps its hand cursor and its click.
  LB_CopyRight_S->setStyleSheet(QStringLiteral("color:#666666;"));
  LB_OfficialURL = MakeLink(gridPanel, QStringLiteral("LB_OfficialURL"), core::WebsiteUrl,
                            QStringLiteral("点击打开官方网站"));
  LB_CopyRight_S->setFont(small);
  LB_OfficialURL->setFont(small);
  footer->addWidget(LB_CopyRight_S);
  footer->addStretch(1);
  footer->addWidget(LB_OfficialURL);
  panel->addLayout(footer);

  // The text stays empty until FormShow fills it in.
  LB_Ver = MakeLink(gridPanel, QStringLiteral("LB_Ver"), QString(), QString());
  LB_Ver->setStyleSheet(QStringLiteral("color:#666666;"));
  LB_Ver->setFont(small);
  panel->addWidget(LB_Ver, 0, Qt::AlignRight);

  // Without the filter a press on a link would pass up to the dialog and start a drag, and its
  // release would call no handler.
  for (QLabel* link : {LB_UseDoc, LB_CreateShortCut, LB_CopyRight_S, LB_OfficialURL, LB_Ver}) {
    link->installEventFilter(this);
  }
}

// ---- showing and closing ------------------------------------------------------------

void TFrm_Clt_LoginUser::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Drawn again for the screen the dialog now stands on.
  if (auto* image = findChild<QLabel*>(QStringLiteral("Image1"));
      image != nullptr && image->pixmap().devicePixelRatio() != devicePixelRatioF()) {
    image->setPixmap(LoginPicture(kPictureSize, devicePixelRatioF()));
  }
  // A show event comes again whenever the dialog is hidden and shown, and a second FormShow would
  // start another prepare worker.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

// Modes 1, 2 and 4 leave the boxes to the prepare worker and return early. The rest is for a lock,
// where the operator is already known and only the password is asked for.
void TFrm_Clt_LoginUser::FormShow() {
  if (LoginMode == 1) LB_CreateShortCut->setVisible(true);
  LB_Ver->setText(VersionLabelText());
  if (!IsLockMode(LoginMode)) {
    // Set before the worker starts, so that neither button can act in the gap before the upgrade
    // begins.
    if (LoginMode == 1) m_upgrading = true;
    StartLoginPrepareThread();
    return;
  }
  setWindowTitle(QStringLiteral("离开锁定"));
  if (auto* heading = findChild<QLabel*>(QStringLiteral("Image2"))) heading->setText(windowTitle());
  Box_LoginUser->SetText(core::CurrentStaffName.Get());
  Box_LoginUser->SetTag(core::CurrentStaffId);
  Box_LoginUser->setEnabled(false);
  CheckBox1->setEnabled(false);
  CheckBox1->setVisible(false);
  MaskEdit1->setFocus();
}

// Runs on every close, by login or by exit. The constructor reads the flag, so dialogs made later
// get a parent and are not centred on the screen.
void TFrm_Clt_LoginUser::FormClose() { core::FirstLoginPending = false; }

// The flag must be set first, since done ignores every call made without it. The result is
// Accepted for an exit as well, so a caller has to look at core::LoginOk.
void TFrm_Clt_LoginUser::CloseForm() {
  m_closing = true;
  done(QDialog::Accepted);
}

// Esc, the window manager's close and any other reject leave the dialog open:
// it closes only through a login or the exit button.
void TFrm_Clt_LoginUser::reject() {
  if (m_closing) QDialog::reject();
}

// Stops any path that ends the dialog without going through CloseForm, such as QDialog's own
// accept.
void TFrm_Clt_LoginUser::done(int result) {
  if (!m_closing) return;
  FormClose();
  QDialog::done(result);
}

// ---- buttons and keys ----------------------------------------------------------------

void TFrm_Clt_LoginUser::BitBtn1Click() {
  if (m_upgrading) return;
  if (Box_LoginUser->Text().isEmpty()) {
    plat::ui::Prompt::Info(QStringLiteral("操作员不能为空，请重新选择！"));
    Box_LoginUser->Edit()->setFocus();
    return;
  }
  // exchange returns the old value, so a second click or Enter during a running login is dropped.
  // It comes after the check for an empty name, because that early return would otherwise leave
  // the flag set and block every later login.
  if (m_loginRunning.exchange(true)) return;
  // The fields are copied here on the main thread, so the worker reads m_request and never a
  // widget.
  m_request.name = Box_LoginUser->Text();
  m_request.mode = LoginMode;
  // A lock always checks the current operator's id. Otherwise the id is the box's tag, which is 0
  // when the name came from the remembered login.
  m_request.staffId = IsLockMode(LoginMode) ? core::CurrentStaffId.load() : Box_LoginUser->Tag();
  m_request.password = MaskEdit1->text();
  m_request.remember = CheckBox1->isChecked();
  StartLoginThread();
}

// Does nothing during the upgrade, so the dialog cannot be left halfway through it. Modes 1, 2 and
// 4 just close with LoginOk still false, while a lock also asks for the program's end.
void TFrm_Clt_LoginUser::BitBtn2Click() {
  if (m_upgrading) return;
  const QString question =
      LoginMode == 2 ? QStringLiteral("是否确定退出更换操作员？") : QStringLiteral("是否确定退出系统？");
  if (plat::ui::Prompt::Question(question) != plat::ui::Answer::Yes) return;
  const bool exitProgram = IsLockMode(LoginMode);
  CloseForm();
  if (exitProgram) emit ExitProgramRequested();
}

// Enter in the operator box goes on to the password, and Enter there logs in. Both are consumed,
// so the dialog does not handle the key as well. For links the press is swallowed and the release
// counts as the click.
bool TFrm_Clt_LoginUser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == Box_LoginUser->Edit()) {
      MaskEdit1->setFocus();
      return true;
    }
    if (enter && watched == MaskEdit1) {
      BitBtn1Click();
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonPress && IsLink(watched)) {
    return true;  // a press on a link is the start of its click, never of a drag
  } else if (event->type() == QEvent::MouseButtonRelease) {
    const QString name = watched->objectName();
    if (name == QLatin1String("LB_Ver")) LB_VerClick();
    if (name == QLatin1String("LB_CopyRight_S")) LB_CopyRight_SClick();
    if (name == QLatin1String("LB_OfficialURL")) LB_OfficialURLClick();
    if (name == QLatin1String("LB_UseDoc")) LB_UseDocClick();
    if (name == QLatin1String("LB_CreateShortCut")) LB_CreateShortCutClick();
  }
  return QDialog::eventFilter(watched, event);
}

// A press on the background (the pictures, the panel, the two labels: every
// child that does not take the press itself) moves the frameless window with
// the mouse.
void TFrm_Clt_LoginUser::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  StartDrag();
}

void TFrm_Clt_LoginUser::StartDrag() {
  // There is no window handle until the native window exists. The window system carries out the
  // move itself, so no mouse-move handling is needed here.
  if (QWindow* window = windowHandle()) window->startSystemMove();
}

// ---- labels --------------------------------------------------------------------------

void TFrm_Clt_LoginUser::LB_VerClick() { plat::ui::Prompt::Info(LB_Ver->text()); }

void TFrm_Clt_LoginUser::LB_CopyRight_SClick() { plat::ui::Prompt::Info(core::CopyrightLong); }

void TFrm_Clt_LoginUser::LB_OfficialURLClick() { plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl); }

void TFrm_Clt_LoginUser::LB_UseDocClick() {
  const QString base = core::AppBaseDir.Get();
  // The .doc is tried first, so it is the one opened when both manuals exist. The files are looked
  // up again because they may have gone since the dialog was built.
  for (const QString& name : {kManualDoc, kManualChm}) {
    if (plat::fs::FileExists(base + name)) {
      plat::os::Shell::Instance().ShellOpen(base + name);
      return;
    }
  }
  plat::ui::Prompt::Info(QStringLiteral("使用说明文件不存在！"));
}

void TFrm_Clt_LoginUser::LB_CreateShortCutClick() {
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定创建桌面快捷方式？")) != plat::ui::Answer::Yes)
    return;
  const plat::os::LaunchEntry entry = ProgramLaunchEntry();
  const bool created =
      plat::os::CreateDesktopShortcut(QFileInfo(entry.programPath).completeBaseName(), entry);
  plat::ui::Prompt::Info(created ? QStringLiteral("创建快捷方式成功！")
                                 : QStringLiteral("创建快捷方式失败！"));
}

// ---- main-thread steps -------------------------------------------------------------

void TFrm_Clt_LoginUser::ShowLoginWaitOverlay(bool show, QString text, int focusMode) {
  plat::ui::ShowWaitOverlay(this, show, text);
  // Only the last hide of the prepare worker passes 2. With a remembered login the focus goes to
  // the login button, since both fields are filled; otherwise it goes to the operator box.
  if (show || focusMode != 2) return;
  if (!RememberedName.isEmpty()) {
    BitBtn1->setFocus();
  } else {
    Box_LoginUser->Edit()->setFocus();
  }
}

void TFrm_Clt_LoginUser::ShowUpgradeProgress(QString step, int permille) {
  plat::ui::ShowWaitProgress(this, step, permille);
  emit UpgradeProgressShown(permille);
}

// The name is stored even when empty, because ShowLoginWaitOverlay reads it afterwards to place
// the focus. This step must therefore run before the final hide.
void TFrm_Clt_LoginUser::ShowRememberedLogin(QString name, QString password) {
  RememberedName = name;
  RememberedPassword = password;
  if (RememberedName.isEmpty()) return;
  Box_LoginUser->SetText(RememberedName);
  // The remembered login holds a name and a password but no id, so the tag is reset to 0.
  Box_LoginUser->SetTag(0);
  MaskEdit1->setText(RememberedPassword);
  CheckBox1->setChecked(true);
}

void TFrm_Clt_LoginUser::ShowInfoBox(QString text) { plat::ui::Prompt::Info(text); }

void TFrm_Clt_LoginUser::CloseFormSync() { CloseForm(); }

// ---- workers ---------------------------------------------------------------------------

void TFrm_Clt_LoginUser::StartLoginPrepareThread() {
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_LoginUser::LoginPrepareThread).Start();
}

void TFrm_Clt_LoginUser::StartLoginThread() {
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_LoginUser::LoginThread).Start();
}

// Runs on a worker. Mode 1 upgrades the data file first, under an overlay of its own; then every
// mode that comes here loads the remembered login. A failure still reaches the final hide, so the
// dialog does not stay covered.
void TFrm_Clt_LoginUser::LoginPrepareThread() {
  int shown = 0;  // overlay shows not yet undone, so that a failure leaves none behind
  try {
    if (LoginMode == 1) {
      MakeBoundWaitStep(this, true, kUpgradeWaitText, 0).Sync();
      ++shown;
      RunUpgradeStep();
      MakeBoundWaitStep(this, false, QString(), 0).Sync();
      --shown;
    }
    MakeBoundWaitStep(this, true, core::WaitTextLoading, 0).Sync();
    ++shown;
    const RememberedLogin remembered = LoadRememberedLogin(FDM_Detail1);
    plat::ui::TMySyncProcedure2<QString, QString>(this, &TFrm_Clt_LoginUser::ShowRememberedLogin,
                                                  remembered.name, remembered.password)
        .Sync();
  } catch (const plat::ui::StepDropped&) {
    // Passed on instead of being swallowed like other failures, so none of the steps below are
    // run.
    throw;
  } catch (...) {
    // The dialog stays usable with empty boxes.
  }
  // Cleared here too, for a failure before RunUpgradeStep was reached; otherwise both buttons
  // would stay dead.
  m_upgrading = false;
  // The hide after the loop undoes one show itself and sets the focus, so the loop stops at 1. If
  // the upgrade step throws, shown is 1, the loop does nothing and that last hide removes the
  // overlay.
  for (; shown > 1; --shown) MakeBoundWaitStep(this, false, QString(), 0).Sync();
  MakeBoundWaitStep(this, false, QString(), 2).Sync();
}

// The upgrade of the data file, with its bar, before any login can start; a
// failure has been told by the step itself and the login goes on with the
// file as it was.
void TFrm_Clt_LoginUser::RunUpgradeStep() {
  // The destructor clears the flag on a normal return and on an exception alike, so the buttons
  // work again whichever way the upgrade ends.
  struct Ended {
    std::atomic<bool>& flag;
    ~Ended() { flag = false; }
  } ended{m_upgrading};
  // The callback is handed to a run on the worker, so the bar is drawn through a main-thread step.
  data::DataFileUpgrade::Run([this](const QString& step, int permille) {
    plat::ui::TMySyncProcedure2<QString, int>(this, &TFrm_Clt_LoginUser::ShowUpgradeProgress, step, permille)
        .Sync();
  });
}

// An empty result means that the login passed; any other text is the message for the operator. It
// starts as the error text, so no path can count as a success before CheckLogin has answered.
void TFrm_Clt_LoginUser::LoginThread() {
  QString result = kLoginErrorText;
  try {
    MakeBoundWaitStep(this, true, kLoginWaitText, 0).Sync();
    result = CheckLogin(FDM_Login, m_request.name, m_request.staffId, m_request.password);
  } catch (const plat::ui::StepDropped&) {
    // Each way out clears the flag; if one did not, BitBtn1Click would ignore every further
    // attempt.
    m_loginRunning = false;
    throw;
  } catch (...) {
    core::WriteCaughtErrorLog(QStringLiteral("Clt_LoginUser_10001"));
    result = kLoginErrorText;
  }
  try {
    OpenOperatorSession(result);
  } catch (...) {
    m_loginRunning = false;
    throw;
  }
  // Cleared only once the session step is over, so no second login can start while the operator's
  // state is being read and applied.
  m_loginRunning = false;
}

void TFrm_Clt_LoginUser::OpenOperatorSession(const QString& message) {
  if (!message.isEmpty()) {
    // The overlay goes before the message, so the box does not come up over a wait that has
    // already ended.
    MakeBoundWaitStep(this, false, QString(), 0).Sync();
    plat::ui::TMySyncProcedure1<QString>(this, &TFrm_Clt_LoginUser::ShowInfoBox, message).Sync();
    return;
  }
  OperatorState state;
  try {
    // Everything is read into a local value first. A failure halfway leaves the shared state
    // untouched.
    state = ReadOperatorState(FDM_Login, FDM_RightDetail);
  } catch (const std::exception& e) {
    // Nothing of the new operator is taken over: the previous one stays logged in.
    core::WriteErrorLog(QStringLiteral("Clt_LoginUser_10000"), core::ExceptionText(e), -1, 0);
    MakeBoundWaitStep(this, false, QString(), 0).Sync();
    plat::ui::TMySyncProcedure1<QString>(this, &TFrm_Clt_LoginUser::ShowInfoBox, kLoginErrorText).Sync();
    return;
  }
  ApplyOperatorState(state);
  // Only modes 1 and 2 write the remembered login; mode 4 and a lock leave it as it was. The call
  // is made with the box unticked as well, and passes that choice on.
  if (m_request.mode == 1 || m_request.mode == 2) {
    WriteRememberedLogin(m_request.remember, m_request.name, m_request.password);
  }
  MakeBoundWaitStep(this, false, QString(), 0).Sync();
  // Set before the closing step, so that whoever waits for the dialog to end already finds the
  // login marked as done.
  core::LoginOk = true;
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_LoginUser::CloseFormSync).Sync();
}

// ---- operator picker ------------------------------------------------------------------

// The drop-down lists the operators who may log in and are in service.
void TFrm_Clt_LoginUser::Box_LoginUserPropertiesInitPopup() {
  // The list is opened anew each time the box asks for its popup. BitBtn1Click later reads the
  // choice from the box's text and tag.
  Frm_AA_TwoQuery1->OpenTwoQuery(PL_TwoQuery, Box_LoginUser, QStringLiteral("aa_staff"),
                                 QStringLiteral("staffid"),
                                 QStringLiteral("staffid,tablecode,name,namecode,department_name,gly_flag"),
                                 ui::TFrm_AA_TwoQuery::kLoginFilter);
}

}  // namespace app

#include "moc_TFrm_Clt_LoginUser.cpp"
