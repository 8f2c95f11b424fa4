#pragma once
// The print-style list "打印配置": a tree of the two bill kinds, the styles of
// the chosen kind in a grid, and the actions on them: design and preview a
// template, add a style or change its title in the editor, import and export
// template files, put the factory sample back and delete styles with their
// templates.
#include <QDialog>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QPushButton;
class QTreeWidget;

namespace plat::ui {
class DataGrid;
}

namespace printing {

class TFrm_PR_PrintCfgList : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_PR_PrintCfgList(QWidget* owner = nullptr);
  ~TFrm_PR_PrintCfgList() override;

  QString BaseFilter;
  QString ListFilter;
  int StyleKind = 0;

  QTreeWidget* TreeView1 = nullptr;
  plat::ui::DataGrid* cxGrid1 = nullptr;
  QPushButton* BitBtn1 = nullptr;   // 编辑样式
  QPushButton* BitBtn2 = nullptr;   // 新增样式
  QPushButton* BitBtn8 = nullptr;   // 修改抬头
  QPushButton* BitBtn10 = nullptr;  // 导入样式
  QPushButton* BitBtn4 = nullptr;   // 导出样式
  QPushButton* BitBtn9 = nullptr;   // 恢复默认
  QPushButton* BitBtn7 = nullptr;   // 删除样式
  QPushButton* BitBtn5 = nullptr;   // 预览样式
  QPushButton* BitBtn3 = nullptr;   // 退出(&C)
  plat::db::MemTable FDM_Master1;

  // Handlers, as the tree, the buttons and the grid run them.
  void TreeView1Click();
  void SelectKind(int kind);
  void BitBtn1Click();
  void BitBtn5Click();
  void BitBtn2Click();
  void BitBtn8Click();
  void BitBtn10Click();
  void BitBtn4Click();
  void BitBtn9Click();
  void BitBtn7Click();
  void StartLoadList();

 signals:
  void ListLoaded();
  void DeleteFinished(const QString& result);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override;

 private:
  void LoadListThread(plat::ui::HandBack& back, int generation, QString filter);
  void DeleteRowsThread(plat::ui::HandBack& back, QList<struct StyleRowToDelete> rows);
  void OpenEditor(int mode, const QString& importFile);
  // The current row's template, or a message and an empty text.
  QString CurrentTemplate(const QString& emptyMessage);
  // The designed column widths, narrowed together when the grid is smaller.
  void FitColumns();
  int m_generation = 0;
  bool m_shown = false;
};

}  // namespace printing
