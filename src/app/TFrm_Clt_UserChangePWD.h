#pragma once
// "更改登录密码": the logged-in operator changes the own login password, or
// resets it to empty. Opening: construct with the main window as owner, run it
// modally (plat::ui::RunModal), then plat::ui::ReleaseWindow. The dialog closes
// itself after a successful change.
#include <QDialog>
#include <QString>

#include "platform/ui/WorkerHost.h"

class QLineEdit;
class QPushButton;

namespace app {

class TFrm_Clt_UserChangePWD : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_Clt_UserChangePWD(QWidget* owner = nullptr);

  QLineEdit* ComboBox1;
  QLineEdit* MaskEdit1;
  QLineEdit* MaskEdit2;
  QLineEdit* MaskEdit3;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* SpeedButton1;
  // 2 change with the old-password check, 0 reset to empty.
  unsigned PasswordChangeMode = 2;

  void BitBtn1Click();
  void BitBtn2Click();
  void SpeedButton1Click();

  // Main-thread steps of the worker.
  void ShowWaitOverlay(bool show, QString text);
  void ShowInfoBox(QString text);
  void CloseFormSync();

  void PasswordChangeThread();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ChangeRequest {
    unsigned mode = 2;
    QString oldPassword;
    QString newPassword;
    int staffId = 0;
  };

  void StartPasswordChangeThread();

  ChangeRequest m_request;
  bool m_running = false;
};

}  // namespace app
