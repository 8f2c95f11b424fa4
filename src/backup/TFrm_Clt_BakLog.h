#pragma once
// The backup log window "备份日志": the backups recorded in xt_baklog, newest
// first, narrowed by the date tree, page by page; the selected backups can be
// deleted together with their archives, and the list exported to a file.
#include <QDialog>
#include <QString>

#include "backup/BackupLogList.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace plat::ui {
class DataGrid;
}

namespace backup {

class TFrm_Clt_BakLog : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_Clt_BakLog(QWidget* owner = nullptr);
  ~TFrm_Clt_BakLog() override;

  // Handlers, as the tree, buttons and pop-up menu run them.
  void TreeView1Click();
  void N6Click();  // "刷新", F5
  void N1Click();  // "导出数据"
  void SpBtDelClick();
  void SpBtFirstClick();
  void SpBtPriorClick();
  void SpBtNextClick();
  void SpBtLastClick();
  void SpBtAllClick();
  // Selects the tree node with this absolute index (0 root, 1 "今日", ...).
  void SelectNode(int index);

  int PageMode = 0;
  int CurrentPage = 0;
  int PageAction = 0;
  QString BaseFilter;
  QString ListFilter;
  BackupLogPaging Paging;  // the buttons and panels of the last load

  QTreeWidget* TreeView1 = nullptr;
  plat::ui::DataGrid* cxGrid1 = nullptr;
  QPushButton* SpBtDel = nullptr;
  QPushButton* SpBtClose = nullptr;
  QPushButton *SpBtFirst = nullptr, *SpBtPrior = nullptr, *SpBtNext = nullptr, *SpBtLast = nullptr,
              *SpBtAll = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  plat::db::MemTable FDM_Master1;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override;

 private:
  void StartLoadList();
  void LoadListThread(plat::ui::HandBack& back, int mode, int page, int action, const QString& filter);
  void StartDeleteRows();
  void DeleteRowsThread(plat::ui::HandBack& back, const QVector<struct BackupLogRow>& rows);
  void ShowPageStatus(const core::QueryCounts& counts, int action);
  // After `removed` rows were deleted from the page shown: counts, panels and buttons.
  void ShowRowsLeft(int removed);
  // The paging buttons and the status panels as Paging says.
  void ShowPaging();
  int SelectedNode() const;
  bool m_shownOnce = false;
};

}  // namespace backup
