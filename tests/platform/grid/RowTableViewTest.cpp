// The row table view under the grid: keys, scrolling by hint, selection by
// shift-click, sideways scrolling of cells with their header, row changes
// and editors that follow their cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include "platform/grid/RowTableView.h"

using plat::ui::RowTableView;

namespace {

// The rows take 2000 pixels in height and the columns, at 100 each, 500 in width. Both exceed the
// 320 x 240 view, so it has to scroll both ways.
constexpr int kRows = 100;
constexpr int kColumns = 5;
constexpr int kRowHeight = 20;

class RowTableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.setRowCount(kRows);
    model.setColumnCount(kColumns);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        model.setItem(r, c, new QStandardItem(QString("%1.%2").arg(r).arg(c)));
    view.setModel(&model);
    view.SetRowHeight(kRowHeight);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With equal widths column c starts at x = 100 * c, which the expected positions below are
    // worked out from.
    for (int c = 0; c < kColumns; ++c) view.header()->resizeSection(c, 100);
    view.resize(320, 240);
    view.show();
    // The viewport gets its real size only once the show events have run, and VisibleRows depends
    // on it.
    QApplication::processEvents();
  }
  // Column 1 has a neighbour on both sides, so Left and Right can each move.
  QModelIndex At(int row, int column = 1) { return model.index(row, column); }

  QStandardItemModel model;
  RowTableView view;
};

TEST_F(RowTableViewTest, KeysMoveTheCurrentCell) {
  // Only whole rows count: a viewport 210 pixels high holds 10, so from row 10 Page Down goes to
  // 20 and Page Up to 0.
  const int page = view.VisibleRows();
  ASSERT_EQ(page, view.viewport()->height() / kRowHeight);
  const struct {
    Qt::Key key;
    int row, column;
  } cases[] = {{Qt::Key_Down, 11, 1},
               {Qt::Key_Up, 9, 1},
               {Qt::Key_PageDown, 10 + page, 1},
               {Qt::Key_PageUp, qMax(0, 10 - page), 1},
               {Qt::Key_Home, 0, 1},
               {Qt::Key_End, kRows - 1, 1},
               {Qt::Key_Right, 10, 2},
               {Qt::Key_Left, 10, 0}};
  for (const auto& c : cases) {
    // Each key starts from row 10 again, so no case depends on the one before.
    view.setCurrentIndex(At(10));
    QTest::keyClick(&view, c.key);
    EXPECT_EQ(view.currentIndex(), At(c.row, c.column)) << QTest::toString(c.key);
    // The current row is always in sight.
    const QRect cell = view.visualRect(view.currentIndex());
    EXPECT_TRUE(view.viewport()->rect().contains(cell.center())) << QTest::toString(c.key);
  }
}

TEST_F(RowTableViewTest, ScrollToPlacesTheRowByHint) {
  const int page = view.VisibleRows();
  view.scrollTo(At(50));
  // The default hint scrolls no further than needed. Coming from the top, row 50 ends up as the
  // last whole row: with a page of 10, rows 41 to 50 are shown.
  EXPECT_EQ(view.TopRow(), 50 - page + 1);
  view.scrollTo(At(50), QAbstractItemView::PositionAtTop);
  EXPECT_EQ(view.TopRow(), 50);
  EXPECT_EQ(view.visualRect(At(50)).top(), 0);
  // x = 150 lies in column 1 and y = 21 in the second row shown, which follows row 50.
  EXPECT_EQ(view.indexAt(QPoint(150, kRowHeight + 1)), At(51));
  view.scrollTo(At(50), QAbstractItemView::PositionAtCenter);
  EXPECT_EQ(view.TopRow(), 50 - page / 2);
  view.scrollToBottom();
  EXPECT_EQ(view.TopRow(), kRows - page);
  // The last pixel of the page still belongs to the last row; the next one belongs to none.
  EXPECT_EQ(view.rowAt(page * kRowHeight - 1), kRows - 1);
  EXPECT_EQ(view.rowAt(page * kRowHeight), -1);  // below the last row
}

TEST_F(RowTableViewTest, ShiftClickSelectsWholeRowsBetween) {
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(At(2)).center());
  // The first click set the anchor at row 2. This one lands in another column, yet whole rows must
  // be selected.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, view.visualRect(At(5, 3)).center());
  QList<int> rows;
  for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows << index.row();
  // selectedRows() promises no order, so the rows are sorted before they are compared.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (QList<int>{2, 3, 4, 5}));
  EXPECT_TRUE(view.selectionModel()->isRowSelected(4, {}));
}

TEST_F(RowTableViewTest, SidewaysScrollMovesCellsWithTheirHeader) {
  QScrollBar* bar = view.horizontalScrollBar();
  EXPECT_EQ(bar->maximum(), kColumns * 100 - view.viewport()->width());
  // The viewport is at most 320 wide, so the maximum is at least 180 and 120 is not clamped.
  bar->setValue(120);
  EXPECT_EQ(view.header()->offset(), 120);
  EXPECT_EQ(view.visualRect(At(0, 2)).left(), 200 - 120);
  EXPECT_EQ(view.indexAt(QPoint(200 - 120 + 5, 5)), At(0, 2));
  view.scrollTo(At(0, 0));
  EXPECT_EQ(bar->value(), 0);
  // A hidden header gives its height to the rows.
  EXPECT_EQ(view.viewport()->geometry().top(), view.frameWidth() + view.header()->height());
  EXPECT_GT(view.header()->height(), 0);
  view.setHeaderHidden(true);
  EXPECT_EQ(view.viewport()->geometry().top(), view.frameWidth());
}

TEST_F(RowTableViewTest, RowChangesResizeTheScrollRange) {
  const int page = view.VisibleRows();
  EXPECT_EQ(view.verticalScrollBar()->maximum(), kRows - page);
  model.insertRows(10, 20);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), kRows + 20 - page);
  // Of the 120 rows 117 go. The three left fit into the view, so nothing remains to scroll.
  model.removeRows(0, kRows + 20 - 3);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
  // With no rows at all, hit tests must answer "nothing": an invalid index and -1.
  model.removeRows(0, 3);
  EXPECT_EQ(view.indexAt(QPoint(5, 5)), QModelIndex());
  EXPECT_EQ(view.rowAt(0), -1);
}

TEST_F(RowTableViewTest, AnEditorFollowsItsCellWhenTheRowsScroll) {
  view.edit(At(3, 2));
  // Item views create their editors as children of the viewport, so it is searched there.
  auto* editor = view.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->geometry(), view.visualRect(At(3, 2)));
  // The scroll bar counts rows, not pixels: one step moves row 3 from y = 60 to y = 40.
  view.verticalScrollBar()->setValue(1);
  EXPECT_EQ(editor->geometry().top(), 2 * kRowHeight);
}

}  // namespace
