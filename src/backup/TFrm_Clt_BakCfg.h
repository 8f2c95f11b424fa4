#pragma once
// The backup settings dialog "备份配置": the exit backup and its print
// templates, the local backup folder and how long backups are kept, and the
// mail, FTP and netdisk targets, each with a test button that tries the
// target with the values on screen. Saving writes config.ini in one piece and
// closes the dialog; SavedFlag then tells the opener to reload the settings.
// A test never changes the settings later backups run with.
#include <QDialog>
#include <QList>
#include <QString>

#include "backup/BackupConfigValues.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace backup {

// The error-log code of a backup setting that could not be saved.
inline const QString kBackupSettingsErrorCode = QStringLiteral("S_10012");

class TFrm_Clt_BakCfg : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_Clt_BakCfg(QWidget* owner = nullptr);

  int SavedFlag = 0;
  int VerifyKind = 0;
  QString ShownNextDate;

  // The values on screen, and putting values on screen.
  BackupConfigValues Values() const;
  void SetValues(const BackupConfigValues& v);

  // Handlers, as the buttons, links and the folder button run them.
  void FormShow();
  void BitBtn1Click();  // "保存(&S)"
  void BitBtn3Click();  // "验证发件邮箱"
  void BitBtn4Click();  // "验证ftp服务器"
  void BitBtn5Click();  // "验证百度网盘"
  void Edit_OldPathPropertiesButtonClick();
  void Label19Click();
  void Label20Click();  // Label21 does the same
  void Label23Click();
  void LB_CopyRight_SClick();
  void LB_OfficialURLClick();
  // The netdisk's authorisation page for this installation's application.
  static QString NetdiskAuthorizeUrl();
  // The installation registers the netdisk application (install.ini): without it the netdisk
  // section says so and its commands stay disabled.
  static bool NetdiskRegistered();

  QCheckBox *CheckBox0, *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10, *Edit11, *Edit12,
      *Edit13, *Edit14, *Edit_OldPath;
  QDateTimeEdit* DateTimePicker1;
  QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5;
  QLabel *Label19, *Label20, *Label21, *Label23, *LB_CopyRight_S, *LB_OfficialURL;
  QLabel* LB_NetdiskNotice;  // shown while the netdisk application is not registered
  // The rows of the authorisation code and the netdisk folder; the notice takes
  // their place while there is no registration, so the dialog keeps its size.
  QList<QWidget*> NetdiskRows;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void BuildLayout();
  QLineEdit* FieldEdit(BackupConfigField field) const;
  void ShowNumbers(const BackupConfigValues& v);
  void Refuse(const BackupConfigRefusal& refusal);
  void ShowNetdiskRegistration();
  void StartVerifyTarget(BackupTarget target);
  void VerifyTargetThread(plat::ui::HandBack& back, const data::BackupSettings& settings,
                          BackupTarget target);
  void StartSaveBackupConfig(const BackupConfigValues& v);
  void SaveBackupConfigThread(plat::ui::HandBack& back, const BackupConfigValues& v);
  void ShowWaitOverlay(plat::ui::HandBack& back, bool show, const QString& text);
  bool m_shownOnce = false;
};

}  // namespace backup
