/*
 * Measures row heights on demand: Height() answers from a cache and calls Measure() for a row not
 * measured yet. Signals of the proxy empty the cache when rows change and reset single entries
 * when values change. Nothing here watches the column widths or the look, so the owner must call
 * Invalidate() after changing either.
 */
#include "platform/grid/CellHeights.h"

#include <QFontMetrics>

#include "platform/grid/GroupingProxy.h"

namespace plat::ui {
namespace {

constexpr int kHorizontalPadding = 4;  // as the cell delegate draws text
constexpr int kGridLine = 1;           // the cell's right grid line

// Kinds whose cells show text that may run over several lines.
bool Wraps(ColumnEditorKind kind) {
  switch (kind) {
    case ColumnEditorKind::Text:
    case ColumnEditorKind::Popup:
    case ColumnEditorKind::Combo:
    case ColumnEditorKind::ButtonEdit:
      return true;
    default:
      return false;
  }
}

}  // namespace

CellHeights::CellHeights(const GroupingProxy* proxy, const GridLook* look,
                         std::function<int(int column)> sectionWidth, QObject* parent)
    : QObject(parent), m_proxy(proxy), m_look(look), m_sectionWidth(std::move(sectionWidth)) {
  connect(proxy, &QAbstractItemModel::modelReset, this, &CellHeights::Invalidate);
  connect(proxy, &QAbstractItemModel::layoutChanged, this, &CellHeights::Invalidate);
  connect(proxy, &QAbstractItemModel::rowsInserted, this, &CellHeights::Invalidate);
  connect(proxy, &QAbstractItemModel::rowsRemoved, this, &CellHeights::Invalidate);
  connect(proxy, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last) {
            // The cache may be empty or shorter than the changed range, hence the second bound.
            for (int r = first.row(); r <= last.row() && r < m_heights.size(); ++r) m_heights[r] = 0;
          });
}

void CellHeights::Invalidate() { m_heights.clear(); }

int CellHeights::Height(int row) const {
  const int rows = m_proxy->rowCount();
  if (row < 0 || row >= rows) return m_look->rowHeight;
  // A size mismatch means the cache was emptied or is out of date, so all rows start again as
  // unmeasured.
  if (m_heights.size() != rows) m_heights = QVector<int>(rows, 0);
  if (m_heights[row] == 0) m_heights[row] = Measure(row);
  return m_heights[row];
}

int CellHeights::Measure(int row) const {
  int height = m_look->rowHeight;
  const QModelIndex first = m_proxy->index(row, 0);
  if (m_proxy->RecordIndex(first) < 0) return height;
  const QFontMetrics metrics(m_look->dataFont);
  const auto& columns = m_proxy->ShownColumns();
  // Proxy column 0 is not a data column, so proxy column c belongs to columns[c - 1].
  for (int c = 1; c <= columns.size(); ++c) {
    if (!Wraps(columns[c - 1].def.kind)) continue;
    const QString text = m_proxy->index(row, c).data(Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    // A 120 pixel column leaves 120 - 1 - 8 = 111 for text; the minimum of 1 covers very narrow
    // columns.
    const int width = qMax(1, m_sectionWidth(c) - kGridLine - 2 * kHorizontalPadding);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    // With a line spacing of 15, a 44 pixel text rounds to 3 lines, and a row height of 23 grows
    // to 23 + 2 * 15 = 53.
    const int lines = qMax(1, qRound(double(bounds.height()) / metrics.lineSpacing()));
    height = qMax(height, m_look->rowHeight + (lines - 1) * metrics.lineSpacing());
  }
  return height;
}

}  // namespace plat::ui

#include "moc_CellHeights.cpp"
