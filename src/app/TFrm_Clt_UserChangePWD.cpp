/*
 * Lets the logged-in operator replace the login password or reset it to empty. A button handler
 * sets PasswordChangeMode and starts a worker, after copying the fields into m_request on the GUI
 * thread, so the worker reads that copy and not the widgets. The worker calls ChangeLoginPassword
 * and hands its visible steps back through Sync: overlay up, overlay down, then either closing the
 * dialog or a message. m_running joins the two sides: it is set before the worker starts and
 * cleared by the steps that end a run.
 */
#include "app/TFrm_Clt_UserChangePWD.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ChangeLoginPassword.h"
#include "core/Globals.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace app {
namespace {

// Shared by the edits and the check in BitBtn1Click; setMaxLength and QString::size both count
// QChars, so the two limits agree.
constexpr int kMaxPasswordLength = 50;

QLineEdit* MakeEdit(QWidget* parent, const QString& name, bool password) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kMaxPasswordLength);
  if (password) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QPushButton* MakePasswordButton(QWidget* parent, const QString& name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Buttons inside a dialog are auto-default unless told otherwise, which would let Enter press
  // one of them.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TFrm_Clt_UserChangePWD::TFrm_Clt_UserChangePWD(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Frm_Clt_UserChangePWD"));
  setWindowTitle(QStringLiteral("更改登录密码"));
  setModal(true);

  auto* root = new QHBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* rows = new QGridLayout(panel);
  rows->setVerticalSpacing(16);

  ComboBox1 = MakeEdit(panel, QStringLiteral("ComboBox1"), false);
  // Read-only but still focusable, so the field stays the first stop of the Enter chain in
  // eventFilter.
  ComboBox1->setReadOnly(true);
  MaskEdit1 = MakeEdit(panel, QStringLiteral("MaskEdit1"), true);
  MaskEdit2 = MakeEdit(panel, QStringLiteral("MaskEdit2"), true);
  MaskEdit3 = MakeEdit(panel, QStringLiteral("MaskEdit3"), true);
  // Labels and edits are joined by index, so both lists must keep the same order and length; row 0
  // is the operator, whose label is gray because the field cannot be edited.
  const QList<QPair<QString, QString>> labels = {{QStringLiteral("Label4"), QStringLiteral("操作员：")},
                                                 {QStringLiteral("Label1"), QStringLiteral("旧密码：")},
                                                 {QStringLiteral("Label2"), QStringLiteral("新密码：")},
                                                 {QStringLiteral("Label3"), QStringLiteral("重复新密码：")}};
  const QList<QLineEdit*> edits = {ComboBox1, MaskEdit1, MaskEdit2, MaskEdit3};
  for (int i = 0; i < edits.size(); ++i) {
    auto* label = new QLabel(labels[i].second, panel);
    label->setObjectName(labels[i].first);
    if (i == 0) label->setStyleSheet(QStringLiteral("color:gray;"));
    rows->addWidget(label, i, 0, Qt::AlignRight);
    rows->addWidget(edits[i], i, 1);
    edits[i]->installEventFilter(this);
  }
  root->addWidget(panel, 1);

  auto* side = new QVBoxLayout;
  SpeedButton1 = MakePasswordButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("重置密码为空"));
  BitBtn1 = MakePasswordButton(this, QStringLiteral("BitBtn1"), QStringLiteral("保存(&S)"));
  BitBtn2 = MakePasswordButton(this, QStringLiteral("BitBtn2"), QStringLiteral("退出(&C)"));
  side->addWidget(SpeedButton1);
  side->addStretch(1);
  side->addWidget(BitBtn1);
  side->addWidget(BitBtn2);
  root->addLayout(side);
  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::BitBtn2Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::SpeedButton1Click);

  setFixedSize(352, 301);
}

void TFrm_Clt_UserChangePWD::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Read at each showing rather than at construction, so the name is that of the operator logged
  // in now.
  ComboBox1->setText(core::CurrentStaffName.Get());
  MaskEdit1->setFocus();
}

// Enter moves along the operator, old, new and repeated password to the save
// button without pressing it; Esc closes (QDialog).
bool TFrm_Clt_UserChangePWD::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const QList<QWidget*> order = {ComboBox1, MaskEdit1, MaskEdit2, MaskEdit3, BitBtn1};
      const int at = order.indexOf(qobject_cast<QWidget*>(watched));
      // Enter in MaskEdit3 gives at = 3 and moves to order[4], the save button. An object outside
      // the list gives -1 and falls through to QDialog.
      if (at >= 0 && at + 1 < order.size()) {
        order[at + 1]->setFocus();
        // Swallows the key, so the edit and the dialog do not act on the same Enter as well.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Checks what can be judged without the data file; the old password goes unchecked to
// ChangeLoginPassword. Two empty new passwords match and pass both checks.
void TFrm_Clt_UserChangePWD::BitBtn1Click() {
  if (MaskEdit2->text() != MaskEdit3->text()) {
    plat::ui::Prompt::Info(QStringLiteral("两次新密码不一致，请重新输入！"));
    MaskEdit2->setFocus();
    return;
  }
  // The edits already cut their text at the same limit, so this matters if an edit's limit is ever
  // raised apart from the constant.
  if (MaskEdit2->text().size() > kMaxPasswordLength) {
    plat::ui::Prompt::Info(QStringLiteral("新密码内容太长，请重新输入！"));
    MaskEdit2->setFocus();
    return;
  }
  PasswordChangeMode = 2;
  StartPasswordChangeThread();
}

// Skips the checks of BitBtn1Click, since mode 0 asks for no new password; whatever the edits hold
// is still copied into the request.
void TFrm_Clt_UserChangePWD::SpeedButton1Click() {
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定重置登录密码为空？")) != plat::ui::Answer::Yes)
    return;
  PasswordChangeMode = 0;
  StartPasswordChangeThread();
}

void TFrm_Clt_UserChangePWD::BitBtn2Click() { close(); }

void TFrm_Clt_UserChangePWD::StartPasswordChangeThread() {
  // A second start would overwrite m_request while the worker reads it. A plain bool is enough
  // because it is read and written on the GUI thread, here and in the worker's Sync steps.
  if (m_running) return;
  m_running = true;
  // The values follow the member order of ChangeRequest: mode, old password, new password, staff
  // id.
  m_request = {PasswordChangeMode, MaskEdit1->text(), MaskEdit2->text(), core::CurrentStaffId.load()};
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_UserChangePWD::PasswordChangeThread).Start();
}

void TFrm_Clt_UserChangePWD::ShowWaitOverlay(bool show, QString text) {
  plat::ui::ShowWaitOverlay(this, show, text);
  if (!show) m_running = false;
}

// Clears m_running itself because the overlay may have failed to come up, in which case
// ShowWaitOverlay(false) does not run and the dialog would refuse further attempts.
void TFrm_Clt_UserChangePWD::ShowInfoBox(QString text) {
  m_running = false;
  plat::ui::Prompt::Info(text);
}

void TFrm_Clt_UserChangePWD::CloseFormSync() { close(); }

// The result starts as the failure text and is replaced when ChangeLoginPassword returns, so an
// exception leaves the failure text standing. An empty result means success and closes the dialog;
// other text is shown and the dialog stays open for another try.
void TFrm_Clt_UserChangePWD::PasswordChangeThread() {
  using Overlay = plat::ui::TMySyncProcedure2<bool, QString>;
  QString result = QStringLiteral("保存失败！");
  bool shown = false;
  try {
    Overlay(this, &TFrm_Clt_UserChangePWD::ShowWaitOverlay, true, core::WaitTextSaving).Sync();
    shown = true;
    result =
        ChangeLoginPassword(m_request.mode, m_request.oldPassword, m_request.newPassword, m_request.staffId);
  } catch (const plat::ui::StepDropped&) {
    // Has to be caught ahead of the general handler, which would turn a dropped step into the
    // failure text and go on handing back steps.
    throw;
  } catch (...) {
    // Reported below with the failure text.
  }
  // The overlay comes down before the dialog closes or the message appears; when raising it threw,
  // shown is still false and there is nothing to take down.
  if (shown) Overlay(this, &TFrm_Clt_UserChangePWD::ShowWaitOverlay, false, QString()).Sync();
  if (result.isEmpty()) {
    plat::ui::TMySyncProcedure(this, &TFrm_Clt_UserChangePWD::CloseFormSync).Sync();
  } else {
    plat::ui::TMySyncProcedure1<QString>(this, &TFrm_Clt_UserChangePWD::ShowInfoBox, result).Sync();
  }
}

}  // namespace app

#include "moc_TFrm_Clt_UserChangePWD.cpp"
