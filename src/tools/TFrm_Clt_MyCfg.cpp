/*
 * Fills the controls from the running program's values and config.ini when the window is first
 * shown, then saves them in one pass. StartSaveRecord copies the controls into members on the GUI
 * thread, and SaveRecordThread works from those copies, reaching the widgets through sync steps.
 * m_busy spans that whole path: it blocks a second save and, through HoldsOpen, keeps the dialog
 * open until EndWork or CloseFormSync clears it.
 */
#include "tools/TFrm_Clt_MyCfg.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/ExplorerMenuEntry.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "tools/OperatorPreferences.h"

namespace tools {
namespace {

QCheckBox* MakeMyCfgTick(QWidget* parent, const QString& name, const QString& text, int top) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setGeometry(12, top, 200, 20);
  return box;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int top) {
  QPushButton* button = DialogButton(parent, name, text);
  button->setGeometry(253, top, 90, 36);
  return button;
}

// Leaves the box focused with nothing selected, so the next key adds to the number instead of
// replacing it.
void CaretToEnd(QLineEdit* edit) {
  edit->setFocus();
  edit->deselect();
  edit->setCursorPosition(edit->text().size());
}

}  // namespace

TFrm_Clt_MyCfg::TFrm_Clt_MyCfg(QWidget* owner) : GuardedDialog(owner, kFixedSizeFlags) {
  setObjectName(QStringLiteral("Frm_Clt_MyCfg"));
  setWindowTitle(QStringLiteral("我的设置"));
  setModal(true);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setGeometry(10, 10, 234, 223);
  Label4 = new QLabel(QStringLiteral("离开锁定时间："), Panel1);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(12, 12, 200, 20);
  Edit1 = new QLineEdit(Panel1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(12, 42, 210, 23);
  // Routes the box's key and focus events through eventFilter before the box handles them itself.
  Edit1->installEventFilter(this);
  CheckBox1 = MakeMyCfgTick(Panel1, QStringLiteral("CheckBox1"), QStringLiteral("打印单据前先预览"), 88);
  CheckBox2 =
      MakeMyCfgTick(Panel1, QStringLiteral("CheckBox2"), QStringLiteral("保存单据后直接打印预览"), 133);
  CB_RightMemu =
      MakeMyCfgTick(Panel1, QStringLiteral("CB_RightMemu"), QStringLiteral("将软件加入右键菜单"), 178);
  BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("保存(&S)"), 149);
  BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("退出(&C)"), 197);
  setTabOrder(Edit1, CheckBox1);
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, CB_RightMemu);
  setTabOrder(CB_RightMemu, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_MyCfg::StartSaveRecord);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
  setFixedSize(352, 243);
}

void TFrm_Clt_MyCfg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can get further show events, for example after being hidden; filling the controls
  // again would overwrite what the operator has typed.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_Clt_MyCfg::FormShow() {
  Edit1->setText(QString::number(core::IdleLockMinutes.load()));
  CheckBox1->setChecked(core::CurrentPrintPreview.load());
  CheckBox2->setChecked(core::CurrentDefaultPrint.load());
  CB_RightMemu->setChecked(data::config::ConfigFile().CreateRightMenu() != 0);
  CaretToEnd(Edit1);
  // Activating the window selects the box's text: put the caret back after that.
  QTimer::singleShot(0, this, [this] { CaretToEnd(Edit1); });
}

// Watches Edit1 for two things: losing the focus tidies its text, and Enter starts the save. The
// focus event is passed on so that the box can finish its own handling.
bool TFrm_Clt_MyCfg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1) {
    if (event->type() == QEvent::FocusOut) {
      Edit1Exit();
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        StartSaveRecord();
        // Swallows the key. Passed on, it could reach QDialog, which answers Enter by clicking the
        // default button.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_Clt_MyCfg::Edit1Exit() { Edit1->setText(NormalisedIdleText(Edit1->text())); }

// Enter in Edit1 and the save button both end up here. The busy mark is set before the worker
// starts, so a second trigger returns at once, and the copies keep the worker's input fixed
// whatever happens to the controls later.
void TFrm_Clt_MyCfg::StartSaveRecord() {
  if (m_busy) return;
  m_busy = true;
  m_idleText = Edit1->text();
  m_preview = CheckBox1->isChecked();
  m_defaultPrint = CheckBox2->isChecked();
  m_menuEntry = CB_RightMemu->isChecked();
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_MyCfg::SaveRecordThread).Start();
}

// Ends in one of three ways: without a number it only releases the dialog, with a message in
// result it shows that first, and with neither problem it publishes the values and closes.
void TFrm_Clt_MyCfg::SaveRecordThread() {
  using Overlay = plat::ui::TMySyncProcedure3<bool, QString, int>;
  Overlay(this, &TFrm_Clt_MyCfg::ShowWaitOverlayForEdit, true, core::WaitTextSaving, 0).Sync();
  const std::optional<int> minutes = ParseWholeNumber(m_idleText);
  QString result;
  // A box that holds no whole number (Enter before the box was left) saves
  // nothing anywhere.
  if (minutes) {
    result = SaveOperatorPreferences(core::CurrentStaffId.load(), *minutes, m_preview, m_defaultPrint);
    try {
      data::config::ConfigFile().SetCreateRightMenu(m_menuEntry ? 1 : 0);
      try {
        // Reached only after config.ini took the same 1 or 0.
        app::SetExplorerMenuEntry(m_menuEntry ? 1 : 0);
      } catch (const std::exception&) {
        // The desktop refused the entry: nothing to tell the operator.
      }
    } catch (const std::exception&) {
      // config.ini cannot be written: the entry is left as it is.
    }
  }
  Overlay(this, &TFrm_Clt_MyCfg::ShowWaitOverlayForEdit, false, QString(), 0).Sync();
  // An empty minutes comes with an empty result, so no message box appears; the operator finds the
  // caret back in the box.
  if (!minutes || !result.isEmpty()) {
    if (!result.isEmpty())
      plat::ui::TMySyncProcedure1<QString>(this, &TFrm_Clt_MyCfg::ShowSaveResult, result).Sync();
    plat::ui::TMySyncProcedure(this, &TFrm_Clt_MyCfg::EndWork).Sync();
    return;
  }
  // Updated only after the save succeeded, so the running program never uses values that were
  // refused. The return above also guarantees that minutes holds a number here.
  core::IdleLockMinutes = *minutes;
  core::CurrentPrintPreview = m_preview;
  core::CurrentDefaultPrint = m_defaultPrint;
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_MyCfg::CloseFormSync).Sync();
}

void TFrm_Clt_MyCfg::ShowWaitOverlayForEdit(bool show, QString text, int focus) {
  plat::ui::ShowWaitOverlay(this, show, text);
  // The caret is placed only when the overlay goes away and focus is 0; any other focus value
  // leaves the focus alone.
  if (!show && focus == 0) CaretToEnd(Edit1);
}

void TFrm_Clt_MyCfg::ShowSaveResult(QString text) {
  plat::ui::Prompt::Info(text);
  // The message box took the focus, so it is handed back to the number for another try.
  CaretToEnd(Edit1);
}

void TFrm_Clt_MyCfg::EndWork() {
  m_busy = false;
  ++m_saves;
}

// Clears the hold before done(), so HoldsOpen is already false when the modal run ends. m_saves
// stays unchanged because it counts only saves that leave the dialog open.
void TFrm_Clt_MyCfg::CloseFormSync() {
  m_busy = false;
  done(QDialog::Accepted);
}

}  // namespace tools

#include "moc_TFrm_Clt_MyCfg.cpp"
