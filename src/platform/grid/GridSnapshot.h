#pragma once
// Copies a grid's rows as displayed (band rows, captions, group rows with
// their summaries, data rows as typed value and text, group footers, the
// footer) into a plain structure that a worker may read.
#include "platform/export/DisplayedRows.h"
#include "platform/grid/GridTypes.h"

namespace plat::ui {

class DataGrid;

class GridSnapshot {
 public:
  explicit GridSnapshot(const DataGrid& grid) : m_grid(grid) {}

  // Every row with all groups expanded; with RowScope::Checked and data-row
  // tick boxes shown, only the ticked data rows when at least one is ticked.
  exporter::DisplayedRows Take(RowScope scope) const;

  // The value as the writers take it: whole numbers as qint64, numbers as
  // double, dates, date-times and texts as they are, NULL invalid.
  static QVariant TypedValue(const QVariant& value);
  // A tick box as the word for what it shows: "是" ticked, "否" not.
  static QString TickBoxText(const QVariant& value);

 private:
  const DataGrid& m_grid;
};

}  // namespace plat::ui
