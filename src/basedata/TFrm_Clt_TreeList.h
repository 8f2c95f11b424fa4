#pragma once
// The category tree window: one category table shown as a tree. Maintenance
// (OpenMode 0) adds siblings and children, edits, deletes and deletes all;
// the picker (any other OpenMode) shows the same tree under a root "全部" and
// reports the node confirmed by a double-click or 开始更新. The rows load on a
// worker behind the wait overlay; the tree is built on the GUI thread.
#include <QDialog>
#include <QString>

#include "basedata/CategoryTreeBuild.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/RefreshGate.h"
#include "platform/ui/WorkerHost.h"

class QAction;
class QFrame;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace basedata {

class TFrm_Clt_TreeList : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_Clt_TreeList(QWidget* owner = nullptr);

  // Set by the opener.
  int OpenMode = 0;  // 0 maintenance, else picker
  QString TableName;
  QString KeyFieldName;
  // 1 once a node was confirmed in picker mode.
  int Picked = 0;

  QTreeWidget* TreeView1;
  QMenu* AutoResfreshPop1;
  QAction* N4;  // 全部删除
  QAction* N6;  // 刷新 (F5)
  QAction* N8;  // 展开全部
  QAction* N9;  // 只显示第一级
  QFrame* Panel1;
  QFrame* Panel2;
  QToolButton* SpBtAdd1;  // 新增同级
  QToolButton* SpBtAdd2;  // 新增下级
  QToolButton* SpBtEdit;
  QToolButton* SpBtDelete;
  QToolButton* SpBtClose;
  QToolButton* SpeedButton1;  // 开始更新 (picker)
  plat::db::MemTable FDM_Master1;

  // The picker's look: the maintenance buttons hidden, 开始更新 shown.
  void SetPickerButtons();
  // The record of the selected node; nullptr when none is selected.
  const TCategoryNodeData* SelectedNode() const;
  QTreeWidgetItem* SelectedItem() const;

  void StartLoadList();
  bool Busy() const { return m_gate.Running(); }

  void SpBtAdd1Click();
  void SpBtAdd2Click();
  void SpBtEditClick();
  void SpBtDeleteClick();
  void N4Click();
  void TreeView1DblClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadListThread(plat::ui::HandBack& back);
  void BuildTree();
  // The right of a command; only counterparty categories are guarded.
  bool Allowed(const QString& code) const;
  void OpenEditor(int editMode, int parentId, const TCategoryNodeData* edited);

  plat::ui::RefreshGate m_gate;
  bool m_shown = false;
};

// Runs the window for the ribbon command (maintenance) or the counterparty
// list (picker) and returns 1 when a node was picked, with its key and name.
struct CategoryPick {
  int picked = 0;
  int key = 0;
  QString name;
};
CategoryPick RunCategoryTree(QWidget* owner, int openMode, const QString& tableName,
                             const QString& keyFieldName, const QString& caption);

}  // namespace basedata
