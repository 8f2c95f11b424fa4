#include "platform/grid/GridSnapshot.h"

#include <QItemSelectionModel>

#include "platform/grid/BandHeaderView.h"
#include "platform/grid/CellText.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"

namespace plat::ui {

QVariant GridSnapshot::TypedValue(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toDouble();
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QString:
      return value;
    default:
      return value.toString();
  }
}

QString GridSnapshot::TickBoxText(const QVariant& value) {
  return IsCheckedValue(value) ? QStringLiteral("是") : QStringLiteral("否");
}

exporter::DisplayedRows GridSnapshot::Take(RowScope scope) const {
  using namespace exporter;
  const GroupingProxy* proxy = m_grid.Proxy();
  const int columns = proxy->columnCount() - 1;
  DisplayedRows out;
  for (int c = 1; c <= columns; ++c) {
    const GroupingProxy::BoundColumn& bound = proxy->ShownColumn(c);
    ExportColumn col;
    col.field = bound.def.field;
    col.caption = bound.def.caption;
    col.width = bound.def.width;
    col.displayFormat = bound.def.displayFormat;
    col.decimals = bound.def.decimals;
    out.columns << col;
  }
  const BandHeaderView* header = m_grid.MainHeader();
  out.bandRows.resize(header->BandLevels());
  for (const BandHeaderView::BandCell& cell : header->Bands())
    if (cell.level < out.bandRows.size())
      out.bandRows[cell.level] << BandCell{cell.caption, cell.firstSection - 1, cell.lastSection - 1,
                                           cell.spansLevels};

  // A code shown as its description (状态 "已作废", 打印 "待打印") is written as the grid shows
  // it, and a code without a description as the empty cell the grid shows, never as the code.
  // A tick box is written as the word for its state ("是" / "否"), which the
  // bill import reads back.
  QVector<bool> shownAsText(columns + 1, false);
  QVector<bool> tickBox(columns + 1, false);
  for (int c = 1; c <= columns; ++c) {
    shownAsText[c] = proxy->ShownColumn(c).def.kind == ColumnEditorKind::ImageCombo;
    tickBox[c] = proxy->ShownColumn(c).def.kind == ColumnEditorKind::CheckBox;
  }

  auto rowOf = [&](const GroupingProxy::RowRef& ref) {
    ExportRow row;
    row.kind = ref.kind == GridRowKind::Data    ? RowKind::Data
               : ref.kind == GridRowKind::Group ? RowKind::GroupHeader
                                                : RowKind::GroupFooter;
    row.level = proxy->Level(ref);
    row.cells.resize(columns);
    for (int c = 1; c <= columns; ++c) {
      if (ref.kind == GridRowKind::Data && tickBox[c]) {
        row.cells[c - 1].text = TickBoxText(proxy->CellValue(ref, c));
        continue;
      }
      row.cells[c - 1].text = proxy->CellText(ref, c);
      if (ref.kind == GridRowKind::Data && !shownAsText[c])
        row.cells[c - 1].value = TypedValue(proxy->CellValue(ref, c));
    }
    if (ref.kind != GridRowKind::Data) {
      // A subtotal is a figure like the rows above it, so that a column adds up.
      const QVector<GroupingProxy::SummaryCell> sums = proxy->GroupCells(ref);
      for (int c = 1; c <= columns; ++c) row.cells[c - 1].value = TypedValue(sums.value(c).value);
    }
    if (ref.kind == GridRowKind::Group && columns > 0) {
      row.cells[0].text = proxy->GroupTitle(ref);
      row.cells[0].value = QVariant();
    }
    return row;
  };

  // Ticked rows alone when the view has tick boxes and one is ticked, in view order.
  const QItemSelectionModel* selection = m_grid.MainView()->selectionModel();
  const bool ticked = scope == RowScope::Checked && m_grid.DataRowCheckBoxes() && selection->hasSelection() &&
                      m_grid.DataController().GetSelectedCount() > 0;
  // The footer totals the rows written, as figures.
  QVector<int> written;
  if (ticked) {
    for (int r = 0; r < proxy->rowCount(); ++r) {
      const GroupingProxy::RowRef ref = proxy->Row(r);
      if (ref.kind == GridRowKind::Data && selection->isRowSelected(r)) {
        ExportRow row = rowOf(ref);
        row.level = 0;
        out.rows << row;
        written << ref.position;
      }
    }
  } else {
    for (const GroupingProxy::RowRef& ref : proxy->RowsAllExpanded()) {
      out.rows << rowOf(ref);
      if (ref.kind == GridRowKind::Data) written << ref.position;
    }
  }
  if (proxy->HasFooter()) {
    const QVector<GroupingProxy::SummaryCell> totals = proxy->FooterCells(written);
    ExportRow footer;
    footer.kind = RowKind::Footer;
    footer.cells.resize(columns);
    for (int c = 1; c <= columns; ++c) {
      footer.cells[c - 1].text = totals.value(c).text;
      footer.cells[c - 1].value = TypedValue(totals.value(c).value);
    }
    out.rows << footer;
    // Rows written but left out of the totals (voided bills) are named under them.
    const QString note = m_grid.SummaryNote();
    if (!note.isEmpty() && columns > 0 && proxy->LeavesOut(written)) {
      ExportRow line;
      line.kind = RowKind::Note;
      line.cells.resize(columns);
      line.cells[0].text = note;
      out.rows << line;
    }
  }
  return out;
}

}  // namespace plat::ui
