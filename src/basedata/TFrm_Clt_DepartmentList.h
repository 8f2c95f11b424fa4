#pragma once
// The department list "部门目录": every department of aa_department in a grid,
// loaded on a worker behind the wait overlay. 新增 and 修改 open the
// department editor, which writes what it saves straight into the list's
// table; 删除 deletes the ticked rows on a worker; 导出数据 saves the grid to a
// file. Modal; the opener hands it to ReleaseWindow after the run.
#include <QDialog>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/RefreshGate.h"
#include "platform/ui/WorkerHost.h"

class QAction;
class QFrame;
class QMenu;
class QToolButton;

namespace plat::ui {
class DataGrid;
}

namespace basedata {

class TFrm_Clt_DepartmentList : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_Clt_DepartmentList(QWidget* owner = nullptr);
  ~TFrm_Clt_DepartmentList() override;

  // Where-condition of the load; empty: the whole table.
  QString ListCondition;

  QFrame* Panel1;
  QFrame* Panel2;
  QFrame* Panel3;
  QToolButton* SpBtAdd;
  QToolButton* SpBtEdit;
  QToolButton* SpBtDelete;
  QToolButton* SpBtClose;
  plat::ui::DataGrid* cxGrid1;
  QMenu* AutoResfreshPop1;
  QAction* N6;  // 刷新 (F5)
  QAction* N8;  // 导出数据
  plat::db::MemTable FDM_Master1;

  // Commands (GUI thread).
  void FormShow();
  void SpBtAddClick();
  void SpBtEditClick();
  void SpBtDeleteClick();
  void N6Click();
  void N8Click();

  // Starts a load on a worker; a load or deletion under way turns it away.
  void StartLoadList();
  // Deletes the ticked rows on a worker (after the right, empty and question checks).
  void StartDeleteRows();
  // True while a load or a deletion runs.
  bool Busy() const { return m_gate.Running(); }

  // The grid name of the list's column layout.
  static const QString GridName;

 protected:
  void showEvent(QShowEvent* event) override;
  // Esc, 退出 and the close box: refused while a deletion runs.
  void reject() override;

 private:
  struct PendingDelete {
    int rowIndex = 0;  // the row's index in the view when the deletion started
    int key = 0;
  };

  void LoadListThread(plat::ui::HandBack& back);
  void QueryList(plat::ui::HandBack& back);
  void BuildColumns();
  void OpenEditor(int editMode);
  void DeleteRowsThread(plat::ui::HandBack& back);
  QString DeleteSelectedRows(plat::ui::HandBack& back);
  void RemoveDeletedRows(const QList<int>& keys);

  plat::ui::RefreshGate m_gate;
  bool m_shown = false;
  bool m_columnsBuilt = false;
  plat::db::MemTable m_layout;
  QList<PendingDelete> m_pendingDelete;
};

}  // namespace basedata
