#pragma once
// "关于我们": the banner, the rights line, the version label (the login's), the
// data folder and the error log's folder whole (to be selected and copied),
// and the vendor's telephone, messenger number and web site; a click on the
// last two copies the text and opens the link. Esc closes it.
#include <QDialog>
#include <QString>

class QLabel;

namespace shell {

class TFrm_About : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_About(QWidget* owner = nullptr);

  QLabel* Image1;
  QLabel* LB_CopyRight_L;
  QLabel* LB_Ver;
  QLabel* LB_DataFolder;
  QLabel* LB_ErrorLog;
  QLabel* LB_Phone;
  QLabel* LB_QQ;
  QLabel* LB_OfficialURL;

  void FormShow();
  void LB_OfficialURLClick();
  void LB_QQClick();

  // The messenger's chat link for a number.
  static QString MessengerChatUrl(const QString& number);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace shell
