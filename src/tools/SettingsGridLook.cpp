/*
 * Holds the colours, column set-up and window size shared by the settings grids.
 * PrepareSettingsGrid sets a grid up, SettingsColumn describes its columns, and StyleSettingsCell
 * fills the style of a single cell from its field name.
 */
#include "tools/SettingsGridLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/WindowHooks.h"
#include "core/Globals.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"

namespace tools {

QColor NameColumnColor() { return QColor(31, 41, 55); }

plat::ui::GridColumn SettingsColumn(const QString& field, const QString& caption, int width, bool readOnly,
                                    plat::ui::ColumnEditorKind kind) {
  plat::ui::GridColumn column;
  column.field = field;
  column.caption = caption;
  column.width = width;
  column.readOnly = readOnly;
  column.kind = kind;
  return column;
}

QColor ReadOnlyCellColor() {
  const int bgr = core::CellColor8;
  // The constant keeps red in its lowest byte and blue in its third, the reverse of the usual
  // RRGGBB order: 0x0000FF would come out as pure red.
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The name field is tested first, so it gets its dark text whether or not it is also in
// `readOnlyFields`. That set must hold lower-case names, since the field is lower-cased before the
// lookup.
void StyleSettingsCell(const QString& field, const QString& nameField, const QSet<QString>& readOnlyFields,
                       plat::ui::CellStyle& style) {
  if (field.compare(nameField, Qt::CaseInsensitive) == 0) {
    style.textColor = NameColumnColor();
    style.background = ReadOnlyCellColor();
  } else if (readOnlyFields.contains(field.toLower())) {
    style.background = ReadOnlyCellColor();
  } else {
    style.bold = true;
  }
}

void PrepareSettingsGrid(plat::ui::DataGrid& grid) {
  plat::ui::ApplyGridStyles(grid);
  grid.SetNoDataText(core::NoDataText);
  grid.SetColumnAutoWidth(true);
  grid.SetCellAutoHeight(true);
  grid.SetEditable(true);
  grid.SetImmediatePost(true);
  grid.SetCellNavigation(true);
}

void SizeToWorkArea(QWidget* window) {
  const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Dividing first drops the remainder: a width of 1366 gives 341 * 3 = 1023. A width of 1024
  // gives 768, so the minimum of 835 applies.
  window->resize(qMax(area.width() / 4 * 3, 835), qMax(area.height() / 4 * 3, 500));
  // Centred over the window that opened it, else over the main window.
  const QWidget* over =
      window->parentWidget() != nullptr ? window->parentWidget()->window() : app::MainWindowInstance();
  const QRect frame = over != nullptr && over->isVisible() ? over->frameGeometry() : area;
  // Takes the size after the resize above; the old size would put the window off centre.
  QRect placed(QPoint(0, 0), window->size());
  placed.moveCenter(frame.center());
  window->move(placed.topLeft());
}

}  // namespace tools
