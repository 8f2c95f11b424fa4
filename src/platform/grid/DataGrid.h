#pragma once
// The data grid of every list and report window: a MemTable shown through
// run-time columns, bands (two levels, the fixed band at the left), grouping
// with group and footer summaries, a row-number indicator with tick-box
// multi-select, custom cell drawing and the shared styles.
//
// Model stack: MemTable -> MemTableModel -> GroupingProxy (flat list of the
// shown rows) -> two table views. The main view (objectName "cxGDBTV_M")
// scrolls; a frozen view at its left shows the indicator and the fixed band's
// columns on the same model and selection.
#include <QFrame>
#include <QHash>
#include <QItemSelection>
#include <QSet>
#include <QVector>
#include <functional>
#include <memory>

#include "platform/export/DisplayedRows.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/GridLook.h"
#include "platform/grid/GridTypes.h"

class QScrollBar;

namespace plat::db {
class MemTable;
class MemTableModel;
}  // namespace plat::db

namespace plat::ui {

class BandHeaderView;
class CellHeights;
class FooterBar;
class GridPopupMenu;
class GridView;
class GroupingProxy;

class DataGrid : public QFrame {
  Q_OBJECT

 public:
  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  // ---- data ---------------------------------------------------------------------
  void SetDataSet(db::MemTable* table);
  db::MemTable* DataSet() const { return m_table; }
  void SetKeyFieldNames(const QString& fields);
  QString KeyFieldNames() const { return m_keyFields; }

  // ---- layout ---------------------------------------------------------------------
  void ClearBands();
  int AddBand(const GridBand& band);
  const QVector<GridBand>& Bands() const { return m_bands; }
  void ClearColumns();
  int AddColumn(const GridColumn& column);
  const QVector<GridColumn>& Columns() const { return m_columns; }
  GridColumn& Column(int index);  // call ApplyLayout (or EndUpdate) after changing it
  void ClearSummaries();
  void AddFooterSummary(const SummaryItem& item);
  const QVector<SummaryItem>& FooterSummaries() const { return m_footerItems; }
  // Puts other footer summaries in place of the present ones; the rows, the
  // sort and the position stay as they are.
  void ReplaceFooterSummaries(const QVector<SummaryItem>& items);
  void AddGroupSummary(const SummaryItem& item);
  // Footer and group summaries take only the rows whose `field` holds `value`
  // (an empty field: every row); the export's footer follows it. `note` says
  // which rows the totals leave out: the footers' hint, and a line under the
  // footer of an export that holds such rows.
  void SetSummaryCondition(const QString& field, const QVariant& value, const QString& note = {});
  QString SummaryNote() const { return m_summaryNote; }
  void SetCheckBoxSelection(bool dataRows, bool header);
  bool DataRowCheckBoxes() const { return m_look.dataRowCheckBoxes; }
  void SetColumnAutoWidth(bool on);
  // Text cells wrap and each row grows to show its whole text (for paged lists).
  void SetCellAutoHeight(bool on);
  bool CellAutoHeight() const { return m_look.cellAutoHeight; }
  // Columns in display order: fixed band first, then bands in order, then columns without a band.
  QVector<int> DisplayOrder() const;

  // ---- update lock, sorting, grouping -----------------------------------------
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return m_updateLock > 0; }
  void ApplyLayout();
  void ClearSorting();
  void SortByColumn(int column, Qt::SortOrder order);  // grid column index
  void FullExpand();
  void FullCollapse();
  void FocusFirstRow();

  // ---- editing -------------------------------------------------------------------------
  // Cells of columns that are not read-only take an editor. A committed value
  // puts the record in edit; it is posted when another row gets the focus (or
  // by PostEdit), at once with ImmediatePost.
  void SetEditable(bool on);
  bool Editable() const { return m_editable; }
  void SetImmediatePost(bool on);
  bool ImmediatePost() const { return m_immediatePost; }
  void PostEdit();
  // Tab and Enter move to the next cell, row after row (see GridView).
  void SetCellNavigation(bool on);

  // ---- popup menu and hint ---------------------------------------------------------
  // Created on first use: "刷新" (F5, signal refreshRequested) and the hint
  // "单击右键更多操作......"; the window adds its own commands.
  GridPopupMenu* PopupMenu();
  void SetHint(const QString& text);
  QString Hint() const { return m_hint; }

  // ---- look -----------------------------------------------------------------------
  void SetNoDataText(const QString& text);
  QString NoDataText() const { return m_look.noDataText; }
  void SetFontSize(int points);
  void SetStyleSlot(StyleSlot slot, const QString& styleName);
  QString StyleSlotName(StyleSlot slot) const { return m_slots.value(static_cast<int>(slot)); }
  std::function<void(const CellContext&, CellStyle&)> CustomDrawCell;
  const GridLook& Look() const { return m_look; }

  // ---- selection and rows -----------------------------------------------------------
  DataControllerFacade& DataController() { return *m_controller; }
  const DataControllerFacade& DataController() const { return *m_controller; }
  void SelectAllRows();
  // State of the check-all box: none, some or all shown data rows ticked.
  Qt::CheckState CheckAllState() const;
  // Rows as shown, groups expanded: for export and worker snapshots.
  exporter::DisplayedRows Snapshot(RowScope scope) const;

  // ---- parts (for the windows and tests) ----------------------------------------------
  GridView* MainView() const { return m_main; }
  GridView* FrozenView() const { return m_frozen; }
  BandHeaderView* MainHeader() const { return m_mainHeader; }
  BandHeaderView* FrozenHeader() const { return m_frozenHeader; }
  GroupingProxy* Proxy() const { return m_proxy; }
  db::MemTableModel* TableModel() const { return m_tableModel.get(); }
  FooterBar* MainFooter() const { return m_mainFooter; }

 signals:
  void focusedRecordChanged(int recordIndex);
  void refreshRequested();
  void editFailed(const QString& message);

 private:
  // Width of the row indicator column, and what its check box adds.
  static constexpr int kIndicatorWidth = 35;
  static constexpr int kCheckBoxExtra = 16;

  void Restyle();
  void ApplyEditing();
  int SectionWidth(int column) const;
  void ApplyBands();
  void SyncFrozenWidth();
  void SaveViewState();
  void RestoreViewState();
  void UpdateCheckAll();
  void OnCheckAllClicked();
  void OnCurrentChanged(const QModelIndex& current);
  void OnTableCursor(int row);
  void OnRowsShownChanged();
  QItemSelection RowRanges(const QVector<int>& rows) const;
  void TrackSelectedKeys(const QItemSelection& selected, const QItemSelection& deselected);
  int KeyField() const;
  QString KeyOf(int record) const;
  bool IsFixedColumn(int column) const;
  int TopBandOf(int band) const;

  db::MemTable* m_table = nullptr;
  std::unique_ptr<db::MemTableModel> m_tableModel;
  QString m_keyFields;
  QVector<GridColumn> m_columns;
  QVector<GridBand> m_bands;
  QVector<SummaryItem> m_footerItems;
  QVector<SummaryItem> m_groupItems;
  QHash<int, QString> m_slots;
  GridLook m_look;
  int m_updateLock = 0;
  bool m_layoutDirty = false;
  bool m_autoWidth = false;
  bool m_editable = false;
  bool m_immediatePost = false;
  QString m_hint;
  QString m_summaryNote;
  GridPopupMenu* m_popup = nullptr;
  CellHeights* m_heights = nullptr;
  bool m_syncing = false;

  GroupingProxy* m_proxy;
  GridView* m_main;
  GridView* m_frozen;
  BandHeaderView* m_mainHeader;
  BandHeaderView* m_frozenHeader;
  FooterBar* m_mainFooter;
  FooterBar* m_frozenFooter;
  QScrollBar* m_hbar;
  std::unique_ptr<DataControllerFacade> m_controller;

  // Selection and focus kept across a rebuild of the rows, by record.
  QVector<int> m_savedSelection;
  int m_savedCurrent = -1;
  QSet<QString> m_selectedKeys;  // with a key field: keys of the selected records
  QString m_currentKey;
  bool m_sourceReset = false;  // the coming rebuild follows a reload of the data set
};

}  // namespace plat::ui
