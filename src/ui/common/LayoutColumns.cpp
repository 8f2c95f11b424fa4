/*
 * Turns a loaded layout table into the columns and summaries of a grid. ReadLayoutRows copies the
 * table into plain rows, LayoutColumn makes a column from a row, and BuildGridColumns puts
 * columns, group subtotals and footer totals into the grid within one update. It applies number
 * formats and summaries to report and totals grids, not to plain lists. LabelFooterTotals can
 * afterwards switch the footer label between a page total and a full total.
 */
#include "ui/common/LayoutColumns.h"

#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "ui/common/CellFormats.h"

namespace ui {
namespace {

// A column missing from the table reads as empty text, so the layout still loads.
QString Text(plat::db::MemTable& t, const char* name) {
  const plat::db::Field* f = t.FindField(QString::fromLatin1(name));
  return f != nullptr ? f->AsString() : QString();
}

// The fallback stands in for a missing column and for a null value alike; a stored 0 is kept.
int Number(plat::db::MemTable& t, const char* name, int fallback) {
  const plat::db::Field* f = t.FindField(QString::fromLatin1(name));
  return f != nullptr && !f->IsNull() ? f->AsInteger() : fallback;
}

plat::ui::SummaryItem Summary(const LayoutRow& row, int kind, int position) {
  plat::ui::SummaryItem item;
  item.field = row.field;
  item.kind = plat::ui::SummaryKindFromCode(kind);
  // Only position 1 sets the flag; any other value, the default 0 included, leaves it off.
  item.inGroupRow = position == 1;
  item.format = GetColumnDisplayFormat(row.displayCode);
  return item;
}

}  // namespace

QVector<LayoutRow> ReadLayoutRows(plat::db::MemTable& layout) {
  QVector<LayoutRow> rows;
  if (!layout.Active()) return rows;
  // This moves the table's own cursor and leaves it at the end.
  for (layout.First(); !layout.Eof(); layout.Next()) {
    LayoutRow r;
    r.gridName = Text(layout, "gridname");
    r.systemCaption = Text(layout, "d_colcaption");
    r.caption = Text(layout, "m_colcaption");
    r.width = Number(layout, "m_colwidth", 100);
    r.order = Number(layout, "m_colno", 0);
    // Hidden rows are returned too, and BuildGridColumns does not test the flag; the query that
    // filled the table must leave them out.
    r.shown = Number(layout, "m_showflag", 1) != 0;
    r.editorKind = Number(layout, "d_colproperties", 0);
    r.field = Text(layout, "s_truecolname");
    r.byField = Text(layout, "s_bycolname");
    r.readOnly = Number(layout, "d_readonly", 1) != 0;
    r.displayCode = Text(layout, "d_coldisplayformat");
    r.decimals = Number(layout, "d_decimalplaces", 0);
    r.groupFooter = Number(layout, "d_groupfooter", 0) != 0;
    r.groupFooterKind = Number(layout, "d_groupfooterkind", 4);
    r.groupFooterPosition = Number(layout, "d_groupfooterposition", 0);
    r.footer = Number(layout, "d_footer", 0) != 0;
    r.totalFooterKind = Number(layout, "d_totalfooterkind", 4);
    r.totalFooterPosition = Number(layout, "d_totalfooterposition", 0);
    r.groupFooterFormat = Text(layout, "d_groupfooterformat");
    rows.append(r);
  }
  return rows;
}

QString ListSelectFields(const QString& keyColumn, const QVector<LayoutRow>& rows) {
  // Key "id" with row a (by-field b) and row c gives "id,a,b,c". Names are joined as they stand,
  // so a field listed twice appears twice.
  QString fields = keyColumn;
  for (const LayoutRow& row : rows) {
    fields += QLatin1Char(',') + row.field;
    if (!row.byField.isEmpty()) fields += QLatin1Char(',') + row.byField;
  }
  return fields;
}

plat::ui::GridColumn LayoutColumn(const LayoutRow& row, const CodeColumnImages& images, bool formats) {
  plat::ui::GridColumn column;
  column.field = row.field;
  column.caption = row.caption;
  column.width = row.width;
  column.kind = plat::ui::EditorKindFromCode(row.editorKind);
  column.readOnly = row.readOnly;
  if (column.kind == plat::ui::ColumnEditorKind::ImageCombo) {
    // Compared in lower case, so "BillState" matches as well. An image column with any other field
    // name gets no items or images here.
    const QString field = row.field.toLower();
    if (field == QStringLiteral("billstate")) {
      // In a grid, billstate takes the void mark items, not those of kComboBillState.
      FillCodeComboItems(kComboVoidMark, column.items);
      column.images = images.billStatus;
    } else if (field == QStringLiteral("printqty")) {
      FillCodeComboItems(kComboPrintState, column.items);
      column.images = images.printStatus;
    } else if (field == QStringLiteral("billtype")) {
      FillCodeComboItems(kComboBillType, column.items);
      column.images = images.billStatus;
    }
  }
  // Other editor kinds keep the GridColumn defaults for decimals and format, even in a report.
  if (formats && column.kind == plat::ui::ColumnEditorKind::Currency) {
    column.decimals = row.decimals;
    column.displayFormat = GetColumnDisplayFormat(row.displayCode);
  }
  return column;
}

void BuildGridColumns(plat::ui::DataGrid& grid, const QVector<LayoutRow>& rows, const LayoutBuild& build) {
  const bool summaries = build.report || build.totals;
  grid.BeginUpdate();
  grid.ClearColumns();
  // A plain list skips this, so summaries it already has are not cleared here.
  if (summaries) grid.ClearSummaries();
  for (const LayoutRow& row : rows) {
    grid.AddColumn(LayoutColumn(row, build.images, summaries));
    if (build.report && row.groupFooter)
      grid.AddGroupSummary(Summary(row, row.groupFooterKind, row.groupFooterPosition));
    if (summaries && row.footer)
      grid.AddFooterSummary(Summary(row, row.totalFooterKind, row.totalFooterPosition));
  }
  // The first column carries the label, but only when it has no figure of its own there: a footer
  // rules it out, and in a report a group footer does too. A totals grid that is not a report
  // ignores the group footer flag.
  if (summaries && !rows.isEmpty() && !(build.report && rows.first().groupFooter) && !rows.first().footer) {
    plat::ui::SummaryItem total;
    total.field = rows.first().field;
    total.kind = plat::ui::SummaryKind::Count;
    // The format is fixed text without a number pattern, so the item serves as a label rather than
    // a count.
    total.format = QStringLiteral("合计");
    grid.AddFooterSummary(total);
    if (build.groupsRows) {
      // Copied from the total, so it sits on the same field with the same kind and differs only in
      // its text.
      plat::ui::SummaryItem subtotal = total;
      subtotal.format = QStringLiteral("小计");
      grid.AddGroupSummary(subtotal);
    }
  }
  grid.EndUpdate();
}

void LabelFooterTotals(plat::ui::DataGrid& grid, bool onePageOfMany) {
  const QString wanted = onePageOfMany ? QStringLiteral("本页合计") : QStringLiteral("合计");
  const QString other = onePageOfMany ? QStringLiteral("合计") : QStringLiteral("本页合计");
  QVector<plat::ui::SummaryItem> items = grid.FooterSummaries();
  bool changed = false;
  for (plat::ui::SummaryItem& item : items) {
    // Labels are found by their exact text, so the one set in BuildGridColumns must stay equal to
    // one of the two texts above. Items with a number format are passed over.
    if (item.format != other) continue;
    item.format = wanted;
    changed = true;
  }
  // A repeated call with the same state finds nothing to rename and leaves the grid untouched.
  if (changed) grid.ReplaceFooterSummaries(items);
}

void BuildGridColumns(plat::ui::DataGrid& grid, plat::db::MemTable& layout, const LayoutBuild& build) {
  const QVector<LayoutRow> rows = ReadLayoutRows(layout);
  BuildGridColumns(grid, rows, build);
  // The rows were copied out above, so the table is no longer needed. It must be loaded again
  // before another build: a closed table yields no rows and would leave the grid without columns.
  layout.Close();
}

}  // namespace ui
