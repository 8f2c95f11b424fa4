// The grid widget: bands, selection through the tick boxes, check-all,
// custom drawing, expansion across re-sorts, snapshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "GridFixture.h"
#include "platform/grid/BandBuilder.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/CellFontColor.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FooterBar.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/grid/IndicatorDelegate.h"

using namespace plat::ui;
using plat::exporter::RowKind;

namespace {

// The field name doubles as the caption, which is why group titles in the tests read "billtype :
// 收入". A band of -1 leaves the column outside any band.
GridColumn Col(const QString& field, int band = -1) {
  GridColumn c;
  c.field = field;
  c.caption = field;
  c.width = 70;
  c.band = band;
  return c;
}

// Child bands are listed as well, in the order in which Bands() holds them.
QStringList BandCaptions(const DataGrid& grid) {
  QStringList captions;
  for (const GridBand& b : grid.Bands()) captions << b.caption;
  return captions;
}

// A grid over an in-memory table of bills. Load fills the table and adds the five columns, and
// Show is needed before anything that depends on geometry, such as Tick or visualRect. Rows are
// counted from 0 throughout, so row 2 of an unsorted, ungrouped grid is the bill with id 30.
class DataGridTest : public ::testing::Test {
 protected:
  // Row i has id i * 10 and amount i * 1.5; odd rows are 收入 and even ones 支出, and each third row
  // has billstate 2. Four rows give 收入 1.5 and 4.5, 支出 3 and 6, with the 4.5 row in state 2.
  // Expected figures below follow from this.
  void Load(int rows) {
    QVector<QVector<QVariant>> data;
    for (int i = 1; i <= rows; ++i)
      data << QVector<QVariant>{i * 10, i % 2 ? "收入" : "支出", QString("单位%1").arg(i), i * 1.5,
                                i % 3 == 0 ? 2 : 0};
    table = gridtest::MakeBills(data);
    grid.SetDataSet(table.get());
    grid.SetKeyFieldNames("billid");
    grid.BeginUpdate();
    // This order sets the indexes that Column() and SortByColumn() take: 0 billid, 1 billtype, 2
    // company, 3 amount, 4 billstate.
    for (const char* f : {"billid", "billtype", "company", "amount", "billstate"}) grid.AddColumn(Col(f));
    grid.EndUpdate();
  }
  void Show() {
    grid.resize(700, 500);
    grid.show();
    // Lets pending show and layout events run, so that cell rectangles are real before a test
    // clicks or grabs pixels.
    QApplication::processEvents();
  }
  // Presses the tick box of a shown row in the indicator column.
  void Tick(const QModelIndex& row) {
    // The indicator is column 0 and is drawn in the frozen view, so the click has to go to that
    // view's viewport whichever column the given index names.
    GridView* view = grid.FrozenView();
    const QRect cell = view->visualRect(row.siblingAtColumn(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, IndicatorDelegate::CheckBoxRect(cell).center());
  }
  QVector<int> SelectedRows() {
    QVector<int> rows;
    for (int i = 0; i < grid.DataController().GetSelectedCount(); ++i)
      rows << grid.DataController().GetSelectedRowIndex(i);
    return rows;
  }

  // Declared before the grid, hence destroyed after it: the grid is handed a plain pointer to this
  // table.
  std::unique_ptr<plat::db::MemTable> table;
  DataGrid grid;
};

TEST_F(DataGridTest, MainViewCarriesTheViewName) {
  Load(1);
  EXPECT_EQ(grid.findChild<QAbstractItemView*>("cxGDBTV_M"), grid.MainView());
}

TEST_F(DataGridTest, BandsStandInOrderOfFirstUseWithTheLeadingBandFixedLeft) {
  Load(3);
  // Layout rows' band names: '', 收入, 支出, 其他 (joins the other band), ''.
  const QStringList byColumn{"", "收入", "支出", "其他", ""};
  // The columns and bands made by Load go first, so that the indexes used below count from 0
  // again.
  grid.BeginUpdate();
  grid.ClearColumns();
  grid.ClearBands();
  BandBuilder bands(grid);
  const char* fields[] = {"billid", "amount", "billstate", "company", "billtype"};
  for (int i = 0; i < 5; ++i) {
    int band;
    if (byColumn[i].isEmpty())
      band = bands.Top("", {"收支类别", -1, true, styles::kBand1});
    else if (byColumn[i] == "收入")
      band = bands.Top("收入", {byColumn[i], -1, false, styles::kBand2});
    else
      band = bands.Top("other", {byColumn[i], -1, false, styles::kBand4});
    grid.AddColumn(Col(fields[i], band));
  }
  grid.EndUpdate();

  // 其他 is missing because its key "other" had already been used by 支出: Top then returns the
  // existing band, and the first caption stays.
  EXPECT_EQ(BandCaptions(grid), (QStringList{"收支类别", "收入", "支出"}));
  EXPECT_TRUE(grid.Bands()[0].fixedLeft);
  // Columns of the fixed band come first and live in the frozen view only.
  EXPECT_EQ(grid.DisplayOrder(), (QVector<int>{0, 4, 1, 2, 3}));
  // Section 0 is the indicator and the others follow the display order, so 1 and 2 are billid and
  // billtype, and 3 is amount.
  EXPECT_FALSE(grid.FrozenHeader()->isSectionHidden(1));
  EXPECT_FALSE(grid.FrozenHeader()->isSectionHidden(2));
  EXPECT_TRUE(grid.MainHeader()->isSectionHidden(1));
  EXPECT_FALSE(grid.MainHeader()->isSectionHidden(3));
  EXPECT_TRUE(grid.FrozenHeader()->isSectionHidden(3));

  const auto snapshot = grid.Snapshot(RowScope::All);
  ASSERT_EQ(snapshot.bandRows.size(), 1);
  ASSERT_EQ(snapshot.bandRows[0].size(), 3);
  EXPECT_EQ(snapshot.bandRows[0][0].caption, "收支类别");
  // Snapshot columns count from 0 without the indicator, and lastColumn is inclusive. The fixed
  // band covers 0 to 1, and 支出 covers 3 to 4, which are billstate and company.
  EXPECT_EQ(snapshot.bandRows[0][0].lastColumn, 1);
  EXPECT_EQ(snapshot.bandRows[0][2].caption, "支出");
  EXPECT_EQ(snapshot.bandRows[0][2].firstColumn, 3);
  EXPECT_EQ(snapshot.bandRows[0][2].lastColumn, 4);
}

TEST_F(DataGridTest, PeriodBandsCarryTheirChildBandsInOrderOfFirstUse) {
  Load(2);
  struct Row {
    const char* field;
    QString period, child;
  };
  const Row rows[] = {{"company", "", ""},
                      {"amount", "本期", "支出"},
                      {"billstate", "本期", "收入"},
                      {"billid", "期初", "收入"},
                      {"billtype", "本期", "支出"}};
  grid.BeginUpdate();
  grid.ClearColumns();
  BandBuilder bands(grid);
  for (const Row& r : rows) {
    int band;
    if (r.period.isEmpty()) {
      band = bands.Top("", {"往来单位", -1, true, styles::kBand1});
    } else {
      const int top = bands.Top(r.period, {r.period, -1, false, styles::kBand2});
      // The key of a child counts within its parent. 收入 under 本期 and 收入 under 期初 are therefore two
      // bands, whereas the second 支出 under 本期 finds the one that amount opened.
      band = bands.Child(top, r.child == "收入" ? "收入" : "other", {r.child, top, false, styles::kBand4});
    }
    grid.AddColumn(Col(r.field, band));
  }
  grid.EndUpdate();

  // Each top band is followed at once by its children, so the list reads depth first.
  EXPECT_EQ(BandCaptions(grid), (QStringList{"往来单位", "本期", "支出", "收入", "期初", "收入"}));
  EXPECT_EQ(bands.TopCount(), 3);
  EXPECT_EQ(grid.MainHeader()->BandLevels(), 2);
  // The header must be higher than its two band rows alone.
  EXPECT_GT(grid.MainHeader()->sizeHint().height(), 2 * grid.MainHeader()->BandRowHeight());
  // 本期: 支出 (amount, billtype) then 收入 (billstate); then 期初 / 收入 (billid).
  EXPECT_EQ(grid.DisplayOrder(), (QVector<int>{0, 1, 4, 2, 3}));
  const auto snapshot = grid.Snapshot(RowScope::All);
  ASSERT_EQ(snapshot.bandRows.size(), 2);
  // The second band row holds child bands only, so the fixed band leaves no cell here and the
  // first one starts at column 1.
  QStringList level1;
  for (const auto& cell : snapshot.bandRows[1])
    level1 << QString("%1:%2-%3").arg(cell.caption).arg(cell.firstColumn).arg(cell.lastColumn);
  EXPECT_EQ(level1, (QStringList{"支出:1-2", "收入:3-3", "收入:4-4"}));
  // The fixed band has no children: its cell covers both band rows, on screen and in exports.
  EXPECT_TRUE(grid.MainHeader()->Bands()[0].spansLevels);
  EXPECT_TRUE(snapshot.bandRows[0][0].spansLevels);
  EXPECT_FALSE(snapshot.bandRows[0][1].spansLevels);
}

TEST_F(DataGridTest, TickedRowsListAscendingAndSurviveABackwardsDeleteWalk) {
  Load(10);
  grid.SetCheckBoxSelection(true, true);
  Show();
  const GroupingProxy* proxy = grid.Proxy();
  // Ticked out of order on purpose: the selection has to list rows by position, not by the order
  // of the clicks.
  for (int row : {7, 2, 5, 8}) Tick(proxy->index(row, 0));
  EXPECT_EQ(SelectedRows(), (QVector<int>{2, 5, 7, 8}));
  EXPECT_EQ(grid.DataController().GetRecordId(grid.DataController().SelectedRecordIndex(0)).toInt(), 30);
  Tick(proxy->index(8, 0));  // a second press on the box unticks
  EXPECT_EQ(SelectedRows(), (QVector<int>{2, 5, 7}));

  // Walk backwards as the list windows do: rows whose id ends in 0 after a multiple of 20 "fail".
  table->DisableControls();
  QVector<int> walked;
  // From the last to the first, because deleting a row shifts the rows below it. Selected rows 2,
  // 5 and 7 give the ids 80, 60 and 30, and the lower positions are still right when their turn
  // comes.
  for (int i = grid.DataController().GetSelectedCount() - 1; i >= 0; --i) {
    const int rowIndex = grid.DataController().GetSelectedRowIndex(i);
    // Both the row index and the id are read before anything changes, as the deselection and the
    // deletion below alter what position i refers to.
    const int id = grid.DataController().GetRecordId(grid.DataController().SelectedRecordIndex(i)).toInt();
    walked << id;
    if (id == 60) continue;  // not deleted: stays selected
    ASSERT_TRUE(table->Locate("billid", id));
    // Deselected before the record goes, so that no selected row is left standing for a deleted
    // bill.
    grid.DataController().ClearRowSelection(rowIndex);
    table->Delete();
  }
  table->EnableControls();
  EXPECT_EQ(walked, (QVector<int>{80, 60, 30}));
  // Ten rows less the two deleted. Bill 60 moved from row 5 to row 4 when 30 went, yet its tick
  // moved with it.
  EXPECT_EQ(grid.DataController().GetRowCount(), 8);
  ASSERT_EQ(grid.DataController().GetSelectedCount(), 1);
  EXPECT_EQ(grid.DataController().GetRecordId(grid.DataController().SelectedRecordIndex(0)).toInt(), 60);
}

TEST_F(DataGridTest, PlainClickSelectsOnlyThatRow) {
  Load(6);
  grid.SetCheckBoxSelection(true, true);
  Show();
  // Two ticks to start with, so the click below has to replace a selection rather than make the
  // first one.
  for (int row : {1, 4}) Tick(grid.Proxy()->index(row, 0));
  const QRect cell = grid.MainView()->visualRect(grid.Proxy()->index(3, 2));
  QTest::mouseClick(grid.MainView()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(SelectedRows(), QVector<int>{3});
  // RecNo counts from 1, so row 3 is record 4.
  EXPECT_EQ(table->RecNo(), 4);  // the table's cursor follows the focused row
}

TEST_F(DataGridTest, CheckAllTicksEveryRowAndClearsThemAgain) {
  Load(5);
  grid.SetCheckBoxSelection(true, true);
  Show();
  BandHeaderView* header = grid.FrozenHeader();
  const QPoint box = header->CheckAllRect().center();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(grid.DataController().GetSelectedCount(), 5);
  EXPECT_EQ(header->CheckAllState(), Qt::Checked);
  // The row was ticked, so this press unticks it and leaves four of five, hence the partial state.
  Tick(grid.Proxy()->index(2, 0));
  EXPECT_EQ(header->CheckAllState(), Qt::PartiallyChecked);
  // From the partial state a press ticks the missing rows; a further press, from the full state,
  // clears them all.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(header->CheckAllState(), Qt::Checked);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(grid.DataController().GetSelectedCount(), 0);
  EXPECT_EQ(header->CheckAllState(), Qt::Unchecked);
  EXPECT_EQ(grid.Proxy()->SortColumn(), -1);  // the indicator header never sorts
}

TEST_F(DataGridTest, SnapshotTakesTickedRowsOnlyWhenTickBoxesShowAndOneIsTicked) {
  Load(4);
  Show();
  grid.DataController().SelectRow(1);
  EXPECT_EQ(grid.Snapshot(RowScope::Checked).rows.size(), 4);  // no tick boxes: every row
  grid.SetCheckBoxSelection(true, true);
  grid.DataController().ClearSelection();
  EXPECT_EQ(grid.Snapshot(RowScope::Checked).rows.size(), 4);  // none ticked: every row
  grid.DataController().SelectRow(1);
  grid.DataController().SelectRow(3);
  const auto rows = grid.Snapshot(RowScope::Checked).rows;
  ASSERT_EQ(rows.size(), 2);
  // Rows 1 and 3 are the bills 20 and 40. The amount keeps its typed value, 4 * 1.5 = 6.0, beside
  // the shown text "6".
  EXPECT_EQ(rows[0].cells[0].value.toLongLong(), 20);
  EXPECT_EQ(rows[1].cells[3].value.toDouble(), 6.0);
  EXPECT_EQ(rows[1].cells[3].text, "6");
  EXPECT_EQ(grid.Snapshot(RowScope::All).rows.size(), 4);
}

TEST_F(DataGridTest, SnapshotListsGroupsExpandedWithSummariesAndFooter) {
  Load(4);
  grid.BeginUpdate();
  // Grouping by billtype also takes that column out of the shown ones. The cells then run billid,
  // company, amount, billstate, which is why amounts are read from index 2.
  grid.Column(1).groupIndex = 0;
  // With true the sum stands in the group's own row, with false in the subtotal row that closes
  // the group. A format without digits, such as 小计, turns its count into a mere label.
  grid.AddGroupSummary({"amount", SummaryKind::Sum, true, "0.00"});
  grid.AddGroupSummary({"billid", SummaryKind::Count, false, "小计"});
  grid.AddFooterSummary({"billid", SummaryKind::Count, false, "合计"});
  grid.AddFooterSummary({"amount", SummaryKind::Sum, false, "0.00"});
  grid.ApplyLayout();
  grid.EndUpdate();
  // Collapsed groups still export expanded.
  const auto rows = grid.Snapshot(RowScope::All).rows;
  QStringList shape;
  for (const auto& r : rows)
    shape << QString("%1:%2:%3").arg(int(r.kind)).arg(r.cells[0].text, r.cells[3 - 1].text);
  // The leading number is the row kind: 1 opens a group, 0 is a bill, 2 closes the group and 3 is
  // the grid's footer. The sums are 1.5 + 4.5 = 6, 3 + 6 = 9 and 15 in all.
  EXPECT_EQ(shape, (QStringList{"1:billtype : 收入:6.00", "0:10:1.5", "0:30:4.5", "2:小计:",
                                "1:billtype : 支出:9.00", "0:20:3", "0:40:6", "2:小计:", "3:合计:15.00"}))
      << shape.join(" | ").toStdString();
}

// With groups inside groups each subtotal row names the group it closes, in the
// window and in the export alike; the figures stay those of its own rows.
TEST_F(DataGridTest, NestedSubtotalsNameTheGroupTheyClose) {
  Load(4);
  grid.BeginUpdate();
  grid.Column(1).groupIndex = 0;  // billtype
  grid.Column(4).groupIndex = 1;  // billstate
  grid.AddGroupSummary({"billid", SummaryKind::Count, false, "小计"});
  grid.AddGroupSummary({"amount", SummaryKind::Sum, false, "0.00"});
  grid.ApplyLayout();
  grid.EndUpdate();
  // Inner groups close before the outer one. 收入 splits into state 0 with 1.5 and state 2 with 4.5
  // and then closes with 6; both 支出 bills are in state 0, so 9 appears at level 1 and again at
  // level 0. With two columns grouped away, amount is still cell 2.
  QStringList footers;
  for (const auto& r : grid.Snapshot(RowScope::All).rows)
    if (r.kind == RowKind::GroupFooter)
      footers << QString("%1:%2:%3").arg(r.level).arg(r.cells[0].text).arg(r.cells[2].value.toDouble());
  EXPECT_EQ(footers,
            (QStringList{"1:billstate : 0 小计:1.5", "1:billstate : 2 小计:4.5", "0:billtype : 收入 小计:6",
                         "1:billstate : 0 小计:9", "0:billtype : 支出 小计:9"}))
      << footers.join(" | ").toStdString();
}

// Subtotals are exported as figures like the rows above them, and an export
// whose rows include some the totals leave out says so under the footer, in
// the words of the footer's hint.
TEST_F(DataGridTest, SnapshotGivesSubtotalsTheirFiguresAndNamesRowsLeftOutOfTheTotals) {
  const QString note = QStringLiteral("合计不含已作废的单据");
  struct Case {
    int rows;  // the third row is void
    QVector<QVariant> groupRows;
    QVector<QVariant> groupFooters;
    QVariant total;
    bool noted;
  };
  // With four rows the void 4.5 is left out of its group, giving 1.5, 9 and 10.5 in all. With two
  // rows there is no void bill, so the sums are 1.5, 3 and 4.5 and the note must not appear.
  const Case cases[] = {{4, {1.5, 9.0}, {1.5, 9.0}, 10.5, true}, {2, {1.5, 3.0}, {1.5, 3.0}, 4.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Load(c.rows);
    grid.BeginUpdate();
    grid.Column(1).groupIndex = 0;
    grid.AddGroupSummary({"amount", SummaryKind::Sum, true, "#,##0.00"});
    grid.AddGroupSummary({"amount", SummaryKind::Sum, false, "#,##0.00"});
    grid.AddFooterSummary({"amount", SummaryKind::Sum, false, "#,##0.00"});
    // Only rows whose billstate is 0 count towards the sums; the text explains this to the user.
    grid.SetSummaryCondition("billstate", 0, note);
    grid.ApplyLayout();
    grid.EndUpdate();
    // The hint on the footer is there in both cases, unlike the note row in the export.
    EXPECT_EQ(grid.MainFooter()->toolTip(), note);
    // Amounts are in the third shown column: the grouped one is not shown.
    QVector<QVariant> groupRows;
    QVector<QVariant> groupFooters;
    QVariant total;
    QStringList notes;
    for (const auto& r : grid.Snapshot(RowScope::All).rows) {
      if (r.kind == RowKind::GroupHeader) {
        // Compared as values and not as text, so a sum exported as a formatted string would not
        // match.
        groupRows << r.cells[2].value;
        EXPECT_FALSE(r.cells[0].value.isValid()) << "the group's title is text";
      }
      if (r.kind == RowKind::GroupFooter) groupFooters << r.cells[2].value;
      if (r.kind == RowKind::Footer) total = r.cells[2].value;
      if (r.kind == RowKind::Note) notes << r.cells[0].text;
    }
    EXPECT_EQ(groupRows, c.groupRows);
    EXPECT_EQ(groupFooters, c.groupFooters);
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(notes, c.noted ? QStringList{note} : QStringList());
    // The grid is reused by the next case, whose Load adds the columns again; leftovers would
    // shift the cell indexes and double the sums.
    grid.ClearSummaries();
    grid.ClearColumns();
  }
}

// While rows are still loading, no group or footer figure reads as a total:
// each says so; the labels stay, and the figures come back when released.
TEST_F(DataGridTest, HeldSummariesSayTheyAreLoadingUntilReleased) {
  Load(4);
  grid.BeginUpdate();
  grid.Column(1).groupIndex = 0;
  grid.AddGroupSummary({"amount", SummaryKind::Sum, true, "0.00"});
  grid.AddGroupSummary({"billid", SummaryKind::Count, false, "小计"});
  grid.AddFooterSummary({"billid", SummaryKind::Count, false, "合计"});
  grid.AddFooterSummary({"amount", SummaryKind::Sum, false, "0.00"});
  grid.ApplyLayout();
  grid.EndUpdate();
  // Leaves out the bills and pairs the first cell, a title or label, with the amount cell, so the
  // same lines can be compared while held and once released.
  auto shape = [this] {
    QStringList out;
    for (const auto& r : grid.Snapshot(RowScope::All).rows)
      if (r.kind != plat::exporter::RowKind::Data) out << r.cells[0].text + ":" + r.cells[2].text;
    return out;
  };
  grid.Proxy()->SetSummariesHeld("加载中......");
  EXPECT_EQ(shape(), (QStringList{"billtype : 收入:加载中......", "小计:", "billtype : 支出:加载中......",
                                  "小计:", "合计:加载中......"}));
  // An empty text ends the hold, and the sums must return without a new layout.
  grid.Proxy()->SetSummariesHeld({});
  EXPECT_EQ(shape(),
            (QStringList{"billtype : 收入:6.00", "小计:", "billtype : 支出:9.00", "小计:", "合计:15.00"}));
}

TEST_F(DataGridTest, CustomDrawStrikesVoidRowsInGrey) {
  Load(4);  // record 3 (index 2) has billstate 2
  // rowValue looks up a field of the row whichever cell is being drawn, so the company cell tested
  // below turns grey because of billstate.
  grid.CustomDrawCell = [](const CellContext& cell, CellStyle& style) {
    if (cell.rowValue("billstate").toInt() == 2) {
      style.textColor = VoidGrey();
      style.strikeOut = true;
    }
  };
  Show();
  // A fixed pixel format, so that pixelColor can be compared with VoidGrey() exactly.
  const QImage image = grid.MainView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Finds the longest unbroken horizontal stretch of grey. Strokes of text give short runs, while
  // a strike-out line runs on across the text, so a length above 20 tells the two apart.
  auto longestGreyRun = [&](const QRect& rect) {
    int best = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      int run = 0;
      for (int x = rect.left(); x <= rect.right(); ++x) {
        run = image.pixelColor(x, y) == VoidGrey() ? run + 1 : 0;
        best = qMax(best, run);
      }
    }
    return best;
  };
  // Section 3 is company here, the third column after the indicator, as nothing is grouped. Row 1
  // serves as the counterpart that must show no grey at all.
  const QRect company = grid.MainView()->visualRect(grid.Proxy()->index(2, 3));
  const QRect plain = grid.MainView()->visualRect(grid.Proxy()->index(1, 3));
  EXPECT_GT(longestGreyRun(company.adjusted(0, 0, -1, -1)), 20);  // the strike-out line
  EXPECT_EQ(longestGreyRun(plain.adjusted(0, 0, -1, -1)), 0);
}

TEST_F(DataGridTest, ExpandedGroupsStayExpandedAcrossAResortInBothViews) {
  Load(6);
  grid.Column(1).groupIndex = 0;
  grid.ApplyLayout();
  Show();
  const GroupingProxy* proxy = grid.Proxy();
  ASSERT_EQ(proxy->index(1, 0).data(GroupingProxy::GroupTitleRole).toString(), "billtype : 支出");
  // Set through the main view alone; the frozen view must report the same state, or the rows of
  // the two would no longer line up.
  grid.MainView()->SetExpanded(proxy->index(1, 0), true);
  EXPECT_TRUE(grid.FrozenView()->IsExpanded(proxy->index(1, 0)));
  grid.SortByColumn(3, Qt::DescendingOrder);
  EXPECT_FALSE(grid.MainView()->IsExpanded(proxy->index(0, 0)));
  EXPECT_TRUE(grid.MainView()->IsExpanded(proxy->index(1, 0)));
  EXPECT_TRUE(grid.FrozenView()->IsExpanded(proxy->index(1, 0)));
  // Row 2 is the first bill below the open group in row 1. Section 3 is amount here because the
  // grouped billtype is not shown.
  EXPECT_EQ(proxy->index(2, 3).data().toString(), "9");  // 支出 by amount descending
  // Rows of the collapsed group do not count as shown rows.
  EXPECT_EQ(grid.DataController().GetRowCount(), 2 + 3);
  grid.ClearSorting();
  // Back in table order, the group starts with bill 20, whose amount is 3.
  EXPECT_EQ(proxy->index(2, 3).data().toString(), "3");
  EXPECT_EQ(grid.MainHeader()->sortIndicatorSection(), -1);
}

TEST_F(DataGridTest, GroupsOpenByButtonOrKeysAndKeepTheTicksOfOpenRows) {
  Load(6);
  grid.SetCheckBoxSelection(true, true);
  grid.Column(1).groupIndex = 0;
  grid.ApplyLayout();
  Show();
  GridView* view = grid.MainView();
  const GroupingProxy* proxy = grid.Proxy();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->ExpandButtonRect(proxy->index(0, 0)).center());
  ASSERT_EQ(proxy->rowCount(), 2 + 3);  // 收入 opened: bills 10, 30, 50
  // Row 0 is the 收入 group and rows 1 to 3 are its bills, so row 2 is bill 30.
  Tick(proxy->index(2, 0));
  EXPECT_EQ(grid.DataController().GetRecordId(grid.DataController().SelectedRecordIndex(0)).toInt(), 30);
  // Keys on the focused group row: Right opens, Left closes.
  view->setFocus();
  // Row 4 is the closed 支出 group. NoUpdate moves the focus without touching the selection, so the
  // tick made above must survive.
  view->selectionModel()->setCurrentIndex(proxy->index(4, 1), QItemSelectionModel::NoUpdate);
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(proxy->rowCount(), 2 + 3 + 3);
  EXPECT_EQ(grid.DataController().GetRowCount(), 8);
  QTest::keyClick(view, Qt::Key_Left);
  EXPECT_EQ(proxy->rowCount(), 5);
  EXPECT_EQ(grid.DataController().GetSelectedCount(), 1);  // the tick in the open group stays
  // A double click on a group row closes it like the button.
  const QRect groupRow = view->visualRect(proxy->index(0, 2));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, groupRow.center());
  EXPECT_EQ(proxy->rowCount(), 2);
  // Closing the group hides bill 30, and a hidden row does not keep its tick.
  EXPECT_EQ(grid.DataController().GetSelectedCount(), 0);
}

TEST_F(DataGridTest, WideColumnsScrollSidewaysWithTheOuterBarWhileTheFrozenViewStays) {
  // Enough rows to scroll downwards as well, for the last two checks.
  Load(100);
  for (int c = 0; c < grid.Columns().size(); ++c) grid.Column(c).width = 300;
  grid.ApplyLayout();
  Show();
  QScrollBar* outer = nullptr;
  // Direct children only: the views are scroll areas with bars of their own further down, and the
  // one sought belongs to the grid itself.
  for (QScrollBar* bar : grid.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (bar->orientation() == Qt::Horizontal) outer = bar;
  ASSERT_NE(outer, nullptr);
  EXPECT_TRUE(outer->isVisible());
  // No column is in a fixed band, so all five lie in the main view: 1500 pixels of columns less
  // what the view shows at once.
  EXPECT_EQ(outer->maximum(), 5 * 300 - grid.MainView()->viewport()->width());
  const int before = grid.MainView()->visualRect(grid.Proxy()->index(0, 3)).left();
  outer->setValue(250);
  EXPECT_EQ(grid.MainHeader()->offset(), 250);
  EXPECT_EQ(grid.MainView()->visualRect(grid.Proxy()->index(0, 3)).left(), before - 250);
  EXPECT_EQ(grid.FrozenHeader()->offset(), 0);
  // Scrolling the rows moves both views together.
  grid.MainView()->scrollToBottom();
  EXPECT_GT(grid.MainView()->TopRow(), 0);
  EXPECT_EQ(grid.FrozenView()->TopRow(), grid.MainView()->TopRow());
}

// A band wider than the view (the summary's 期初 at 1024 wide) is captioned
// in what shows of it, before and after a sideways scroll.
TEST_F(DataGridTest, WideBandIsCaptionedInItsShownPart) {
  Load(10);
  grid.BeginUpdate();
  grid.ClearColumns();
  BandBuilder bands(grid);
  const int fixed = bands.Top("", {"往来单位", -1, true, styles::kBand1});
  const int period = bands.Top("期初", {"期初", -1, false, styles::kBand2});
  grid.AddColumn(Col("company", fixed));
  for (const char* f : {"billid", "billtype", "amount", "billstate"}) grid.AddColumn(Col(f, period));
  grid.EndUpdate();
  // Four columns of 400 make 期初 1600 pixels wide, well beyond the 700 of the window.
  for (int c = 0; c < grid.Columns().size(); ++c) grid.Column(c).width = 400;
  grid.ApplyLayout();
  Show();
  BandHeaderView* header = grid.MainHeader();
  QScrollBar* outer = nullptr;
  for (QScrollBar* bar : grid.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (bar->orientation() == Qt::Horizontal) outer = bar;
  ASSERT_NE(outer, nullptr);
  // The start, a place in the middle and the far end, where the band is cut on the right, on both
  // sides and on the left.
  for (int scroll : {0, 500, outer->maximum()}) {
    SCOPED_TRACE(scroll);
    outer->setValue(scroll);
    QApplication::processEvents();
    int shown = 0;
    for (const QRect& band : header->BandRects()) {
      // Skips bands without a rectangle in this header and those scrolled out of view.
      if (band.isNull() || !band.intersects(header->viewport()->rect())) continue;
      ++shown;
      // Secures the premise of the test: were the band to fit the view, its plain centre would do
      // for the caption.
      EXPECT_GT(band.width(), header->viewport()->width());
      EXPECT_TRUE(header->viewport()->rect().contains(header->CaptionRect(band, "期初").center()));
    }
    // Without this count the loop could pass by skipping each band.
    EXPECT_EQ(shown, 1);
  }
}

// Scrolled to the last 支出 band, the edge of the 支出 band before it shows
// no caption: the view reads "支出" once, over the band in view.
TEST_F(DataGridTest, ABandEdgeScrolledNearlyOutShowsNoSecondCaption) {
  Load(10);
  grid.BeginUpdate();
  grid.ClearColumns();
  BandBuilder bands(grid);
  const int fixed = bands.Top("", {"往来单位", -1, true, styles::kBand1});
  grid.AddColumn(Col("company", fixed));
  // Gives the scrolling part four child bands of one column each: 收入 and 支出 under 本期, then the
  // same pair under 期末.
  for (const char* period : {"本期", "期末"}) {
    const int top = bands.Top(period, {period, -1, false, styles::kBand2});
    for (const char* child : {"收入", "支出"}) {
      const int band = bands.Child(top, child, {child, top, false, styles::kBand4});
      grid.AddColumn(Col("amount", band));
    }
  }
  grid.EndUpdate();
  grid.resize(400, 300);
  grid.show();
  QApplication::processEvents();
  BandHeaderView* header = grid.MainHeader();
  // Each column nearly as wide as the view: the two 支出 bands never both
  // show enough of themselves for a caption.
  const int width = header->viewport()->width() - 20;
  ASSERT_GT(width, 100);
  // Starts at 1 to leave the fixed column alone. With both 支出 bands in view, the 收入 between them
  // takes all but 20 pixels, so the two share those 20 and neither has room for a second caption.
  for (int c = 1; c < grid.Columns().size(); ++c) grid.Column(c).width = width;
  grid.ApplyLayout();
  QApplication::processEvents();
  QScrollBar* outer = nullptr;
  for (QScrollBar* bar : grid.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (bar->orientation() == Qt::Horizontal) outer = bar;
  ASSERT_NE(outer, nullptr);
  for (int scroll = 0; scroll <= outer->maximum(); scroll += 10) {
    SCOPED_TRACE(scroll);
    outer->setValue(scroll);
    QApplication::processEvents();
    const QVector<QRect> rects = header->BandRects();
    QStringList captions;
    for (int i = 0; i < rects.size(); ++i) {
      // BandRects and Bands run in parallel, so index i names the same band in both.
      const QString caption = header->Bands()[i].caption;
      if (rects[i].isNull() || !rects[i].intersects(header->viewport()->rect())) continue;
      // A null rectangle from CaptionRect means that the band goes without a caption at this
      // place.
      if (!header->CaptionRect(rects[i], caption).isNull()) captions << caption;
    }
    // At most one and not exactly one, as at some positions a band of that name is out of view or
    // too narrow a strip.
    EXPECT_LE(captions.count("支出"), 1) << captions.join(" ").toStdString();
    EXPECT_LE(captions.count("收入"), 1) << captions.join(" ").toStdString();
  }
}

// What the header shows on screen after sideways steps of a few pixels is
// what it paints afresh at that place: no caption left behind by the step
// (smeared or doubled), none missing.
TEST_F(DataGridTest, BandCaptionsOnScreenFollowSmallScrollSteps) {
  Load(10);
  grid.BeginUpdate();
  grid.ClearColumns();
  BandBuilder bands(grid);
  const int fixed = bands.Top("", {"往来单位", -1, true, styles::kBand1});
  grid.AddColumn(Col("company", fixed));
  for (const char* period : {"期初", "本期", "期末"}) {
    const int top = bands.Top(period, {period, -1, false, styles::kBand2});
    for (const char* child : {"收入", "支出"}) {
      const int band = bands.Child(top, child, {child, top, false, styles::kBand4});
      grid.AddColumn(Col("amount", band));
    }
  }
  grid.EndUpdate();
  // Six columns of 150 make 900 pixels in a window 500 wide, which leaves the scroll range that is
  // asserted below.
  for (int c = 1; c < grid.Columns().size(); ++c) grid.Column(c).width = 150;
  grid.ApplyLayout();
  grid.resize(500, 300);
  grid.show();
  // The comparison reads pixels from the screen, so the window must really be on display first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  BandHeaderView* header = grid.MainHeader();
  QScrollBar* outer = nullptr;
  for (QScrollBar* bar : grid.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (bar->orientation() == Qt::Horizontal) outer = bar;
  ASSERT_NE(outer, nullptr);
  ASSERT_GT(outer->maximum(), 200);
  QWidget* port = header->viewport();
  // Takes the pixels the window has on the screen. A grab() of the widget paints it anew and would
  // not show remains of an earlier step, so it serves as the reference instead. The position is
  // mapped to the window because grabWindow counts from the window's corner.
  const auto onScreen = [&] {
    const QPoint at = port->mapTo(port->window(), QPoint(0, 0));
    return port->screen()
        ->grabWindow(port->window()->winId(), at.x(), at.y(), port->width(), port->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  int compared = 0;
  for (int scroll = 0; scroll <= outer->maximum(); scroll += 7) {
    outer->setValue(scroll);
    QApplication::processEvents();
    // Small steps of 7 do the scrolling, but pictures are compared at each seventh one: 0, 49, 98
    // and so on. What a step leaves behind thus has a chance to pile up.
    if (scroll % 49 != 0) continue;
    SCOPED_TRACE(scroll);
    const QImage shown = onScreen();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown == port->grab().toImage().convertToFormat(QImage::Format_RGB32));
    ++compared;
  }
  // The range is above 200, so at least 0, 49, 98, 147 and 196 are compared; this guards against a
  // loop that compares nothing.
  EXPECT_GT(compared, 3);
}

TEST_F(DataGridTest, SelectionAndFocusFollowTheRecordsThroughAResort) {
  Load(5);
  Show();
  grid.DataController().SelectRow(0);
  grid.DataController().SelectRow(1);
  // The focus is on row 1, bill 20, one of the two selected bills.
  grid.DataController().SetFocusedRowIndex(1);
  grid.SortByColumn(0, Qt::DescendingOrder);
  QStringList ids;
  for (int i = 0; i < grid.DataController().GetSelectedCount(); ++i)
    ids << grid.DataController().GetRecordId(grid.DataController().SelectedRecordIndex(i)).toString();
  // In descending order the ids run 50, 40, 30, 20, 10. The selected bills now sit in rows 3 and
  // 4, so 20 is listed before 10, and the focus is found in row 3.
  EXPECT_EQ(ids, (QStringList{"20", "10"}));
  EXPECT_EQ(grid.DataController().FocusedRowIndex(), 3);
}

TEST_F(DataGridTest, FocusFirstRowSelectsTheTopRow) {
  Load(5);
  Show();
  // A selection elsewhere, which FocusFirstRow must replace and not add to.
  grid.DataController().SelectRow(3);
  grid.FocusFirstRow();
  EXPECT_EQ(SelectedRows(), QVector<int>{0});
  EXPECT_EQ(grid.DataController().FocusedRowIndex(), 0);
  EXPECT_EQ(grid.DataController().TopRowIndex(), 0);
}

TEST_F(DataGridTest, EmptyGridPaintsTheNoDataTextCentred) {
  Load(0);
  grid.SetNoDataText("提示：当前没有可显示的数据！");
  Show();
  const QImage image = grid.MainView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // A pixel near the corner stands for the background; the text is expected to stay well away from
  // it.
  const QColor background = image.pixelColor(2, 2);
  // The bounds start inside out, so if no pixel differs, right stays at -1 and the assertion after
  // the loop fails instead of comparing meaningless centres.
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != background) {
        left = qMin(left, x), right = qMax(right, x), top = qMin(top, y), bottom = qMax(bottom, y);
      }
  ASSERT_GE(right, left);
  // A few pixels of play, because the ink of the glyphs is not centred exactly within the text's
  // own box.
  EXPECT_NEAR((left + right) / 2.0, image.width() / 2.0, 4);
  EXPECT_NEAR((top + bottom) / 2.0, image.height() / 2.0, 4);
}

TEST_F(DataGridTest, ChangingASharedStyleRestylesTheGrid) {
  Load(1);
  ApplyGridStyles(grid);
  const int before = grid.Look().rowHeight;
  // Nothing is called on the grid itself: the change to the shared style alone has to reach it and
  // make its rows higher.
  GridStyles::Instance().SetFontSize(styles::kContent, 16);
  EXPECT_GT(grid.Look().rowHeight, before);
  // GridStyles is one instance for the whole process, so the size is put back for later tests;
  // this also checks that rows shrink again.
  GridStyles::Instance().SetFontSize(styles::kContent, GridStyles::Instance().GridDataFontSize());
  EXPECT_EQ(grid.Look().rowHeight, before);
  EXPECT_EQ(grid.NoDataText(), "提示：当前没有可显示的数据！");
}

}  // namespace

namespace {

// A code column shown as its description goes out as the grid shows it: the description, or an
// empty cell for a code without one, never the code itself.
TEST_F(DataGridTest, ASnapshotTakesCodeColumnsAsTheirShownText) {
  Load(3);  // billstate 0, 0, 2
  grid.BeginUpdate();
  grid.ClearColumns();
  GridColumn state = Col("billstate");
  state.kind = ColumnEditorKind::ImageCombo;
  // Only code 2 has a description, so the two rows with code 0 must come out empty.
  state.items = {{2, QStringLiteral("已作废"), -1}};
  grid.AddColumn(Col("billid"));
  grid.AddColumn(state);
  grid.EndUpdate();

  const auto snapshot = grid.Snapshot(RowScope::All);
  ASSERT_EQ(snapshot.rows.size(), 3);
  QStringList shown;
  for (const auto& row : snapshot.rows) {
    EXPECT_TRUE(row.cells[0].value.isValid()) << "other columns keep their typed values";
    // An invalid value leaves an export nothing but the text to write, so the bare code cannot
    // slip through.
    EXPECT_FALSE(row.cells[1].value.isValid())
        << "the code is not written: " << row.cells[1].value.toString().toStdString();
    shown << row.cells[1].text;
  }
  EXPECT_EQ(shown, (QStringList{"", "", "已作废"}));
}

}  // namespace

namespace {

// A column narrower than its total grows to it: neither the label "本页合计"
// nor a figure of the footer is cut, whatever width the layout gave.
TEST_F(DataGridTest, AFooterTotalIsNeverCutByItsColumn) {
  table = gridtest::MakeBills({{1, "收入", "甲", 123456789.25, 0}, {2, "收入", "乙", 987654321.5, 0}});
  grid.SetDataSet(table.get());
  grid.SetKeyFieldNames("billid");
  grid.BeginUpdate();
  for (const char* f : {"billid", "billtype", "company", "amount", "billstate"}) grid.AddColumn(Col(f));
  grid.AddFooterSummary({"billid", SummaryKind::Count, false, "本页合计"});
  grid.AddFooterSummary({"amount", SummaryKind::Sum, false, "#,##0.00"});
  grid.EndUpdate();
  Show();
  QHeaderView* header = grid.MainHeader();
  // Asks for far less than the totals need; section 0, the indicator, is left alone.
  for (int logical = 1; logical < header->count(); ++logical) header->resizeSection(logical, 24);
  QApplication::processEvents();
  const GroupingProxy* proxy = grid.Proxy();
  QStringList totals;
  for (int logical = 1; logical < header->count(); ++logical) {
    const QString text = proxy->FooterText(logical);
    if (text.isEmpty()) continue;
    totals << text;
    // The column has to hold the text as measured in the footer's own font, plus 9 pixels.
    EXPECT_GE(header->sectionSize(logical), grid.MainFooter()->fontMetrics().horizontalAdvance(text) + 9)
        << text.toStdString();
  }
  // Confirms that the loop met both totals, the label of the count and 123456789.25 + 987654321.5,
  // and did not pass by skipping them.
  EXPECT_EQ(totals, (QStringList{"本页合计", "1,111,111,110.75"}));
}

}  // namespace
