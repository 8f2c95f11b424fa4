#pragma once
// Base of the two directory windows, the counterparty list (往来单位目录) and
// the staff list (员工目录): a tree and a state filter on the left, a search
// bar and the 新增 / 修改 / 删除 / 退出 buttons on top, one page of rows at a
// time in a multi-select grid whose columns follow the operator's layout, the
// paging buttons and counts at the bottom, refresh, export and column
// configuration in the grid's menu. A subclass names its table, its tree, its
// search choices, its right module and what adding, editing and deleting do.
//
// One list load runs at a time per window and a newer one supersedes it (a
// load whose request is no longer the latest drops its rows). Every input of a
// worker is read on the window thread before the worker starts; the grid's
// table is changed only in window-thread steps.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/PagedList.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace plat::ui {
class ActivityIndicator;
class DataGrid;
}  // namespace plat::ui

namespace basedata {

// A ticked row: the number the grid shows for it and its key.
struct DirectoryRow {
  int rowNumber = 0;
  int id = 0;
};

class DirectoryListWindow : public QWidget, public plat::ui::WorkerHost, public ui::PagedList {
  Q_OBJECT

 public:
  ~DirectoryListWindow() override;

  // ---- list state ------------------------------------------------------------------------
  QString BaseCondition;
  QString ListCondition;
  plat::db::MemTable FDM_Master1;

  // ---- controls --------------------------------------------------------------------------
  QFrame* Panel18;
  QTabWidget* PageControl1;
  QTreeWidget* TreeView1;
  plat::ui::ActivityIndicator* AID_Tree;
  QFrame* Panel8;
  QRadioButton* RadioButton1;  // 全部
  QRadioButton* RadioButton2;  // 正常 / 在职
  QRadioButton* RadioButton3;  // 停用 / 离职
  QFrame* Panel2;
  QLabel* Label6;
  QComboBox* ComboBox1;
  QLabel* Label7;
  QLineEdit* Edit1;
  QToolButton* SpeedButton3;  // 查询
  QFrame* Panel3;
  QToolButton* SpBtAdd;
  QToolButton* SpBtEdit;
  QToolButton* SpBtDelete;
  QToolButton* SpBtClose;
  plat::ui::DataGrid* cxGrid1;
  QFrame* StatusBar1;
  QMenu* AutoResfreshPop1;
  QAction* N6;  // 刷新 (F5)
  QAction* N8;  // 导出数据
  QAction* N1;  // 表格列配置
  QMenu* TreePop1;
  QAction* MenuItem13;  // 刷新
  QAction* MenuItem16;  // 展开
  QAction* MenuItem17;  // 收拢

  // ---- commands --------------------------------------------------------------------------
  void SpBtAddClick();
  void SpBtEditClick();  // also a double click on the grid
  void SpBtDeleteClick();
  void SpBtCloseClick();
  void SpeedButton3Click();  // also Enter in Edit1
  void ComboBox1Change();
  void TreeView1Click();
  void RadioButtonClick();  // the three state buttons alike
  // 刷新 (F5): the tree (its categories may have changed), keeping the node
  // the list is narrowed to, and then the list.
  void N6Click();
  void N8Click();
  void N1Click();
  void MenuItem13Click() { StartLoadTree(); }
  void MenuItem16Click();
  void MenuItem17Click();

  void StartLoadList() override;
  // The tree and then the list: the tree's new nodes and the list's new rows
  // (the selection goes with the old tree, so the list shows every row).
  void ReloadFromBook() override;
  void StartLoadTree();
  void StartLoadGridLayout();
  // Deletes the ticked rows on a worker (after the checks of SpBtDeleteClick).
  void StartDeleteRows();

  // The condition of the next load: the search condition, the state part and
  // the tree part.
  QString BuildListFilter() const;
  // The ticked rows as the grid shows them, top to bottom.
  QList<DirectoryRow> SelectedRows() const;
  // True while a worker of this window runs.
  bool Busy() const { return ActiveWorkers() > 0; }

  // The grid name of the list's column layout.
  QString GridName() const { return m_gridName; }

 signals:
  void ListLoaded();
  void RowsDeleted(const QString& report);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  struct Setup {
    QString caption;
    QString gridName;
    QString keyColumn;
    QString treeTab;          // caption of the tree's tab
    QStringList stateTexts;   // the three radio buttons
    QStringList searchItems;  // the last one is "显示全部"
    int rightModule = 0;      // module of the right codes (3 staff, 5 counterparties)
    int treeWidth = 195;
  };
  explicit DirectoryListWindow(QWidget* owner);
  // Builds the controls and starts the tree and layout loads; subclasses call
  // it at the end of their constructors.
  void FormShow(const Setup& setup);

  // ---- what a directory decides ------------------------------------------------------------
  virtual QString ListFrom() const = 0;
  virtual QString ListFields() const = 0;
  // The search condition of a choice for the quoted text K (not empty); a
  // null text ends the search without a load.
  virtual QString SearchConditionFor(int item, const QString& k) const = 0;
  // The tree part of the condition for the selected node (not the root).
  virtual QString TreeCondition(QTreeWidgetItem* node) const = 0;
  // Worker: the rows of the tree. GUI thread: the tree rebuilt from them
  // (the root "全部" first; no node selected afterwards).
  virtual void QueryTree(plat::db::MemTable* rows) = 0;
  // The category table the tree shows, whose changes (CategoryTableChanges)
  // it follows; none by default.
  virtual QString TreeTable() const { return QString(); }
  virtual void FillTree(plat::db::MemTable& rows) = 0;
  // Opens the editor modally: 0 add, 1 edit the focused row.
  virtual void OpenEditor(int editMode) = 0;
  // Worker: deletes one row; "" or the reason it stays.
  virtual QString DeleteRow(int id) = 0;
  // The window's own commands of the grid menu, placed after 刷新.
  virtual void AddMenuCommands(QMenu* menu) { static_cast<void>(menu); }
  // GUI thread, after the columns were rebuilt from the layout rows.
  virtual void ColumnsBuilt(const QList<QString>& fields, const QList<QString>& byFields) {
    static_cast<void>(fields), static_cast<void>(byFields);
  }

  // The right code of an operation of this window ("03" add ... "06" export),
  // and the check that shows the refusal.
  QString RightCode(int operation) const;
  bool CheckRight(int operation) const;
  // The root, or no node, is selected.
  bool RootOrNothingSelected() const;
  // The overlay over the list with its grid locked, or its end. GUI thread.
  void SetOverlay(bool show, const QString& text, int keepPosition);
  QString KeyColumn() const { return m_keyColumn; }
  bool ListEmpty() const;

 private:
  void BuildControls(const Setup& setup);
  void NewQuery();
  void LoadListThread(plat::ui::HandBack& back, int generation, QString condition, int mode, int page);
  void LoadTreeThread(plat::ui::HandBack& back);
  void LoadGridLayoutThread(plat::ui::HandBack& back, QString gridName);
  void DeleteRowsThread(plat::ui::HandBack& back, QList<DirectoryRow> rows);
  void ShowTreeBusy(bool busy);

  QString m_gridName;
  QString m_keyColumn;
  QString m_caption;
  int m_rightModule = 0;
  bool m_built = false;
  QTimer* m_followTree = nullptr;  // the tree is read again once for a run of changes
  bool m_keepTreeNode = false;     // the tree's next fill selects the node selected before
  bool m_listAfterTree = false;    // the tree's load ends with a load of the list
  // The editor of `editMode` run modally, the list following what it saves.
  void RunEditor(int editMode);
  // The rows the editor wrote since the last look joined the counts; those
  // whose stop flag no longer fits the state shown left the list.
  void FollowEditorRows();
  int m_editorRows = 0;              // the list's rows at the last look
  QTimer* m_followEditor = nullptr;  // a look once the editor's change is done
};

}  // namespace basedata
