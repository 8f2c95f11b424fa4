#pragma once
// The look the column dialog and the system settings share for their edited
// grids: read-only columns on light grey (the name or kind column in dark
// slate), editable columns in bold; cells are edited in place and every
// committed value is posted to the table at once. GUI thread.
#include <QColor>
#include <QSet>
#include <QString>

#include "platform/grid/GridTypes.h"

namespace plat::ui {
class DataGrid;
struct CellStyle;
}  // namespace plat::ui

namespace tools {

// Dark slate of a name column: red 31, green 41, blue 55.
QColor NameColumnColor();
// CellColor8: light grey, red, green and blue 231.
QColor ReadOnlyCellColor();

// The colours of a cell by its column's field: `nameField` dark slate on grey,
// the other `readOnlyFields` on grey, every other field bold.
void StyleSettingsCell(const QString& field, const QString& nameField, const QSet<QString>& readOnlyFields,
                       plat::ui::CellStyle& style);

// A column of such a grid; `readOnly` columns take the grey look above.
plat::ui::GridColumn SettingsColumn(const QString& field, const QString& caption, int width, bool readOnly,
                                    plat::ui::ColumnEditorKind kind = plat::ui::ColumnEditorKind::Text);

// Shared styles, no-data text, columns fitted to the width, row heights fitted
// to the text, editing in place with immediate post, Tab and Enter moving on
// to the next cell.
void PrepareSettingsGrid(plat::ui::DataGrid& grid);

// Sizes the window to three quarters of the screen's work area in each
// direction (divided first), kept at least 835 × 500, centred over the
// window that opened it (else the main window, else the work area).
void SizeToWorkArea(class QWidget* window);

}  // namespace tools
