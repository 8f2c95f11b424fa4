#pragma once
// "初始化数据": an administrator erases the base data, the business data or
// both, after a question; the erase runs on a worker behind the wait overlay,
// followed by the key refresh and the compaction. Opening: construct with the
// main window as owner, run it modally (plat::ui::RunModal), then
// plat::ui::ReleaseWindow. The dialog closes itself after a full success and
// stays open, ticks unchanged, after a failure. While the work runs it can be
// neither closed nor started again.
#include <QString>

#include "book/BookStepGate.h"
#include "tools/GuardedDialog.h"
#include "tools/InitDataRun.h"

class QCheckBox;
class QFrame;
class QPushButton;

namespace tools {

class TFrm_Clt_InitData : public GuardedDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_InitData(QWidget* owner = nullptr, InitDataRoutines routines = DefaultInitDataRoutines());

  QFrame* Panel1;
  QCheckBox* CheckBox1;  // 初始化基础数据
  QCheckBox* CheckBox2;  // 初始化业务数据
  QPushButton* BitBtn2;  // 初始化(&O)
  QPushButton* BitBtn3;  // 退出(&C)

  void BitBtn2Click();
  void BitBtn3Click();
  void StartInitData();

  // Main-thread steps of the worker.
  void ShowWaitOverlay(bool show, QString text);
  void ShowInfoBox(QString text);
  void CloseFormSync();

  void InitDataThread();

 protected:
 private:
  InitDataRoutines m_routines;
  bool m_running = false;
  // The book's step gate, from the question until the answer was read.
  data::BookStepGate::Ticket m_turn;
  // The ticks as they stood when the work was started.
  bool m_base = false;
  bool m_business = false;
};

}  // namespace tools
