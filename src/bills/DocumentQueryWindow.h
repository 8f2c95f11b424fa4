#pragma once
// Base of the document query windows (bills, invoices): a date-range and
// state tree with the choice of the date column, a search bar, one page of
// documents at a time in a multi-select grid whose columns come from the
// operator's layout, the paging buttons with their status panels, and the
// state changes over the selected rows. A subclass names its list SQL, its
// search items, its rights and what opening, copying and printing a row do.
//
// One list load runs at a time per window and a newer one supersedes it: a
// load whose request is no longer the latest drops its rows. Every input of a
// worker is read on the window thread before it starts.
#include <QList>
#include <QWidget>

#include "bills/DocumentPageQuery.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/GridTypes.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/DisplaySettings.h"
#include "ui/common/LayoutColumns.h"
#include "ui/common/PagedList.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace plat::ui {
class DataGrid;
}

namespace bills {

// A selected row: its place in the list when the command was given, and its key.
struct SelectedRowKey {
  int position = 0;
  int id = 0;
};

class DocumentQueryWindow : public QWidget, public plat::ui::WorkerHost, public ui::PagedList {
  Q_OBJECT

 public:
  ~DocumentQueryWindow() override;

  // ---- state -----------------------------------------------------------------------------
  int GridSetupStep = 0;
  int StateOperation = 0;  // 0 作废, 1 反作废, 2 删除
  int BillKind = 0;
  int DocumentKind = 0;  // 0 bills, 1 invoices
  QString SearchCondition = QStringLiteral("1=1");
  QString ListCondition;
  QString GridLayoutName;
  plat::db::MemTable FDM_Master1;

  // ---- controls --------------------------------------------------------------------------
  QTreeWidget* TreeView1;
  QRadioButton* RadioButton1;  // 开单
  QRadioButton* RadioButton2;  // 记账
  QComboBox* ComboBox1;
  QLineEdit* Edit1;
  QToolButton* SpeedButton3;  // 查询
  QToolButton* SpBtDelete;
  QToolButton* SpeedButton19;  // 打印
  QToolButton* SpBtClose;
  plat::ui::DataGrid* cxGrid1;
  QMenu* AutoResfreshPop1;
  QAction* Refresh1;
  QAction* N1;   // 作废
  QAction* N2;   // 反作废
  QAction* N6;   // 复制单据
  QAction* N8;   // 修改单据
  QAction* N7;   // 图文管理
  QAction* N9;   // 操作日志
  QAction* N11;  // 导出打印图片
  QAction* N13;  // 导出数据
  QAction* N5;   // 表格列配置

  // ---- commands --------------------------------------------------------------------------
  void StartLoadList() override;
  void StartGridLayoutLoad();
  void TreeView1Click();
  void DateColumnClick();
  void SpeedButton3Click();
  void ComboBox1Change();
  void StateCommand(int operation);  // 作废, 反作废, 删除
  void EditCommand();                // 修改单据, double click
  void ExportCommand();              // 导出数据
  void GridConfigCommand();          // 表格列配置
  void LogCommand();                 // 操作日志
  void AttachmentCommand();          // 图文管理

  // The rebuilt list condition (search, tree node, kind).
  QString BuildTreeFilter() const;
  // Keys of the selected rows and their positions, as the view lists them.
  QList<SelectedRowKey> SelectedRows() const;
  // Worker thread: re-reads one document's row of the list (after an edit).
  void RefreshRow(plat::ui::HandBack& back, int id);
  // The same within the list's condition (after a state change): a document
  // that no longer meets it leaves the list (true), and the caller has the
  // counts follow.
  bool RefreshRow(plat::ui::HandBack& back, int id, const QString& shownCondition);
  // The focused row's key, 0 when the list is empty.
  int FocusedId() const;

 signals:
  // The page of the latest load is shown (its count may still be running).
  void ListLoaded();
  // The count of the latest load arrived after its page (a full page).
  void ListCounted();
  void OperationFinished(const QString& report);

 protected:
  DocumentQueryWindow(QWidget* owner, int kind, int documentKind);
  // Builds the controls and starts the first load; subclasses call it at the
  // end of their constructors.
  void FormShow();

  // ---- what a kind of document decides -----------------------------------------------------------
  virtual DocumentListSql ListSql() const = 0;
  virtual QString Caption() const = 0;
  virtual QString LayoutName() const = 0;
  virtual QStringList SearchItems() const = 0;
  // The condition of a search item for the typed text; a null text changes nothing.
  virtual QString SearchConditionFor(int item, const QString& typed) const = 0;
  // Right code and the window's name in the rights grid for an operation
  // ("05" delete, "06" export, "07" print, "08" void, "09" unvoid).
  virtual QString RightCode(const QString& operation) const = 0;
  virtual QString RightsWindowName() const = 0;
  virtual void OpenDocument(int id, int type) = 0;  // 修改单据 on the focused row
  virtual void CopyDocument(int id, int type) { static_cast<void>(id), static_cast<void>(type); }
  virtual bool CanCopy() const { return false; }
  virtual void PrintCommand() {}
  virtual bool CanPrint() const { return false; }
  virtual void DrawCell(const plat::ui::CellContext& context, plat::ui::CellStyle& style) const;
  // Adjusts the built controls (captions, commands a kind has not) before the first load.
  virtual void CustomizeControls() {}

  bool CheckRight(const QString& operation, const QString& operationName) const;
  void StartRefreshRow(int id);
  // The rows of these ids read again, one after another on one worker.
  void StartRefreshRows(const QList<int>& ids);

 private:
  void BuildControls();
  void GridLayoutThread(plat::ui::HandBack& back, int step, const QString& layoutName);
  void LoadListThread(plat::ui::HandBack& back, int generation, QString condition, bool paged, int page);
  void SetOverlay(bool show, const QString& text, int keepPosition);
  void BillOperationThread(plat::ui::HandBack& back, int operation, QList<SelectedRowKey> rows,
                           QString shown);
  bool DeleteRowById(int id);  // true when the row was in the list
  // True when a value of `fresh` has cents that a whole-number column of the
  // list (a computed column whose page held whole numbers only) would cut.
  bool WouldCutFraction(plat::db::MemTable& fresh);
  // After row refreshes: the list is read again when one of them could not be written.
  void ReloadIfRefreshFailed();
  // 刷新 (F5): the list read again; its columns built again first when the
  // number formats of the settings changed since they were built.
  void RefreshCommand();

  bool m_built = false;
  bool m_reloadAfterRefresh = false;
  // The settings the columns' number formats were built under.
  ui::DisplaySettings m_columnFormats;
};

}  // namespace bills
