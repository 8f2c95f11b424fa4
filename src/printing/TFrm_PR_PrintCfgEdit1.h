#pragma once
// The print-style editor "打印资料": adds a style (from the kind's factory
// sample, or from a template file the operator imports) or changes the name,
// custom title, remark and default mark of one. After a save it writes the
// saved row straight into the list window's grid and closes. The caller
// checks the rights before it opens the window.
#include <QDialog>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace plat::ui {
class DataGrid;
}

namespace printing {

struct PrintStyleEntry;

class TFrm_PR_PrintCfgEdit1 : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_PR_PrintCfgEdit1(QWidget* owner = nullptr);
  ~TFrm_PR_PrintCfgEdit1() override;

  // Set by the caller before the window is shown.
  QString ImportFileName;                       // the template chosen for an import; empty otherwise
  int EditMode = 0;                             // 0 add (and import), 1 change title
  int StyleKind = 0;                            // 0 收入单, 1 支出单
  plat::ui::DataGrid* StyleListView = nullptr;  // the list window's grid

  // Set by the window.
  QString NewPrintFile;
  QString TemplateSource;
  int PrintCfgId = 0;
  int NextCurNo = 0;

  QComboBox* ComboBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // 样式名称
  QLineEdit* Edit2 = nullptr;  // 自定义抬头
  QLineEdit* Edit4 = nullptr;  // 说明
  QLineEdit* Edit3 = nullptr;  // 打印文件名称
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* BitBtn2 = nullptr;  // 保存(&S)
  QPushButton* BitBtn3 = nullptr;  // 退出(&C)

  plat::db::MemTable FDM_Edit1;

  void BitBtn2Click();
  // The entry as the save reads it (GUI thread).
  PrintStyleEntry Entry() const;

 signals:
  void Loaded();
  void SaveFinished(const QString& result);

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void FormShow();
  void LoadRecordThread(plat::ui::HandBack& back, int printCfgId, int kind, QString kindText);
  void ShowRecord(int mode, int nextNumber);
  void SaveRecordThread(plat::ui::HandBack& back, PrintStyleEntry entry);
  void UpdateListRow();
  bool m_shown = false;
};

}  // namespace printing
