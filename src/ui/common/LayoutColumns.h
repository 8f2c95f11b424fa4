#pragma once
// Turning layout rows into grid columns: the rules every list and report
// window's column builder follows. Main thread (the grid is a widget).
#include <QIcon>
#include <QList>
#include <QString>
#include <QVector>

#include "platform/grid/GridTypes.h"

namespace plat::db {
class MemTable;
}
namespace plat::ui {
class DataGrid;
}

namespace ui {

// One layout row as read from xt_gridcfg or aa_stafflvcfg.
struct LayoutRow {
  QString gridName;
  QString systemCaption;  // d_colcaption
  QString caption;        // m_colcaption
  int width = 100;        // m_colwidth
  int order = 0;          // m_colno
  bool shown = true;      // m_showflag
  int editorKind = 0;     // d_colproperties
  QString field;          // s_truecolname
  QString byField;        // s_bycolname
  bool readOnly = true;   // d_readonly
  QString displayCode;    // d_coldisplayformat
  int decimals = 0;       // d_decimalplaces
  bool groupFooter = false;
  int groupFooterKind = 4;
  int groupFooterPosition = 0;
  bool footer = false;
  int totalFooterKind = 4;
  int totalFooterPosition = 0;
  QString groupFooterFormat;
};

// The rows of a loaded layout table in their stored order; none when it is closed.
QVector<LayoutRow> ReadLayoutRows(plat::db::MemTable& layout);

// The select list of a list window: its key column, then per row ","
// + s_truecolname and, when not empty, "," + s_bycolname.
QString ListSelectFields(const QString& keyColumn, const QVector<LayoutRow>& rows);

// Images of the coded columns (the data module's bill-state and print-state lists).
struct CodeColumnImages {
  QList<QIcon> billStatus;
  QList<QIcon> printStatus;
};

// The column of one row: field, caption (centred header), width, editor kind,
// read-only flag. A coded column (kind 3) gets its items by field: "billstate"
// the void mark, "printqty" the print state, "billtype" the bill type. With
// `formats`, currency columns (kind 4) also get their decimals and display format.
plat::ui::GridColumn LayoutColumn(const LayoutRow& row, const CodeColumnImages& images, bool formats);

struct LayoutBuild {
  bool report = false;      // statistics reports: formats, group and footer summaries
  bool totals = false;      // document query grids: formats and footer summaries
  bool groupsRows = false;  // the report groups its rows: "小计" in the group footers
  CodeColumnImages images;
};

// Recreates the grid's columns (and, for reports and query grids, their
// summaries) from the rows, in row order. A group summary for d_groupfooter
// (reports only), a total for d_footer, each in its kind, position and
// format; when the first row has neither, its column shows "合计" in the
// footer (and, in a report that groups its rows, "小计" in group footers).
void BuildGridColumns(plat::ui::DataGrid& grid, const QVector<LayoutRow>& rows, const LayoutBuild& build);
// The same from a loaded layout table, which is closed afterwards.
void BuildGridColumns(plat::ui::DataGrid& grid, plat::db::MemTable& layout, const LayoutBuild& build);

// The footer's label says what its figures add up: "合计" for every row of the
// list, "本页合计" while the grid shows one page of a list of several.
void LabelFooterTotals(plat::ui::DataGrid& grid, bool onePageOfMany);

}  // namespace ui
