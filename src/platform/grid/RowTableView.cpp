/*
 * Lays out, scrolls and selects whole rows from one piece of state, the vertical scroll bar's
 * value, which is the index of the top row. Pixel positions come from multiplying by the uniform
 * height, or from summing heights outward from the top row when a height function is set. Columns
 * belong to the header, whose sections give x positions, order and hiding. Changes of model,
 * header, row height or row count end in updateGeometries, which sets the header's place and both
 * scroll ranges; scrollContentsBy then keeps the header in step with the horizontal bar.
 */
#include "platform/grid/RowTableView.h"

#include <QScrollBar>
#include <algorithm>

namespace plat::ui {

RowTableView::RowTableView(QWidget* parent) : QAbstractItemView(parent) {
  // Comes first because later methods use m_header without testing it.
  SetHeader(new QHeaderView(Qt::Horizontal, this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void RowTableView::setModel(QAbstractItemModel* model) {
  // Without this the previous model, if it lives on, would keep triggering layouts here.
  disconnect(m_rowsRemoved);
  QAbstractItemView::setModel(model);
  if (m_header) m_header->setModel(model);
  // Insertions arrive through the virtual rowsInserted, but the base class has a virtual only for
  // rows about to be removed, when rowCount is still the old one. The signal comes after the
  // removal.
  if (model)
    m_rowsRemoved = connect(model, &QAbstractItemModel::rowsRemoved, this, &RowTableView::OnRowsChanged);
  updateGeometries();
}

void RowTableView::SetHeader(QHeaderView* header) {
  // Passing the current header again must stop here, or it would be deleted below as the old one.
  if (!header || header == m_header) return;
  QHeaderView* old = m_header;
  m_header = header;
  header->setParent(this);
  if (model()) header->setModel(model());
  auto relayout = [this] {
    updateGeometries();
    viewport()->update();
  };
  connect(header, &QHeaderView::sectionResized, this, relayout);
  connect(header, &QHeaderView::sectionMoved, this, relayout);
  connect(header, &QHeaderView::sectionCountChanged, this, relayout);
  connect(header, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
  if (old) {
    // m_sorting is tied to the old header, so its state is read before that header goes and
    // sorting is switched on again for the new one.
    const bool sorting = static_cast<bool>(m_sorting);
    disconnect(m_sorting);
    m_sorting = {};
    delete old;
    if (sorting) setSortingEnabled(true);
  }
  // Changing a widget's parent hides it, so the header has to be shown explicitly.
  header->show();
  updateGeometries();
}

void RowTableView::setHeaderHidden(bool hide) {
  m_header->setHidden(hide);
  updateGeometries();
}

void RowTableView::setSortingEnabled(bool on) {
  // Dropping the earlier connection keeps repeated calls from sorting several times per click.
  // Clearing the handle lets SetHeader read it as "sorting is on".
  disconnect(m_sorting);
  m_sorting = {};
  m_header->setSortIndicatorShown(on);
  // Sections that were already clickable stay so when sorting is turned off.
  m_header->setSectionsClickable(on || m_header->sectionsClickable());
  if (on)
    m_sorting =
        connect(m_header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
          if (model()) model()->sort(section, order);
        });
}

void RowTableView::sortByColumn(int column, Qt::SortOrder order) {
  m_header->setSortIndicator(column, order);
  if (model()) model()->sort(column, order);  // also when the indicator stood there already
}

// ---- row geometry --------------------------------------------------------------------

void RowTableView::SetRowHeight(int height) {
  // The height is used as a divisor, so it must not reach 0.
  height = qMax(1, height);
  if (height == m_rowHeight) return;
  m_rowHeight = height;
  updateGeometries();
  viewport()->update();
}

// No heights are stored: the function is called again for each geometry query, so it should be
// quick. An empty function brings back the plain arithmetic.
void RowTableView::SetRowHeightFunction(std::function<int(int row)> heightOf) {
  m_heightOf = std::move(heightOf);
  updateGeometries();
  viewport()->update();
}

int RowTableView::rowHeight(int row) const {
  // Rows outside the model, such as the default row 0 of an empty view, get the uniform height
  // without calling the function.
  if (!m_heightOf || row < 0 || row >= RowCount()) return m_rowHeight;
  return qMax(m_rowHeight, m_heightOf(row));
}

int RowTableView::RowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int RowTableView::TopRow() const { return verticalScrollBar()->value(); }

int RowTableView::VisibleRows() const {
  if (!m_heightOf) return qMax(1, viewport()->height() / m_rowHeight);
  const int height = viewport()->height();
  int rows = 0;
  // Heights 40, 40, 40 in a viewport of 100 reach 120 at the third row, so 2 is returned. Close to
  // the end of the model the count covers just the rows that are left.
  for (int r = TopRow(), y = 0; r < RowCount(); ++r, ++rows) {
    y += rowHeight(r);
    if (y > height) break;
  }
  return qMax(1, rows);
}

// Measures upward, since with differing heights the number of rows that fit above a given row is
// not the number that fit below the top one. Heights 60, 40, 30, 30 in a viewport of 100 give 3
// for row 3, so row 1 would be on top.
int RowTableView::RowsFittingBackFrom(int row) const {
  if (!m_heightOf) return qMax(1, viewport()->height() / m_rowHeight);
  const int height = viewport()->height();
  int rows = 0;
  for (int r = row, y = 0; r >= 0; --r, ++rows) {
    y += rowHeight(r);
    if (y > height) break;
  }
  return qMax(1, rows);
}

int RowTableView::rowViewportPosition(int row) const {
  const int top = TopRow();
  if (!m_heightOf) return (row - top) * m_rowHeight;
  int y = 0;
  // At most one of the two loops runs. Rows above the top row get negative positions, and the cost
  // grows with the distance from it.
  for (int r = top; r < row; ++r) y += rowHeight(r);
  for (int r = row; r < top; ++r) y -= rowHeight(r);
  return y;
}

// Unlike rowAt, this gives a row for any y, so a selection dragged past the viewport's edge still
// finds its end. An empty view yields 0, which callers must rule out themselves.
int RowTableView::RowAtClamped(int y) const {
  const int last = qMax(0, RowCount() - 1);
  if (!m_heightOf) {
    // Integer division rounds toward zero, so negative y needs its own formula to round away from
    // it: at height 22, y = -1 and y = -22 both give -1, and y = -23 gives -2.
    const int offset = y >= 0 ? y / m_rowHeight : -((m_rowHeight - 1 - y) / m_rowHeight);
    return std::clamp(TopRow() + offset, 0, last);
  }
  int row = TopRow();
  if (y < 0) {
    for (int top = 0; row > 0 && top > y; --row) top -= rowHeight(row - 1);
    return std::clamp(row, 0, last);
  }
  // bottom is the first pixel below the row, so a y equal to it belongs to the next row.
  for (int bottom = rowHeight(row); row < last && bottom <= y; ++row) bottom += rowHeight(row + 1);
  return std::clamp(row, 0, last);
}

int RowTableView::rowAt(int y) const {
  if (y < 0) return -1;
  if (!m_heightOf) {
    const int row = TopRow() + y / m_rowHeight;
    return row < RowCount() ? row : -1;
  }
  for (int row = TopRow(), bottom = 0; row < RowCount(); ++row) {
    bottom += rowHeight(row);
    if (y < bottom) return row;
  }
  return -1;
}

QRect RowTableView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || isIndexHidden(index)) return {};
  return QRect(m_header->sectionViewportPosition(index.column()), rowViewportPosition(index.row()),
               m_header->sectionSize(index.column()), rowHeight(index.row()));
}

QModelIndex RowTableView::indexAt(const QPoint& point) const {
  const int row = rowAt(point.y());
  const int column = m_header->logicalIndexAt(point.x());
  if (row < 0 || column < 0) return {};
  return model()->index(row, column, rootIndex());
}

bool RowTableView::isIndexHidden(const QModelIndex& index) const {
  return m_header->isSectionHidden(index.column());
}

int RowTableView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int RowTableView::verticalOffset() const { return TopRow() * m_rowHeight; }

void RowTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != model()) return;
  const int row = index.row();
  const int visible = VisibleRows();
  int top = TopRow();
  switch (hint) {
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      // With row 20 and 4 rows fitting, the top becomes 17 and row 20 is the last whole one.
      top = row - RowsFittingBackFrom(row) + 1;
      break;
    case PositionAtCenter:
      top = row - visible / 2;
      break;
    case EnsureVisible:
      // VisibleRows counts whole rows, so a row cut off at the lower edge is scrolled fully into
      // view.
      if (row < top)
        top = row;
      else if (row >= top + visible)
        top = row - RowsFittingBackFrom(row) + 1;
      break;
  }
  // The bar clamps the value to its range, so a negative top from centring an early row ends at 0.
  verticalScrollBar()->setValue(top);
  if (isIndexHidden(index)) return;
  const int x = m_header->sectionPosition(index.column());
  const int width = m_header->sectionSize(index.column());
  QScrollBar* bar = horizontalScrollBar();
  // For a column wider than the viewport the minimum picks x, so its left edge is shown rather
  // than its right.
  if (x < bar->value())
    bar->setValue(x);
  else if (x + width > bar->value() + viewport()->width())
    bar->setValue(qMin(x, x + width - viewport()->width()));
}

// ---- keys and selection ----------------------------------------------------------------

int RowTableView::NextVisibleColumn(int column, int step) const {
  // Steps run in visual order, so the cursor follows columns the user has moved. A start of -1
  // with step 1 finds the first visible column; if none is left in that direction, the column
  // passed in is returned.
  int visual = column < 0 ? -1 : m_header->visualIndex(column);
  for (visual += step; visual >= 0 && visual < m_header->count(); visual += step) {
    const int logical = m_header->logicalIndex(visual);
    if (!m_header->isSectionHidden(logical)) return logical;
  }
  return column;
}

QModelIndex RowTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = RowCount();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  // Row -1 stands for no current row, so that MoveDown lands on row 0.
  int row = current.isValid() ? current.row() : -1;
  int column = current.isValid() && !isIndexHidden(current) ? current.column() : NextVisibleColumn(-1, 1);
  switch (action) {
    case MoveUp:
    case MovePrevious:
      row = qMax(0, row - 1);
      break;
    case MoveDown:
    case MoveNext:
      row = qMin(rows - 1, row + 1);
      break;
    case MovePageUp:
      row = qMax(0, row - VisibleRows());
      break;
    case MovePageDown:
      row = qMin(rows - 1, qMax(0, row) + VisibleRows());
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
      column = NextVisibleColumn(column, -1);
      break;
    case MoveRight:
      column = NextVisibleColumn(column, 1);
      break;
  }
  // The lower bounds cover a missing current row and the case where all columns are hidden, both
  // of which can leave -1.
  return model()->index(qMax(0, row), qMax(0, column), rootIndex());
}

void RowTableView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel() || RowCount() == 0) return;
  const QRect r = rect.normalized();
  const int top = RowAtClamped(r.top()), bottom = RowAtClamped(r.bottom());
  const int last = model()->columnCount(rootIndex()) - 1;
  selectionModel()->select(
      QItemSelection(model()->index(top, 0, rootIndex()), model()->index(bottom, last, rootIndex())),
      command);
}

QRegion RowTableView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  // Clipping to the rows in sight keeps a selection of the whole model cheap. last lies one past
  // the whole rows, so that a partly visible row is included.
  const int first = TopRow(), last = TopRow() + VisibleRows();
  for (const QItemSelectionRange& range : selection) {
    const int top = qMax(range.top(), first), bottom = qMin(range.bottom(), last);
    if (top <= bottom) {
      const int y = rowViewportPosition(top);
      region += QRect(0, y, viewport()->width(), rowViewportPosition(bottom) + rowHeight(bottom) - y);
    }
  }
  return region;
}

// ---- layout and scrolling ----------------------------------------------------------------

void RowTableView::updateGeometries() {
  // Setting margins, header geometry and scroll ranges can cause resize events and header signals
  // that lead back here; the flag stops that recursion.
  if (m_inGeometries || !m_header) return;
  m_inGeometries = true;
  // isHidden reports an explicit hide, so the header keeps its height while the view itself has
  // not been shown yet.
  const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
  // The margins must be set before the viewport's geometry is read, because they move and shrink
  // it. The header then fills the strip they free.
  setViewportMargins(0, headerHeight, 0, 0);
  const QRect area = viewport()->geometry();
  m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
  const int visible = VisibleRows();
  const int rows = RowCount();
  // The largest top row is the one that leaves the last row whole: 100 rows with 4 fitting give a
  // maximum of 96.
  verticalScrollBar()->setRange(0, qMax(0, rows - (rows > 0 ? RowsFittingBackFrom(rows - 1) : visible)));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setRange(0, qMax(0, m_header->length() - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  horizontalScrollBar()->setSingleStep(20);
  // A newly installed header has its own offset, and an unchanged bar would send no scroll to
  // correct it.
  m_header->setOffset(horizontalScrollBar()->value());
  QAbstractItemView::updateGeometries();
  m_inGeometries = false;
}

void RowTableView::scrollContentsBy(int dx, int) {
  // The vertical delta counts rows, not pixels, so the viewport is repainted in full instead of
  // being shifted.
  if (dx != 0) m_header->setOffset(horizontalScrollBar()->value());
  updateEditorGeometries();
  viewport()->update();
}

void RowTableView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  OnRowsChanged();
}

void RowTableView::OnRowsChanged() {
  updateGeometries();
  viewport()->update();
}

void RowTableView::reset() {
  QAbstractItemView::reset();
  updateGeometries();
}

}  // namespace plat::ui

#include "moc_RowTableView.cpp"
