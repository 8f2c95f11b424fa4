#pragma once
// "公司信息": the company record (xt_userinfo) that bills print and backup
// mails carry. The dialog shows the row with the lowest key and saves it (or,
// while the table is empty, adds the first row). A company name is required
// and may not keep the factory word "Zoravin", so the start-up prompt comes
// back until a real name is given.
//
// Opening (an administrator only): construct, set ShowSaveSuccess (1 from the
// ribbon: "保存成功！" after a save; 0 at start-up), run modally, read
// InfoSaved, ReleaseWindow. While FirstCompanyInfoPending is set the dialog
// is a window of its own in the middle of the screen; its first close clears
// the flag. At start-up the opener calls ShowAsStartupPrompt() first.
#include <QString>

#include "platform/dataset/MemTable.h"
#include "tools/CompanyInfoSave.h"
#include "tools/GuardedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

namespace tools {

inline const QString kFactoryCompanyWord = QStringLiteral("Zoravin");

class TFrm_Clt_UserInfo : public GuardedDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_UserInfo(QWidget* owner = nullptr);

  int InfoSaved = 0;
  int ShowSaveSuccess = 0;

  QWidget* GridPanel1;
  QLabel* Label4;
  QLineEdit* Edit3;  // 公司名称
  QLineEdit* Edit1;  // 联系人
  QLineEdit* Edit2;  // 联系电话
  QLineEdit* Edit4;  // 传真
  QLineEdit* Edit5;  // 邮编
  QLineEdit* Edit6;  // 地址
  QTextEdit* Memo1;  // 公司简介
  QWidget* Panel1;
  QPushButton* BitBtn2;  // 保存(&S)
  QPushButton* BitBtn1;  // 退出(&C) / 下次再说(&C)
  plat::db::MemTable FDM_Edit1;

  // Caption "请填写您的公司或个人信息", exit button "下次再说(&C)", no close box.
  void ShowAsStartupPrompt();
  void FormShow();
  void StartLoadRecord();
  void StartSaveRecord();
  bool Busy() const { return m_busy || ActiveWorkers() > 0; }
  int FinishedLoads() const { return m_loads; }
  int FinishedSaves() const { return m_saves; }

  // ---- GUI-thread steps ----------------------------------------------------------
  void ShowRecord();
  void ShowWaitOverlayForEdit(bool show, QString text, int focus);
  void ShowInfoBox(QString text);
  void CloseFormSync();
  void EndLoad();
  void EndSave();

 protected:
  void showEvent(QShowEvent* event) override;
  bool HoldsOpen() const override { return m_busy; }
  void Rejecting() override { Closing(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadRecordThread();
  void SaveRecordThread();
  void Closing() override;

  plat::db::MemTable m_loaded;
  CompanyInfo m_info;  // the boxes when the save was started
  int m_loadedId = 0;
  bool m_busy = false;
  bool m_shown = false;
  bool m_closed = false;
  int m_loads = 0;
  int m_saves = 0;
};

}  // namespace tools
