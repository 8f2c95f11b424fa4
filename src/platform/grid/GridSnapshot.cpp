#include "platform/grid/GridSnapshot.h"

#include <QItemSelectionModel>
#include <functional>

#include "platform/grid/BandHeaderView.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTreeView.h"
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
      out.bandRows[cell.level] << BandCell{cell.caption, cell.firstSection - 1, cell.lastSection - 1};

  auto rowOf = [&](const QModelIndex& index, RowKind kind, int level) {
    ExportRow row;
    row.kind = kind;
    row.level = level;
    row.cells.resize(columns);
    for (int c = 1; c <= columns; ++c) {
      const QModelIndex cell = index.siblingAtColumn(c);
      row.cells[c - 1].text = cell.data(Qt::DisplayRole).toString();
      if (kind == RowKind::Data) row.cells[c - 1].value = TypedValue(cell.data(GroupingProxy::ValueRole));
    }
    return row;
  };

  const QItemSelectionModel* selection = m_grid.MainView()->selectionModel();
  const bool ticked = scope == RowScope::Checked && m_grid.DataRowCheckBoxes() && selection->hasSelection() &&
                      m_grid.DataController().GetSelectedCount() > 0;
  if (ticked) {
    for (int record : proxy->OrderedRecords()) {
      const QModelIndex index = proxy->IndexOfRecord(record);
      if (selection->isRowSelected(index.row(), index.parent())) out.rows << rowOf(index, RowKind::Data, 0);
    }
  } else {
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      const int n = proxy->rowCount(parent);
      for (int r = 0; r < n; ++r) {
        const QModelIndex index = proxy->index(r, 0, parent);
        const GridRowKind kind = proxy->Kind(index);
        const int level = index.data(GroupingProxy::LevelRole).toInt();
        if (kind == GridRowKind::Data) {
          out.rows << rowOf(index, RowKind::Data, level);
        } else if (kind == GridRowKind::GroupFooter) {
          out.rows << rowOf(index, RowKind::GroupFooter, level);
        } else {
          ExportRow row = rowOf(index, RowKind::GroupHeader, level);
          if (columns > 0) row.cells[0].text = index.data(GroupingProxy::GroupTitleRole).toString();
          out.rows << row;
          walk(index);
        }
      }
    };
    walk(QModelIndex());
  }
  if (proxy->HasFooter()) {
    ExportRow footer;
    footer.kind = RowKind::Footer;
    footer.cells.resize(columns);
    for (int c = 1; c <= columns; ++c) footer.cells[c - 1].text = proxy->FooterText(c);
    out.rows << footer;
  }
  return out;
}

}  // namespace plat::ui
