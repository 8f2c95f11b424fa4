#pragma once
// The system dictionary window (系统字典): a tree of the seven dictionary kinds
// on the left, the entries of the selected kind on the right. Adds and edits
// entries through the item editor, deletes the ticked entries, and lets an
// administrator change a settlement account's opening balance. Loads and
// deletes on workers behind the wait overlay; the editors write their saved
// rows straight into this window's table, which is not queried again.
#include <QDialog>
#include <QString>

#include "basedata/DictionaryRowsDelete.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QAction;
class QFrame;
class QMenu;
class QToolButton;
class QTreeWidget;

namespace plat::ui {
class DataGrid;
}

namespace basedata {

class TFrm_AA_BaseList : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_AA_BaseList(QWidget* owner = nullptr);
  ~TFrm_AA_BaseList() override;

  // The selected kind (empty until a node is chosen).
  QString ListTableName;
  QString ListNameField;
  QString ListKeyField;
  QString ListItemLabel;
  QString ListKindCaption;
  QString ListFilter;

  QFrame* Panel2;
  QToolButton* SpBtAdd;
  QToolButton* SpBtEdit;
  QToolButton* SpBtDelete;
  QToolButton* SpBtClose;
  QTreeWidget* TreeView1;
  plat::ui::DataGrid* cxGrid1;
  QMenu* AutoResfreshPop1;
  QAction* N6;  // 刷新 (F5)
  QAction* N2;  // 修改账户初始余额
  QAction* N8;  // 导出数据
  plat::db::MemTable FDM_Master1;

  void FormShow();
  void TreeView1Click();
  void SpBtAddClick();
  void SpBtEditClick();
  void SpBtDeleteClick();
  void N6Click() { StartLoadList(); }
  void N2Click();
  void N8Click();
  void SpBtCloseClick() { close(); }

  // Starts a load of the selected kind; a request made while a load runs is
  // carried out when that load has ended.
  void StartLoadList();
  // Deletes the ticked rows on a worker.
  void StartDeleteRows();
  bool Loading() const { return m_loading; }

  // The grid's layout name (its factory rows ship with the program).
  static const QString kGridName;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  struct LoadRequest {
    QString table;
    QString keyField;
    QString filter;
  };

  void BuildColumns();
  void OpenItemEditor(int editMode);
  void LoadListThread(plat::ui::HandBack& back);
  void LoadFinished();
  void DeleteRowsThread();
  void RemoveDeletedRows(QList<int> ids);
  void ShowDeleteReport(QString report);
  void ShowWaitOverlayForGrid(bool show, QString text, int keepPosition);
  void FormClose();

  bool m_shown = false;
  bool m_loading = false;
  bool m_reloadPending = false;
  LoadRequest m_load;  // written on the GUI thread before the worker starts
  QString m_deleteTable;
  QString m_deleteKeyField;
  QList<DictionaryDeleteTarget> m_deleteTargets;
};

}  // namespace basedata
