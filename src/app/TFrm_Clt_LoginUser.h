#pragma once
// The login dialog "系统登录": the way into the program at start (mode 1), the
// change of operator (mode 2) and the lock screen after idle time (mode 3; any
// mode other than 1, 2 and 4 behaves so). Mode 4 prepares like mode 2.
//
// Opening: construct with the opener, set LoginMode, run it modally
// (plat::ui::RunModal), read core::LoginOk, then plat::ui::ReleaseWindow. The
// first login dialog stands alone in the middle of the screen; later ones are
// centred on and owned by the main window, also when the opener passes none.
// In mode 3, leaving with Yes emits ExitProgramRequested after the dialog has
// closed; the main window runs the program's exit then.
#include <QDialog>
#include <QString>
#include <atomic>

#include "platform/dataset/MemTable.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WorkerHost.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plat::ui {
class PopupEdit;
}
namespace ui {
class TFrm_AA_TwoQuery;
}

namespace app {

class TFrm_Clt_LoginUser : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_Clt_LoginUser(QWidget* owner = nullptr);
  ~TFrm_Clt_LoginUser() override;

  int LoginMode = 1;
  QString RememberedName;
  QString RememberedPassword;

  plat::ui::PopupEdit* Box_LoginUser;
  QLineEdit* MaskEdit1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QCheckBox* CheckBox1;
  QWidget* PL_TwoQuery;
  ui::TFrm_AA_TwoQuery* Frm_AA_TwoQuery1;
  QLabel* LB_Ver;
  QLabel* LB_OfficialURL;
  QLabel* LB_CopyRight_S;
  QLabel* LB_UseDoc;
  QLabel* LB_CreateShortCut;

  plat::db::MemTable FDM_Detail1;
  plat::db::MemTable FDM_Login;
  plat::db::MemTable FDM_RightDetail;

  // Handlers.
  void BitBtn1Click();
  void BitBtn2Click();
  void LB_VerClick();
  void LB_CopyRight_SClick();
  void LB_OfficialURLClick();
  void LB_UseDocClick();
  void LB_CreateShortCutClick();
  void Box_LoginUserPropertiesInitPopup();

  // Main-thread steps handed back by the workers.
  void ShowLoginWaitOverlay(bool show, QString text, int focusMode);
  void ShowUpgradeProgress(QString step, int permille);
  void ShowRememberedLogin(QString name, QString password);
  void ShowInfoBox(QString text);
  void CloseFormSync();

  // Workers.
  void LoginPrepareThread();
  // True from the dialog's first show in mode 1 until the upgrade step of the
  // data file has ended: no login, and no exit, can start before.
  bool UpgradeRunning() const { return m_upgrading; }
  void LoginThread();
  // Second half of the login worker: an empty message means the check found the
  // operator (the current row of FDM_Login).
  void OpenOperatorSession(const QString& message);

 signals:
  void ExitProgramRequested();
  // The upgrade step's bar was set (on the GUI thread, while the step waits).
  void UpgradeProgressShown(int permille);

 public slots:
  void reject() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the login worker needs, taken on the main thread before it starts.
  struct LoginRequest {
    QString name;
    int staffId = 0;  // 0: any operator of that name
    QString password;
    bool remember = false;
    int mode = 1;
  };

  void FormShow();
  void FormClose();
  void StartLoginPrepareThread();
  void RunUpgradeStep();
  void StartLoginThread();
  void CloseForm();
  void StartDrag();
  void BuildLayout();

  LoginRequest m_request;
  std::atomic<bool> m_loginRunning{false};
  std::atomic<bool> m_upgrading{false};
  bool m_shown = false;
  bool m_closing = false;
};

// The wait-overlay step of the login dialog bound to its three values.
plat::ui::TMySyncProcedure3<bool, QString, int> MakeBoundWaitStep(TFrm_Clt_LoginUser* form, bool show,
                                                                  const QString& text, int focusMode);

}  // namespace app
