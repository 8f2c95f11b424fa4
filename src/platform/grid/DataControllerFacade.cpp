/*
 * Translates between the rows of the proxy model and the row indexes callers use, which skip group
 * footers. Build() fills the two lookup lists on first use after Invalidate(), and the other
 * methods go through RowIndexOf() and IndexOfRow(). Without grouping the two numberings are the
 * same, so the lists stay empty and each method answers from the proxy directly. Selection, focus
 * and scroll position live in the main view; only the sorted list of selected rows is cached here.
 */
#include "platform/grid/DataControllerFacade.h"

#include <QItemSelectionModel>
#include <algorithm>

#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"

namespace plat::ui {

void DataControllerFacade::Build() const {
  if (m_valid) return;
  m_valid = true;
  // Cached selected indexes refer to the old numbering, so they go whenever the row lists are
  // rebuilt.
  m_selectedValid = false;
  m_rows.clear();
  m_rowIndexOf.clear();
  m_dataRows = 0;
  const GroupingProxy* proxy = m_grid->Proxy();
  if (proxy->GroupLevels() == 0) return;
  const int n = proxy->rowCount();
  m_rowIndexOf.fill(-1, n);
  for (int r = 0; r < n; ++r) {
    const GridRowKind kind = proxy->Row(r).kind;
    // Footers keep -1 in m_rowIndexOf. Rows group, data, data, footer, group give m_rows 0, 1, 2,
    // 4 and m_rowIndexOf 0, 1, 2, -1, 3.
    if (kind == GridRowKind::GroupFooter) continue;
    if (kind == GridRowKind::Data) ++m_dataRows;
    m_rowIndexOf[r] = m_rows.size();
    m_rows << r;
  }
}

int DataControllerFacade::GetRowCount() const {
  Build();
  const GroupingProxy* proxy = m_grid->Proxy();
  return proxy->GroupLevels() == 0 ? proxy->rowCount() : m_rows.size();
}

int DataControllerFacade::ShownDataRowCount() const {
  Build();
  const GroupingProxy* proxy = m_grid->Proxy();
  return proxy->GroupLevels() == 0 ? proxy->rowCount() : m_dataRows;
}

int DataControllerFacade::RowIndexOf(const QModelIndex& index) const {
  // An index of another model, such as the table's own, has row numbers that mean something else
  // here and is refused.
  if (!index.isValid() || index.model() != m_grid->Proxy()) return -1;
  if (m_grid->Proxy()->GroupLevels() == 0) return index.row();
  Build();
  return m_rowIndexOf.value(index.row(), -1);
}

QModelIndex DataControllerFacade::IndexOfRow(int rowIndex) const {
  const GroupingProxy* proxy = m_grid->Proxy();
  if (proxy->GroupLevels() == 0) return proxy->index(rowIndex, 0);
  Build();
  return rowIndex >= 0 && rowIndex < m_rows.size() ? proxy->index(m_rows[rowIndex], 0) : QModelIndex();
}

QVector<int> DataControllerFacade::SelectedRowIndexes() const {
  Build();
  if (m_selectedValid) return m_selected;
  m_selected.clear();
  const GroupingProxy* proxy = m_grid->Proxy();
  const QItemSelection selection = m_grid->MainView()->selectionModel()->selection();
  for (const QItemSelectionRange& range : selection) {
    if (range.left() > 0) continue;  // rows are selected whole; count each once
    for (int r = range.top(); r <= range.bottom(); ++r) {
      const QModelIndex index = proxy->index(r, 0);
      // Group rows can be part of the selection but do not count as selected data.
      if (proxy->Kind(index) != GridRowKind::Data) continue;
      const int row = RowIndexOf(index);
      if (row >= 0) m_selected << row;
    }
  }
  // Ranges come in the order they were selected, so the indexes are sorted first; unique() removes
  // only neighbouring duplicates and relies on that.
  std::sort(m_selected.begin(), m_selected.end());
  m_selected.erase(std::unique(m_selected.begin(), m_selected.end()), m_selected.end());
  m_selectedValid = true;
  return m_selected;
}

int DataControllerFacade::GetSelectedCount() const { return SelectedRowIndexes().size(); }

int DataControllerFacade::GetSelectedRowIndex(int i) const {
  // An i outside the list gives -1, which is also what callers get when nothing is selected.
  const QVector<int> rows = SelectedRowIndexes();
  return i >= 0 && i < rows.size() ? rows[i] : -1;
}

int DataControllerFacade::SelectedRecordIndex(int i) const { return RowRecordIndex(GetSelectedRowIndex(i)); }

int DataControllerFacade::RowRecordIndex(int rowIndex) const {
  return m_grid->Proxy()->RecordIndex(IndexOfRow(rowIndex));
}

QVariant DataControllerFacade::GetRecordId(int recordIndex) const {
  db::MemTable* table = m_grid->DataSet();
  if (!table || !table->Active() || recordIndex < 0 || recordIndex >= table->RecordCount()) return {};
  // Only the first of several key fields is used: "ID;LINE" reads ID. An unknown field name gives
  // an invalid value.
  const int field = table->FieldIndex(m_grid->KeyFieldNames().section(QLatin1Char(';'), 0, 0).trimmed());
  return field < 0 ? QVariant() : table->Value(recordIndex, field);
}

void DataControllerFacade::ClearSelection() { m_grid->MainView()->selectionModel()->clearSelection(); }

void DataControllerFacade::ClearRowSelection(int rowIndex) {
  const QModelIndex index = IndexOfRow(rowIndex);
  if (index.isValid())
    m_grid->MainView()->selectionModel()->select(index,
                                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void DataControllerFacade::SelectRow(int rowIndex, bool add) {
  const QModelIndex index = IndexOfRow(rowIndex);
  if (!index.isValid()) return;
  auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
  // Without add, the Clear flag drops the old selection in the same call, so listeners get one
  // change instead of two.
  if (!add) flags |= QItemSelectionModel::Clear;
  m_grid->MainView()->selectionModel()->select(index, flags);
}

int DataControllerFacade::FocusedRowIndex() const {
  return RowIndexOf(m_grid->MainView()->selectionModel()->currentIndex());
}

// NoUpdate moves the focus and leaves the selection alone; a plain setCurrentIndex() on the view
// could select the row as well.
void DataControllerFacade::SetFocusedRowIndex(int rowIndex) {
  const QModelIndex index = IndexOfRow(rowIndex);
  if (index.isValid())
    m_grid->MainView()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

int DataControllerFacade::FocusedRecordIndex() const {
  return m_grid->Proxy()->RecordIndex(m_grid->MainView()->selectionModel()->currentIndex());
}

int DataControllerFacade::TopRowIndex() const {
  // The point lies just inside the top left corner of the viewport. An empty view has no row
  // there, which gives -1, and so does a group footer at the top.
  return RowIndexOf(m_grid->MainView()->indexAt(QPoint(1, 1)));
}

void DataControllerFacade::SetTopRowIndex(int rowIndex) {
  const QModelIndex index = IndexOfRow(rowIndex);
  if (index.isValid()) m_grid->MainView()->scrollTo(index, QAbstractItemView::PositionAtTop);
}

}  // namespace plat::ui
