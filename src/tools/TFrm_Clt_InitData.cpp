#include "tools/TFrm_Clt_InitData.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <utility>

#include "book/BookStepGate.h"
#include "core/ErrorLog.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace tools {
namespace {

const QString kTickReminder = QStringLiteral("请勾选初始化数据类型！");
const QString kConfirm =
    QStringLiteral("是否确定初始化数据？初始化数据后，勾选的数据类型将被删除，请慎重！！！");
const QString kWorking = QStringLiteral("正在初始化数据，请稍候......");

QCheckBox* MakeTick(QWidget* parent, const QString& name, const QString& text, int top) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setStyleSheet(QStringLiteral("QCheckBox { color: red; font-weight: bold; }"));
  box->setGeometry(50, top, 160, 20);
  return box;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int left, int top) {
  QPushButton* button = DialogButton(parent, name, text);
  button->setGeometry(left, top, 90, 36);
  return button;
}

}  // namespace

TFrm_Clt_InitData::TFrm_Clt_InitData(QWidget* owner, InitDataRoutines routines)
    : GuardedDialog(owner, kFixedSizeFlags), m_routines(std::move(routines)) {
  setObjectName(QStringLiteral("Frm_Clt_InitData"));
  setWindowTitle(QStringLiteral("初始化数据"));
  setModal(true);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setGeometry(8, 8, 234, 146);
  CheckBox1 = MakeTick(Panel1, QStringLiteral("CheckBox1"), QStringLiteral("初始化基础数据"), 34);
  CheckBox2 = MakeTick(Panel1, QStringLiteral("CheckBox2"), QStringLiteral("初始化业务数据"), 90);
  BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("初始化(&O)"), 253, 70);
  BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("退出(&C)"), 253, 118);
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_InitData::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_InitData::BitBtn3Click);

  setFixedSize(352, 163);
}

void TFrm_Clt_InitData::BitBtn2Click() { StartInitData(); }

void TFrm_Clt_InitData::BitBtn3Click() { close(); }

void TFrm_Clt_InitData::StartInitData() {
  if (m_running) return;
  if (!CheckBox1->isChecked() && !CheckBox2->isChecked()) {
    plat::ui::Prompt::Info(kTickReminder);
    return;
  }
  // Only the command of the main window opens this dialog, and only for an
  // administrator; the erase itself checks again.
  if (!core::IsAdministrator()) {
    plat::ui::Prompt::Info(core::AdministratorRefusalText());
    return;
  }
  // Not beside another step on the book (a repair, a backup): it is named.
  data::BookStepGate::Ticket turn = data::BookStepGate::TryTake(data::BookStep::InitData);
  if (!turn) {
    plat::ui::Prompt::Info(turn.Refusal());
    return;
  }
  // Enter answers 否: erasing takes a deliberate 是.
  if (plat::ui::Prompt::QuestionDefaultNo(kConfirm) != plat::ui::Answer::Yes) return;
  m_turn = turn;
  m_running = true;
  m_base = CheckBox1->isChecked();
  m_business = CheckBox2->isChecked();
  plat::ui::TMyAnonymousProcedure(this, &TFrm_Clt_InitData::InitDataThread).Start();
}

void TFrm_Clt_InitData::ShowWaitOverlay(bool show, QString text) {
  plat::ui::ShowStepOverlay(this, show, text);
}

void TFrm_Clt_InitData::ShowInfoBox(QString text) {
  m_running = false;
  plat::ui::Prompt::Info(text);
  // The book is free for the next step once the answer was read.
  std::exchange(m_turn, {}).Release();
}

// Ends the modal run directly: the close request of the operator is refused
// while the worker, which calls this, still runs.
void TFrm_Clt_InitData::CloseFormSync() { done(QDialog::Accepted); }

void TFrm_Clt_InitData::InitDataThread() {
  using Overlay = plat::ui::TMySyncProcedure2<bool, QString>;
  using Box = plat::ui::TMySyncProcedure1<QString>;
  Overlay(this, &TFrm_Clt_InitData::ShowWaitOverlay, true, kWorking).Sync();
  QString result;
  try {
    result = RunInitData(m_base, m_business, m_routines);
  } catch (const plat::ui::StepDropped&) {
    throw;
  } catch (const std::exception& e) {
    // Never read as done: what broke off is shown.
    result = QStringLiteral("操作失败：") + core::ExceptionText(e) + QStringLiteral("！");
  }
  Overlay(this, &TFrm_Clt_InitData::ShowWaitOverlay, false, QString()).Sync();
  if (!result.isEmpty()) {
    Box(this, &TFrm_Clt_InitData::ShowInfoBox, result).Sync();
    return;
  }
  Box(this, &TFrm_Clt_InitData::ShowInfoBox, kInitDataDone).Sync();
  plat::ui::TMySyncProcedure(this, &TFrm_Clt_InitData::CloseFormSync).Sync();
}

}  // namespace tools

#include "moc_TFrm_Clt_InitData.cpp"
