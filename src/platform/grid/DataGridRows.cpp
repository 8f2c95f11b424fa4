// DataGrid, continued: how the view follows its rows (sections, expansion,
// selection and focus across rebuilds; the update lock, sorting and grouping)
// and the selection of rows by their check boxes.
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>

#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableModel.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FooterBar.h"
#include "platform/grid/GridSnapshot.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"

namespace plat::ui {

// ---- rebuilds: sections, expansion, selection and focus follow the rows -------------------

int DataGrid::KeyField() const {
  // Only the first name in the semicolon list is used: "A;B" tracks by A alone. A negative result
  // switches key tracking off, so callers test for it.
  if (!m_table || !m_table->Active() || m_keyFields.isEmpty()) return -1;
  return m_table->FieldIndex(m_keyFields.section(QLatin1Char(';'), 0, 0).trimmed());
}

QString DataGrid::KeyOf(int record) const {
  const int field = KeyField();
  // A negative field also covers a null or inactive table, so m_table is used only after this
  // test.
  if (field < 0 || record < 0 || record >= m_table->RecordCount()) return {};
  return m_table->Value(record, field).toString();
}

// Keys of the selected records, kept as the selection changes: a reload
// changes the table before the grid hears of it, so they cannot be read then.
void DataGrid::TrackSelectedKeys(const QItemSelection& selected, const QItemSelection& deselected) {
  // Selection changes made while RestoreViewState or OnTableCursor is at work must not alter the
  // tracked keys.
  if (m_syncing || KeyField() < 0) return;
  if (!m_main->selectionModel()->hasSelection()) {
    m_selectedKeys.clear();
    return;
  }
  auto each = [this](const QItemSelection& selection, auto&& apply) {
    for (const QItemSelectionRange& range : selection) {
      // Rows are read off the range that starts at column 0; ranges further right would only
      // repeat them.
      if (range.left() > 0) continue;
      for (int r = range.top(); r <= range.bottom(); ++r) {
        const int record = m_proxy->RecordIndex(m_proxy->index(r, 0, range.parent()));
        if (record >= 0) apply(KeyOf(record));
      }
    }
  };
  // Removal comes before insertion, so a key present in both lists stays tracked.
  each(deselected, [this](const QString& key) { m_selectedKeys.remove(key); });
  each(selected, [this](const QString& key) { m_selectedKeys.insert(key); });
}

void DataGrid::SaveViewState() {
  // Cleared before the early return, so that after a reload RestoreViewState starts from no
  // records and fills them in from the keys.
  m_savedSelection.clear();
  m_savedCurrent = -1;
  // A reload restores by the tracked keys; a re-sort or regroup by record.
  if (m_sourceReset) return;
  const QItemSelection selection = m_main->selectionModel()->selection();
  for (const QItemSelectionRange& range : selection) {
    if (range.left() > 0) continue;
    for (int r = range.top(); r <= range.bottom(); ++r) {
      const int record = m_proxy->RecordIndex(m_proxy->index(r, 0, range.parent()));
      if (record >= 0) m_savedSelection << record;
    }
  }
  m_savedCurrent = m_proxy->RecordIndex(m_main->selectionModel()->currentIndex());
}

void DataGrid::RestoreViewState() {
  m_controller->Invalidate();
  // While this is set, OnCurrentChanged, OnTableCursor and TrackSelectedKeys return at once, so
  // restoring the state neither emits focusedRecordChanged nor moves the table's cursor.
  m_syncing = true;
  // Sections are laid out anew by every reset.
  const int indicator = kIndicatorWidth + (m_look.dataRowCheckBoxes ? kCheckBoxExtra : 0);
  const auto& shown = m_proxy->ShownColumns();
  bool titleInFrozen = false;
  for (BandHeaderView* header : {m_mainHeader, m_frozenHeader}) {
    const bool frozen = header == m_frozenHeader;
    // Section 0 is the indicator, 35 wide or 51 with check boxes, and shown column i sits in
    // section i + 1. Both headers hold all the sections and each hides those that belong to the
    // other.
    header->resizeSection(0, indicator);
    header->setSectionHidden(0, !frozen);
    for (int i = 0; i < shown.size(); ++i) {
      const bool fixed = IsFixedColumn(shown[i].gridIndex);
      header->resizeSection(i + 1, shown[i].def.width);
      header->setSectionHidden(i + 1, fixed != frozen);
      // The view that holds the first shown column draws the group title; the other one is told
      // not to.
      if (frozen && fixed && i == 0) titleInFrozen = true;
    }
    // setSortIndicator emits sortIndicatorChanged, which a sorting view answers with another sort,
    // in the middle of this rebuild.
    const QSignalBlocker block(header);
    header->setSortIndicator(m_proxy->SortColumn(), m_proxy->SortOrder());
  }
  m_frozen->SetShowsGroupTitle(titleInFrozen);
  m_main->SetShowsGroupTitle(!titleInFrozen);
  ApplyBands();
  SyncFrozenWidth();
  m_mainFooter->setVisible(m_proxy->HasFooter());
  m_frozenFooter->setVisible(m_proxy->HasFooter());

  // Selection and focus by record, or after a reload by key.
  QVector<int> records = m_savedSelection;
  int current = m_savedCurrent;
  // After a reload a record number may stand for another row, so the whole table is searched by
  // key. Records sharing a tracked key are all selected, and the last one with the focus key gets
  // the focus.
  if (m_sourceReset && KeyField() >= 0 && (!m_selectedKeys.isEmpty() || !m_currentKey.isNull())) {
    QSet<QString> found;
    const int n = m_tableModel ? m_tableModel->rowCount() : 0;
    for (int r = 0; r < n; ++r) {
      const QString key = KeyOf(r);
      if (m_selectedKeys.contains(key)) {
        records << r;
        found.insert(key);
      }
      if (!m_currentKey.isNull() && key == m_currentKey) current = r;
    }
    // Keys that the reloaded table no longer holds are dropped here.
    m_selectedKeys = found;
  } else if (m_sourceReset) {
    m_selectedKeys.clear();
  }
  if (!records.isEmpty()) {
    QVector<int> rows;
    for (int r : records) {
      // A record without a valid index in the proxy is left out of the selection.
      const QModelIndex index = m_proxy->IndexOfRecord(r);
      if (index.isValid()) rows << index.row();
    }
    // RowRanges needs ascending rows, and record order need not be row order.
    std::sort(rows.begin(), rows.end());
    m_main->selectionModel()->select(RowRanges(rows), QItemSelectionModel::Select);
  }
  // After a reload that did not find the focus key, the table model's own current row takes the
  // focus. NoUpdate below moves the focus without touching the selection just restored.
  if (current < 0 && m_sourceReset && m_tableModel) current = m_tableModel->CurrentRow();
  if (current >= 0)
    m_main->selectionModel()->setCurrentIndex(m_proxy->IndexOfRecord(current), QItemSelectionModel::NoUpdate);
  m_savedSelection.clear();
  m_sourceReset = false;
  m_syncing = false;
  UpdateCheckAll();
}

void DataGrid::OnRowsShownChanged() {
  // CheckAllState compares counts from the controller, so these are invalidated before the header
  // is asked to repaint.
  m_controller->Invalidate();
  UpdateCheckAll();
}

// Whole-row selection ranges over sorted, distinct rows.
QItemSelection DataGrid::RowRanges(const QVector<int>& rows) const {
  QItemSelection selection;
  const int lastColumn = m_proxy->columnCount() - 1;
  // Neighbouring rows are joined into one range: 2, 3, 4, 7 gives 2 to 4, then i moves to the
  // fourth entry and gives 7 to 7.
  for (int i = 0; i < rows.size();) {
    int j = i;
    while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1) ++j;
    selection.append(QItemSelectionRange(m_proxy->index(rows[i], 0), m_proxy->index(rows[j], lastColumn)));
    i = j + 1;
  }
  return selection;
}

// ---- update lock, sorting, grouping -----------------------------------------------------------

void DataGrid::BeginUpdate() {
  // Calls nest; only the outermost pair switches painting off and on.
  if (m_updateLock++ == 0) setUpdatesEnabled(false);
}

void DataGrid::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count never goes below zero.
  if (m_updateLock == 0) return;
  if (--m_updateLock > 0) return;
  // The layout is applied with the count already at zero but painting still off, so its steps are
  // not shown one by one.
  if (m_layoutDirty) ApplyLayout();
  setUpdatesEnabled(true);
  update();
}

void DataGrid::ClearSorting() {
  m_proxy->sort(-1);
  for (BandHeaderView* header : {m_mainHeader, m_frozenHeader}) {
    // The proxy has been told already; the headers only drop their arrow, without signalling a
    // second sort.
    const QSignalBlocker block(header);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->viewport()->update();
  }
}

void DataGrid::SortByColumn(int column, Qt::SortOrder order) {
  const QVector<int> order_ = DisplayOrder();
  const int position = order_.indexOf(column);
  if (position < 0) return;
  // The grid column index becomes a display position, plus one for the indicator: a column shown
  // second has position 1 and section 2. Columns outside the display order were ignored above.
  m_main->sortByColumn(position + 1, order);
}

void DataGrid::FullExpand() { m_proxy->SetAllExpanded(true); }

void DataGrid::FullCollapse() { m_proxy->SetAllExpanded(false); }

void DataGrid::FocusFirstRow() {
  m_main->setFocus();
  m_main->scrollToTop();
  if (m_proxy->rowCount() == 0) return;
  m_main->selectionModel()->setCurrentIndex(m_proxy->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- selection ----------------------------------------------------------------------------------

void DataGrid::SelectAllRows() {
  const int n = m_proxy->rowCount();
  if (m_proxy->GroupLevels() == 0) {
    const int lastColumn = m_proxy->columnCount() - 1;
    QItemSelection all;
    // One range covers everything without groups. On an empty grid the selection stays empty, and
    // ClearAndSelect then just clears.
    if (n > 0) all.select(m_proxy->index(0, 0), m_proxy->index(n - 1, lastColumn));
    m_main->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
    return;
  }
  // With groups only data rows are picked: for group, data, data, group, data the rows are 1, 2
  // and 4.
  QVector<int> rows;
  for (int r = 0; r < n; ++r)
    if (m_proxy->Row(r).kind == GridRowKind::Data) rows << r;
  m_main->selectionModel()->select(RowRanges(rows), QItemSelectionModel::ClearAndSelect);
}

void DataGrid::OnCheckAllClicked() {
  const int selected = m_controller->GetSelectedCount();
  // A partial selection is completed first; only a full one is cleared. Zero is tested because an
  // empty grid would also have equal counts.
  if (selected > 0 && selected == m_controller->ShownDataRowCount())
    m_controller->ClearSelection();
  else
    SelectAllRows();
}

// The header box is drawn from CheckAllState when it paints; this only asks for that paint.
void DataGrid::UpdateCheckAll() {
  if (m_look.headerCheckBox) m_frozenHeader->viewport()->update();
}

Qt::CheckState DataGrid::CheckAllState() const {
  const int selected = m_controller->GetSelectedCount();
  // Tested first, since on an empty grid 0 equals 0 and would read as checked.
  if (selected == 0) return Qt::Unchecked;
  return selected == m_controller->ShownDataRowCount() ? Qt::Checked : Qt::PartiallyChecked;
}

void DataGrid::OnCurrentChanged(const QModelIndex& current) {
  const int record = m_proxy->RecordIndex(current);
  if (record < 0 || m_syncing) return;
  // The key is read now, because after a reload the record number may no longer lead to it.
  m_currentKey = KeyOf(record);
  if (m_tableModel) m_tableModel->SetCurrentRow(record);
  emit focusedRecordChanged(record);
}

void DataGrid::OnTableCursor(int row) {
  if (row < 0 || m_syncing) return;
  const QModelIndex index = m_proxy->IndexOfRecord(row);
  if (!index.isValid()) return;
  m_currentKey = KeyOf(row);
  // Stops OnCurrentChanged from sending the row back to the table model and emitting
  // focusedRecordChanged; that is why m_currentKey is set here as well.
  m_syncing = true;
  m_main->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  m_syncing = false;
}

exporter::DisplayedRows DataGrid::Snapshot(RowScope scope) const { return GridSnapshot(*this).Take(scope); }

}  // namespace plat::ui
