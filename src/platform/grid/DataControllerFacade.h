#pragma once
// The grid's row and selection API in the data controller's terms. A row
// index is a position among the rows the view shows (group rows and the data
// rows of expanded groups; group footers do not count), counted from 0. A
// record index is a row of the data set's view.
#include <QModelIndex>
#include <QVariant>
#include <QVector>

namespace plat::ui {

class DataGrid;

class DataControllerFacade {
 public:
  explicit DataControllerFacade(DataGrid* grid) : m_grid(grid) {}

  int GetRowCount() const;
  // Selected data rows that the view shows, in ascending row-index order.
  int GetSelectedCount() const;
  int GetSelectedRowIndex(int i) const;
  int SelectedRecordIndex(int i) const;  // SelectedRows[i].RecordIndex
  // The key field (KeyFieldNames) of a record; NULL when out of range.
  QVariant GetRecordId(int recordIndex) const;
  int RowRecordIndex(int rowIndex) const;  // -1 for a group row
  int ShownDataRowCount() const;           // data rows among the shown rows
  void ClearSelection();
  void ClearRowSelection(int rowIndex);
  void SelectRow(int rowIndex, bool add = true);
  int FocusedRowIndex() const;
  void SetFocusedRowIndex(int rowIndex);
  int FocusedRecordIndex() const;
  int TopRowIndex() const;
  void SetTopRowIndex(int rowIndex);

  // Row index of a view index (column 0), -1 when the row is not shown.
  int RowIndexOf(const QModelIndex& index) const;
  QModelIndex IndexOfRow(int rowIndex) const;
  // Forgets the cached row list; the grid calls it when rows or expansion change.
  void Invalidate() { m_valid = false; }

 private:
  void Build() const;
  QVector<int> SelectedRowIndexes() const;

  DataGrid* m_grid;
  mutable bool m_valid = false;
  // Grouped views: the model rows that count (footers do not) and back.
  mutable QVector<int> m_rows;
  mutable QVector<int> m_rowIndexOf;
  mutable int m_dataRows = 0;
  mutable QVector<int> m_selected;
  mutable bool m_selectedValid = false;
  friend class DataGrid;
};

}  // namespace plat::ui
