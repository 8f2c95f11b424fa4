/*
 * Turns prepared pages into one table of cells in two passes. The first pass collects the edges of
 * the non-empty text boxes and reduces them to column and row boundaries; the second looks each
 * box up among those boundaries and claims the cells it covers. Both passes must filter items and
 * add up page heights alike, or boxes would be looked up at edges that were never collected.
 */
#include "platform/report/SheetGrid.h"

#include <algorithm>

namespace plat::report {

namespace {

// Edges closer than this are one edge.
constexpr double kSnap = 1.0;

// Compares with the last edge kept, not the previous input, so a run of close edges cannot drift:
// 10, 10.8 and 11.5 become 10 and 11.5.
QVector<double> Distinct(QVector<double> edges) {
  std::sort(edges.begin(), edges.end());
  QVector<double> out;
  for (double e : edges)
    if (out.isEmpty() || e - out.back() > kSnap) out << e;
  return out;
}

// Index of the edge nearest to `value`.
int EdgeIndex(const QVector<double>& edges, double value) {
  // A dropped edge lies at most kSnap above the one kept for it, so searching from value - kSnap
  // finds that one: 10.8 searches from 9.8 and lands on 10.
  auto it = std::lower_bound(edges.begin(), edges.end(), value - kSnap);
  int i = int(it - edges.begin());
  if (i >= edges.size()) i = int(edges.size()) - 1;
  return qMax(0, i);
}

// Index of the last edge at or before `value`.
int EdgeAtOrBefore(const QVector<double>& edges, double value) {
  // Used for pictures, whose edges are not among the boundaries and may fall anywhere between
  // them.
  auto it = std::upper_bound(edges.begin(), edges.end(), value + kSnap);
  return qMax(0, int(it - edges.begin()) - 1);
}

}  // namespace

SheetGrid SheetGrid::Build(const std::vector<PreparedPage>& pages) {
  SheetGrid grid;
  QVector<double> xs, ys;
  double offset = 0;
  for (const PreparedPage& page : pages) {
    for (const DisplayItem& item : page.items) {
      if (item.kind != DisplayItem::Kind::Text || item.text.isEmpty()) continue;
      xs << item.rect.left() << item.rect.right();
      ys << offset + item.rect.top() << offset + item.rect.bottom();
    }
    offset += page.size.height();
  }
  xs = Distinct(xs);
  ys = Distinct(ys);
  // Later clamping to size - 1 needs at least one column and one row.
  if (xs.size() < 2 || ys.size() < 2) return grid;
  for (int i = 1; i < xs.size(); ++i) grid.columnWidths << xs[i] - xs[i - 1];
  for (int i = 1; i < ys.size(); ++i) grid.rowHeights << ys[i] - ys[i - 1];

  QVector<QVector<bool>> taken(grid.rowHeights.size(), QVector<bool>(grid.columnWidths.size(), false));
  offset = 0;
  for (const PreparedPage& page : pages) {
    for (const DisplayItem& item : page.items) {
      if (item.kind == DisplayItem::Kind::Image) {
        SheetPicture pic;
        pic.row = qMin(EdgeAtOrBefore(ys, offset + item.rect.top()), int(grid.rowHeights.size()) - 1);
        pic.column = qMin(EdgeAtOrBefore(xs, item.rect.left()), int(grid.columnWidths.size()) - 1);
        pic.image = item.image;
        pic.size = item.rect.size();
        grid.pictures.push_back(pic);
        continue;
      }
      if (item.kind != DisplayItem::Kind::Text || item.text.isEmpty()) continue;
      SheetCell cell;
      cell.column = EdgeIndex(xs, item.rect.left());
      // The right edge closes the last column, hence the - 1: with edges 0, 100, 200 a box from 0
      // to 200 covers columns 0 to 1. qMax keeps one column for a box whose sides snapped
      // together.
      cell.lastColumn = qMax(cell.column, EdgeIndex(xs, item.rect.right()) - 1);
      cell.row = EdgeIndex(ys, offset + item.rect.top());
      cell.lastRow = qMax(cell.row, EdgeIndex(ys, offset + item.rect.bottom()) - 1);
      cell.lastColumn = qMin(cell.lastColumn, int(grid.columnWidths.size()) - 1);
      cell.lastRow = qMin(cell.lastRow, int(grid.rowHeights.size()) - 1);
      // A box that starts on the final edge has no column or row left after the clamping above.
      if (cell.row > cell.lastRow || cell.column > cell.lastColumn) continue;
      bool free = true;
      for (int r = cell.row; r <= cell.lastRow && free; ++r)
        for (int c = cell.column; c <= cell.lastColumn && free; ++c) free = !taken[r][c];
      if (!free) continue;  // overlapping boxes: the first one keeps the place
      for (int r = cell.row; r <= cell.lastRow; ++r)
        for (int c = cell.column; c <= cell.lastColumn; ++c) taken[r][c] = true;
      cell.text = item.text;
      cell.numeric = item.numeric;
      cell.number = item.number;
      cell.bold = item.font.bold();
      cell.hAlign = item.hAlign;
      cell.wrap = item.wrap && item.text.contains(u'\n');
      grid.cells.push_back(std::move(cell));
    }
    offset += page.size.height();
  }
  std::sort(grid.cells.begin(), grid.cells.end(), [](const SheetCell& a, const SheetCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  return grid;
}

}  // namespace plat::report
