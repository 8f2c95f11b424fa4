#pragma once
// Plain descriptions of a DataGrid's columns, bands and summaries, and the
// values handed to the custom-draw callback.
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace plat::ui {

// Editor kind of a column, as stored in the layout rows (0-11).
enum class ColumnEditorKind {
  Text,
  Image,
  CheckBox,
  ImageCombo,
  Currency,
  Popup,
  Date,
  Calc,
  Combo,
  ProgressBar,
  Blob,
  ButtonEdit
};
// A layout code outside 0-11 gives a plain text column.
ColumnEditorKind EditorKindFromCode(int code);

// Summary kinds by their layout codes; every other code is an average.
enum class SummaryKind { Count = 1, Max, Min, None, Sum, Average };
SummaryKind SummaryKindFromCode(int code);

struct ImageComboItem {
  int value = 0;
  QString description;
  int imageIndex = -1;
};

struct GridColumn {
  QString field;
  QString caption;
  int width = 80;
  ColumnEditorKind kind = ColumnEditorKind::Text;
  bool readOnly = true;
  QString displayFormat;  // number or date mask; empty: the kind's default text
  int decimals = 0;
  QList<ImageComboItem> items;
  QList<QIcon> images;  // image list of an image-combo column (item imageIndex)
  int groupIndex = -1;  // 0 outer level, 1 inner level, -1 not grouped
  bool visible = true;
  int band = -1;  // index returned by AddBand, -1 none
};

struct GridBand {
  QString caption;
  int parent = -1;  // index of the parent band, -1 top level
  bool fixedLeft = false;
  QString style;  // header style name in GridStyles
};

struct SummaryItem {
  QString field;
  SummaryKind kind = SummaryKind::Sum;
  bool inGroupRow = false;  // group summaries: in the group row, else in the group footer
  QString format;           // a mask without a digit placeholder is shown as it stands ("合计")
};

enum class GridRowKind { Data, Group, GroupFooter };

// What the custom-draw callback is told about the cell being painted.
struct CellContext {
  int recordIndex = -1;  // row of the data set's view, -1 for group and footer rows
  int column = -1;       // index of the grid column (AddColumn order)
  QString field;
  QVariant value;
  QString text;
  bool selected = false;
  GridRowKind rowKind = GridRowKind::Data;
  std::function<QVariant(const QString& field)> rowValue;  // another field of the same record
};

// What the callback may change before the cell is drawn.
struct CellStyle {
  QColor textColor;
  QColor background;
  bool bold = false;
  bool strikeOut = false;
};

// Rows taken by DataGrid::Snapshot.
enum class RowScope {
  All,      // every row
  Checked,  // the ticked rows when the grid shows data-row check boxes and one is ticked, else every row
};

}  // namespace plat::ui
