// The row-number indicator: texts of group and data rows for one and two
// grouping levels, and how they are painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "GridFixture.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/grid/IndicatorDelegate.h"

using plat::ui::DataGrid;
using plat::ui::GridColumn;
using plat::ui::GroupingProxy;
using plat::ui::IndicatorDelegate;

namespace {

// Takes an index in any column of the row; the number itself sits in column 0.
QString Indicator(const QModelIndex& row) { return row.siblingAtColumn(0).data().toString(); }

QStringList Indicators(const GroupingProxy& proxy) {
  QStringList texts;
  for (int r = 0; r < proxy.rowCount(); ++r) texts << Indicator(proxy.index(r, 0));
  return texts;
}

class IndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four bill types, several companies each.
    table = gridtest::MakeBills({{1, "A", "c1", 1.0, 0},
                                 {2, "B", "c1", 1.0, 0},
                                 {3, "C", "c1", 1.0, 0},
                                 {4, "C", "c2", 1.0, 0},
                                 {5, "C", "c2", 1.0, 0},
                                 {6, "D", "c3", 1.0, 0},
                                 {7, "A", "c2", 1.0, 0}});
    grid.SetDataSet(table.get());
    grid.BeginUpdate();
    // The order of adding fixes the column indexes that Group relies on: billtype is 1 and company
    // is 2.
    for (const char* field : {"billid", "billtype", "company", "amount"}) {
      GridColumn c;
      c.field = field;
      c.caption = field;
      grid.AddColumn(c);
    }
    grid.EndUpdate();
  }
  // A level of -1 leaves the column ungrouped, so Group(0, -1) gives one level and Group(0, 1)
  // two. The levels are written straight into the columns, so ApplyLayout has to follow. Without
  // the expansion only the outer group rows could be read.
  void Group(int typeLevel, int companyLevel) {
    grid.BeginUpdate();
    grid.Column(1).groupIndex = typeLevel;
    grid.Column(2).groupIndex = companyLevel;
    grid.ApplyLayout();
    grid.EndUpdate();
    grid.FullExpand();
  }

  // Declared before the grid, which holds its raw pointer, so that the table outlives the grid.
  std::unique_ptr<plat::db::MemTable> table;
  DataGrid grid;
};

TEST_F(IndicatorTest, UngroupedRowsCountFromOne) {
  const GroupingProxy* proxy = grid.Proxy();
  ASSERT_EQ(proxy->rowCount(), 7);
  EXPECT_EQ(Indicator(proxy->index(0, 0)), "1");
  EXPECT_EQ(Indicator(proxy->index(6, 0)), "7");
  EXPECT_EQ(proxy->headerData(0, Qt::Horizontal).toString(), "序号");
}

TEST_F(IndicatorTest, OneLevelNumbersGroupsAndRowsWithinGroups) {
  // Groups count through the whole grid while bills start again at 1 in each group: bills 1 and 7
  // of type A show "1" and "2", not their ids.
  Group(0, -1);
  // A: 1, 7 | B: 2 | C: 3, 4, 5 | D: 6
  EXPECT_EQ(Indicators(*grid.Proxy()),
            (QStringList{"(1+)", "1", "2", "(2+)", "1", "(3+)", "1", "2", "3", "(4+)", "1"}));
}

TEST_F(IndicatorTest, TwoLevelsMarkOuterGroupsAndCountInnerOnesPerParent) {
  // Four outer groups, six inner ones and seven bills make 17 rows. Company c1 is "(1+)" under A,
  // B and C alike, because the inner count starts anew with each parent.
  Group(0, 1);
  // A: c1, c2 | B: c1 | C: c1, c2 (two bills) | D: c3
  EXPECT_EQ(Indicators(*grid.Proxy()),
            (QStringList{"[+]", "(1+)", "1", "(2+)", "1", "[+]", "(1+)", "1", "[+]", "(1+)", "1", "(2+)", "1",
                         "2", "[+]", "(1+)", "1"}));
}

// Counts the pixels of one colour inside a rectangle of the image.
int CountColour(const QImage& image, const QRect& rect, const QColor& colour) {
  // Only exact matches count. Smoothed glyph edges blend with the background and are missed, which
  // is why the thresholds in the test are low. QRect's bottom() and right() lie inside the
  // rectangle, hence <= in both loops.
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixelColor(x, y) == colour) ++n;
  return n;
}

TEST_F(IndicatorTest, GroupMarksPaintFuchsiaAndBlueSelectedNumbersBlue) {
  Group(0, 1);
  grid.resize(600, 400);
  grid.show();
  // Lets the pending show and layout events run, so that the rectangles read below are final.
  QApplication::processEvents();
  const GroupingProxy* proxy = grid.Proxy();
  const QModelIndex outer = proxy->index(0, 0), inner = proxy->index(1, 0);
  const QModelIndex data = proxy->index(2, 0);
  grid.FrozenView()->selectionModel()->select(data, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // visualRect() answers in viewport coordinates, so the viewport is grabbed and not the whole
  // view; rectangles and image pixels then agree at a device pixel ratio of 1. RGB32 makes each
  // pixel opaque, as the exact colour comparison needs.
  const QImage image = grid.FrozenView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect outerRect = grid.FrozenView()->visualRect(outer);
  const QRect innerRect = grid.FrozenView()->visualRect(inner);
  const QRect dataRect = grid.FrozenView()->visualRect(data);
  EXPECT_GT(CountColour(image, outerRect, IndicatorDelegate::GroupMarkColor()), 5);
  EXPECT_EQ(CountColour(image, outerRect, IndicatorDelegate::GroupCountColor()), 0);
  EXPECT_GT(CountColour(image, innerRect, IndicatorDelegate::GroupCountColor()), 5);
  EXPECT_GT(CountColour(image, dataRect, IndicatorDelegate::SelectedNumberColor()), 3);
  // "[+]" stands right-aligned, "(1+)" centred.
  auto inkSpan = [&](const QRect& rect, const QColor& colour) {
    // The bounds start crossed, so the first matching pixel sets both. With no match both gaps
    // come out as the width less one; the pixel counts above rule that out before the gaps are
    // compared.
    int left = rect.right(), right = rect.left();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (image.pixelColor(x, y) == colour) left = qMin(left, x), right = qMax(right, x);
    return std::make_pair(left - rect.left(), rect.right() - right);
  };
  const auto [markLeft, markRight] = inkSpan(outerRect, IndicatorDelegate::GroupMarkColor());
  EXPECT_LT(markRight, 5);
  // A small right gap alone would also fit a mark that fills the cell, so the left gap must be
  // clearly wider.
  EXPECT_GT(markLeft, markRight + 3);
  const auto [countLeft, countRight] = inkSpan(innerRect, IndicatorDelegate::GroupCountColor());
  // Centring leaves nearly equal gaps; the tolerance allows for rounding and for the space around
  // the glyphs.
  EXPECT_NEAR(countLeft, countRight, 3);
}

}  // namespace
