/*
 * Keeps one process-wide table of named styles and copies its settings into a grid on request.
 * SetStyle and SetFontSize change the table and emit changed, while the general font sizes and the
 * no-data text are only stored. ApplyGridStyles carries those stored values over, so they have to
 * be set before it runs for a grid.
 */
#include "platform/grid/GridStyles.h"

#include <QApplication>

#include "platform/grid/DataGrid.h"

namespace plat::ui {

// Fills the table directly instead of through SetStyle, so building the defaults emits no changed
// signal.
GridStyles::GridStyles() : m_noDataText(QStringLiteral("提示：当前没有可显示的数据！")) {
  m_styles.insert(styles::kContent, {QColor(Qt::white), QColor(0x21, 0x21, 0x21), 9, false});
  m_styles.insert(styles::kContentEven, {QColor(Qt::white), QColor(0x21, 0x21, 0x21), 9, false});
  m_styles.insert(styles::kContentOdd, {QColor(0xF7, 0xF9, 0xFC), QColor(0x21, 0x21, 0x21), 9, false});
  m_styles.insert(styles::kHeader, {QColor(0xEE, 0xF1, 0xF6), QColor(0x21, 0x21, 0x21), 9, false});
  m_styles.insert(styles::kSelection, {QColor(0xD6, 0xEB, 0xFF), QColor(0x21, 0x21, 0x21), 9, false});
  m_styles.insert(styles::kFooter, {QColor(0xF2, 0xF2, 0xF2), QColor(0x21, 0x21, 0x21), 9, true});
  m_styles.insert(styles::kGroup, {QColor(0xE8, 0xEE, 0xF5), QColor(0x21, 0x21, 0x21), 9, true});
  m_styles.insert(styles::kGroupSummary, {QColor(0xF5, 0xF7, 0xFA), QColor(0x21, 0x21, 0x21), 9, false});
  m_styles.insert(styles::kBackground, {QColor(Qt::white), QColor(0x80, 0x80, 0x80), 9, false});
  m_styles.insert(styles::kBand1, {QColor(0xDD, 0xE8, 0xF5), QColor(0x21, 0x21, 0x21), 9, true});
  m_styles.insert(styles::kBand2, {QColor(0xE2, 0xF2, 0xE2), QColor(0x21, 0x21, 0x21), 9, true});
  m_styles.insert(styles::kBand4, {QColor(0xFB, 0xE9, 0xD9), QColor(0x21, 0x21, 0x21), 9, true});
}

GridStyles& GridStyles::Instance() {
  static GridStyles* instance = new GridStyles;  // lives as long as the process
  return *instance;
}

GridStyle GridStyles::Style(const QString& name) const { return m_styles.value(name, GridStyle{}); }

void GridStyles::SetStyle(const QString& name, const GridStyle& style) {
  m_styles.insert(name, style);
  emit changed();
}

void GridStyles::SetFontSize(const QString& name, int points) {
  GridStyle style = Style(name);
  // Style gives an unknown name the default 9 points, so without the contains test a request for 9
  // would look already met and the name would never be stored. The early return also spares
  // listeners a changed signal when nothing differs.
  if (m_styles.contains(name) && style.fontSize == points) return;
  style.fontSize = points;
  m_styles.insert(name, style);
  emit changed();
}

void GridStyles::SetGridFontSizes(int titlePoints, int dataPoints) {
  m_titleFontSize = titlePoints;
  m_dataFontSize = dataPoints;
}

void GridStyles::SetNoDataText(const QString& text) { m_noDataText = text; }

QFont GridStyles::Font(int points, bool bold) {
  QFont font = QApplication::font();
  // Zero or a negative size keeps the application font's own size, as setPointSize accepts only
  // positive values.
  if (points > 0) font.setPointSize(points);
  font.setBold(bold);
  return font;
}

void ApplyGridStyles(DataGrid& grid) {
  GridStyles& s = GridStyles::Instance();
  const int data = s.GridDataFontSize();
  const int title = s.GridTitleFontSize();
  grid.SetFontSize(data);
  const struct {
    StyleSlot slot;
    const QString& style;
    int size;
  } pairs[] = {
      {StyleSlot::Content, styles::kContent, data},
      {StyleSlot::ContentEven, styles::kContentEven, data},
      {StyleSlot::ContentOdd, styles::kContentOdd, data},
      {StyleSlot::Header, styles::kHeader, title},
      {StyleSlot::Selection, styles::kSelection, data},
      {StyleSlot::Footer, styles::kFooter, data},
      {StyleSlot::Group, styles::kGroup, data},
      {StyleSlot::GroupSummary, styles::kGroupSummary, data},
      {StyleSlot::GroupFooterSortedSummary, styles::kGroupSummary, data},
      {StyleSlot::Background, styles::kBackground, data},
      {StyleSlot::Preview, styles::kBackground, data},
  };
  // The size goes into the shared style, not into this grid alone. With sizes 12 and 10 over the
  // defaults of 9, the first grid changes nine styles and emits changed nine times; the two
  // repeated styles, and a second grid, find the size already set.
  for (const auto& p : pairs) {
    s.SetFontSize(p.style, p.size);
    grid.SetStyleSlot(p.slot, p.style);
  }
  grid.SetNoDataText(s.NoDataText());
}

}  // namespace plat::ui

#include "moc_GridStyles.cpp"
