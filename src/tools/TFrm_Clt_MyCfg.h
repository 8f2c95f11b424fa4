#pragma once
// "我的设置": the logged-in operator's idle lock minutes and print
// preferences (kept in his staff row), and whether the file manager's folder
// menu offers an entry that starts the program (config.ini, this computer).
// The save runs on a worker; after success the running program takes the new
// values at once and the dialog closes, after a refusal it stays open with the
// message. Opening: construct with the main window as owner, RunModal,
// ReleaseWindow.
#include <QString>

#include "tools/GuardedDialog.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tools {

class TFrm_Clt_MyCfg : public GuardedDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_MyCfg(QWidget* owner = nullptr);

  QFrame* Panel1;
  QLabel* Label4;
  QLineEdit* Edit1;         // 离开锁定时间
  QCheckBox* CheckBox1;     // 打印单据前先预览
  QCheckBox* CheckBox2;     // 保存单据后直接打印预览
  QCheckBox* CB_RightMemu;  // 将软件加入右键菜单
  QPushButton* BitBtn1;     // 保存(&S)
  QPushButton* BitBtn2;     // 退出(&C)

  void FormShow();
  void Edit1Exit();
  void StartSaveRecord();
  bool Busy() const { return m_busy || ActiveWorkers() > 0; }
  // Saves that ended without closing the dialog.
  int FinishedSaves() const { return m_saves; }

  // ---- GUI-thread steps ----------------------------------------------------------
  void ShowWaitOverlayForEdit(bool show, QString text, int focus);
  void ShowSaveResult(QString text);
  void CloseFormSync();
  void EndWork();

 protected:
  void showEvent(QShowEvent* event) override;
  bool HoldsOpen() const override { return m_busy; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SaveRecordThread();

  // The state of the controls when the save was started.
  QString m_idleText;
  bool m_preview = false;
  bool m_defaultPrint = false;
  bool m_menuEntry = false;
  bool m_busy = false;
  bool m_shown = false;
  int m_saves = 0;
};

}  // namespace tools
