#pragma once
// 系统日志: the operation log of the whole system for administrators, newest
// first, one page at a time, narrowed by a period of the date tree and a
// keyword; ticked rows can be deleted and the grid exported. A tab window.
#include <QString>
#include <QWidget>
#include <atomic>

#include "core/QueryCounts.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"
#include "tools/LogPaging.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace plat::ui {
class DataGrid;
}

namespace tools {

class TFrm_Clt_SysLog : public QWidget, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_Clt_SysLog(QWidget* owner = nullptr);
  ~TFrm_Clt_SysLog() override;

  // Paging and filter state of the list.
  int PageMode = 0;     // 1 one page, 0 all rows
  int CurrentPage = 0;  // from 1
  int PageAction = 0;   // LogPageAction of the command that started the load
  int PageCount = 0;
  QString BaseFilter;  // "1=1" or the keyword condition
  QString ListFilter;  // BaseFilter and the period of the selected node

  QTreeWidget* TreeView1;
  QLineEdit* Edit1;
  QPushButton* SpeedButton3;  // 查询
  QPushButton* SpBtDel;
  QPushButton* SpBtClose;
  plat::ui::DataGrid* cxGrid1;
  QLabel* StatusPanels[3];
  QPushButton* SpBtFirst;
  QPushButton* SpBtPrior;
  QPushButton* SpBtNext;
  QPushButton* SpBtLast;
  QPushButton* SpBtAll;
  QMenu* AutoResfreshPop1;
  plat::db::MemTable FDM_Master1;

  // Commands.
  void TreeView1Click();
  void SpeedButton3Click();
  void SpBtFirstClick();
  void SpBtPriorClick();
  void SpBtNextClick();
  void SpBtLastClick();
  void SpBtAllClick();
  void SpBtDelClick();
  void N6Click();  // 刷新 (F5)
  void N1Click();  // 导出数据
  void StartLoadList();

  // Loads and deletions that have ended since the window was built.
  int FinishedLoads() const { return m_loads; }
  int FinishedDeletes() const { return m_deletes; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Doomed {
    int rowNumber;  // 1-based number shown in the indicator column
    int logId;
  };
  void LoadListThread(plat::ui::HandBack& back);
  void BuildTreeFilter();
  void QueryList();
  void RefreshListPage();
  void DeleteRowsThread(plat::ui::HandBack& back);
  QString DeleteSelectedRows(QVector<int>& deleted);
  void CloseWindow();

  // After `removed` rows were deleted from the page shown: counts, panels and buttons.
  void ShowRowsLeft(int removed);
  // The paging buttons and the status panels as the counts say.
  void ShowPaging();
  core::QueryCounts m_counts;
  LogPagingButtons m_buttons;
  QVector<Doomed> m_doomed;
  bool m_shown = false;
  std::atomic<int> m_loads{0};
  std::atomic<int> m_deletes{0};
};

}  // namespace tools
