// What a list window asks of its grid besides showing rows: the popup menu with
// "刷新" on F5 and the window's own commands, the hint, rows that grow to show
// long texts, cell editors that post when the row changes, and Tab and Enter
// moving cell by cell in the edited grids.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "GridFixture.h"
#include "platform/base/AppException.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridPopupMenu.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"

using namespace plat::ui;
using plat::db::DataSetState;
using plat::db::UpdateStatus;

namespace {

// Drives a DataGrid over a small bills table through its public calls, simulated keys and signals,
// then checks what the view shows and what the table holds. A test calls Load first, which builds
// the table and columns, then sets grid options, and calls Show where focus, shortcuts or row
// geometry matter. Edits travel from an editor or the proxy into the table and are posted at once,
// on a row change or by PostEdit. Cells are addressed in proxy coordinates, where column 0 is the
// indicator, so the loaded columns start at 1.
class GridCommandsTest : public ::testing::Test {
 protected:
  void Load(const QStringList& companies) {
    QVector<QVector<QVariant>> rows;
    int id = 0;
    // The braces evaluate left to right, so id is already raised when the amount is computed:
    // {"甲", "乙"} gives bill 1 with 1.5 and bill 2 with 3.0.
    for (const QString& company : companies) rows << QVector<QVariant>{++id, "收入", company, id * 1.5, 0};
    table = gridtest::MakeBills(rows);
    grid.SetDataSet(table.get());
    grid.BeginUpdate();
    for (const char* f : {"billid", "company", "amount"}) {
      GridColumn c;
      c.field = f;
      c.caption = f;
      c.width = 120;
      // The QString makes this a text comparison; comparing the bare char pointers would compare
      // addresses.
      c.readOnly = QString(f) == "billid";
      grid.AddColumn(c);
    }
    grid.EndUpdate();
  }
  void Show() {
    grid.resize(500, 300);
    grid.show();
    grid.activateWindow();
    QApplication::processEvents();
  }
  QModelIndex Cell(int row, int column) const { return grid.Proxy()->index(row, column); }

  // Declared before the grid so that it is destroyed after it: the grid holds a plain pointer to
  // this table.
  std::unique_ptr<plat::db::MemTable> table;
  DataGrid grid;
};

TEST_F(GridCommandsTest, PopupMenuStartsWithRefreshOnF5AndKeepsTheWindowsCommandsInOrder) {
  Load({"甲", "乙"});
  GridPopupMenu* menu = grid.PopupMenu();
  EXPECT_EQ(grid.PopupMenu(), menu) << "one menu per grid";
  int exported = 0;
  menu->AddSeparator();
  menu->AddCommand("修改账户初始余额", [] {});
  menu->AddCommand(
      "导出数据", [&] { ++exported; }, QKeySequence(Qt::CTRL | Qt::Key_E));
  QStringList texts;
  // Separators become "-", so one list comparison checks the texts, the order and the place of the
  // separator.
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, (QStringList{"刷新", "-", "修改账户初始余额", "导出数据"}));
  EXPECT_EQ(menu->RefreshAction()->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(grid.MainView()->viewport()->toolTip(), "单击右键更多操作......");
  EXPECT_EQ(grid.Hint(), "单击右键更多操作......");

  // The spy counts both ways of refreshing: the F5 key brings it to 1, triggering the action
  // directly brings it to 2.
  QSignalSpy refresh(&grid, &DataGrid::refreshRequested);
  Show();
  grid.MainView()->setFocus();
  QTest::keyClick(grid.MainView(), Qt::Key_F5);
  EXPECT_EQ(refresh.count(), 1) << "F5 while the grid has the focus";
  QTest::keyClick(grid.MainView(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(exported, 1);
  menu->RefreshAction()->trigger();
  EXPECT_EQ(refresh.count(), 2);

  // A right click on the rows opens the menu there.
  QPoint pos = grid.MainView()->visualRect(Cell(0, 1)).center();
  // Emitting the signal replaces a real right click. The position is in viewport coordinates,
  // which is what visualRect returns.
  emit grid.MainView()->customContextMenuRequested(pos);
  EXPECT_TRUE(menu->isVisible());
  menu->close();
}

// PopupMenu() is not called here, because asking for the menu is what brings the hint and the F5
// action with it.
TEST_F(GridCommandsTest, GridWithoutAMenuHasNoHintAndNoRefreshKey) {
  Load({"甲"});
  EXPECT_TRUE(grid.Hint().isEmpty());
  EXPECT_EQ(grid.MainView()->contextMenuPolicy(), Qt::DefaultContextMenu);
  EXPECT_TRUE(grid.actions().isEmpty());
}

TEST_F(GridCommandsTest, RowsGrowToShowTheirWholeTextWhenAutoHeightIsOn) {
  const QString longText = QString("很长的往来单位名称").repeated(6);
  Load({"甲", longText, "乙"});
  Show();
  GridView* view = grid.MainView();
  // Height of a short row with auto height off, the baseline for the comparisons below.
  const int uniform = view->rowHeight(0);
  EXPECT_EQ(view->rowHeight(1), uniform) << "one height while auto height is off";

  grid.SetCellAutoHeight(true);
  QApplication::processEvents();
  const int tall = view->rowHeight(1);
  EXPECT_EQ(view->rowHeight(0), uniform);
  EXPECT_GE(tall, 3 * QFontMetrics(grid.Look().dataFont).height()) << "the long text wraps onto lines";
  EXPECT_EQ(grid.FrozenView()->rowHeight(1), tall) << "both views keep the rows level";
  // Rows stack without gaps: with heights of 20 and 60, row 2 starts at y = 80, so y = 79 still
  // belongs to row 1 and y = 80 to row 2.
  EXPECT_EQ(view->visualRect(Cell(2, 1)).top(), uniform + tall);
  EXPECT_EQ(view->rowAt(uniform + tall - 1), 1);
  EXPECT_EQ(view->rowAt(uniform + tall), 2);

  // A wider column needs fewer lines; a changed value is measured again.
  const int company = 2;  // proxy column of "company" (0 is the indicator)
  view->header()->resizeSection(company, 400);
  QApplication::processEvents();
  EXPECT_LT(view->rowHeight(1), tall);
  // Bill 1 is row 0, short until now. Its height is read right after Post with no event processing
  // between, so the new measurement must be in force by then.
  ASSERT_TRUE(table->Locate("billid", 1));
  table->Edit();
  table->FieldByName("company").SetAsString(longText);
  table->Post();
  EXPECT_GT(view->rowHeight(0), uniform);

  grid.SetCellAutoHeight(false);
  EXPECT_EQ(view->rowHeight(1), uniform);
}

TEST_F(GridCommandsTest, TallRowsStillScrollToTheLastRow) {
  QStringList companies;
  // Rows 0, 3, ... 27 are tall and the others short, so the scroll range cannot be worked out from
  // one row height. The last row, 29, is short.
  for (int i = 0; i < 30; ++i) companies << (i % 3 == 0 ? QString("长名称").repeated(20) : QString("短"));
  Load(companies);
  grid.SetCellAutoHeight(true);
  Show();
  GridView* view = grid.MainView();
  const QModelIndex last = Cell(29, 1);
  view->scrollTo(last);
  const QRect rect = view->visualRect(last);
  EXPECT_GE(rect.top(), 0);
  EXPECT_LE(rect.bottom(), view->viewport()->height());
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  const int bottom = view->visualRect(last).bottom();
  EXPECT_LE(bottom, view->viewport()->height()) << "the last row fits at the end of the range";
  // The scroll bar counts rows, so value() - 1 is the row hidden just above the top one. Bringing
  // it back must nearly fill the view: with a view of 250, a last row of 20 and a hidden row of
  // 60, a bottom of 180 passes (240 > 230) and 160 fails (220).
  EXPECT_GT(bottom + view->rowHeight(view->verticalScrollBar()->value() - 1),
            view->viewport()->height() - view->rowHeight(29))
      << "no empty space below the last row";
}

TEST_F(GridCommandsTest, EditsArePostedWhenTheRowChangesUnlessImmediatePost) {
  struct Case {
    bool immediatePost;
    DataSetState stateAfterEdit;
  };
  // Both cases end alike after the row change; they differ in the state between committing the
  // editor and leaving the row.
  for (const Case c : {Case{false, DataSetState::Edit}, Case{true, DataSetState::Browse}}) {
    SCOPED_TRACE(c.immediatePost ? "immediate post" : "post on row change");
    Load({"甲", "乙"});
    grid.SetEditable(true);
    grid.SetImmediatePost(c.immediatePost);
    Show();
    GridView* view = grid.MainView();
    view->setCurrentIndex(Cell(0, 2));

    // Closed editors go by deferred delete. Without this flush, findChild could return the editor
    // of the previous pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // editors closed before
    view->edit(Cell(0, 2));
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("丙");
    view->CommitEdit();
    EXPECT_EQ(table->State(), c.stateAfterEdit);
    EXPECT_EQ(Cell(0, 2).data().toString(), "丙") << "the grid shows the edited value";
    // A pending edit is already visible in the grid, but the row counts as modified only once it
    // is posted.
    EXPECT_EQ(table->RowUpdateStatus(0), c.immediatePost ? UpdateStatus::Modified : UpdateStatus::Unmodified);

    // Leaving row 0 is what posts the edit in the first case; in the second there is nothing left
    // to post.
    view->setCurrentIndex(Cell(1, 2));
    EXPECT_EQ(table->State(), DataSetState::Browse);
    EXPECT_EQ(table->RowUpdateStatus(0), UpdateStatus::Modified);
    // Here 2 is the table's field index (billid, billtype, company). It equals the proxy column
    // only because the indicator takes the place of the billtype field, which is not shown.
    EXPECT_EQ(table->Value(0, 2).toString(), "丙");
    EXPECT_EQ(grid.Proxy()->flags(Cell(0, 1)) & Qt::ItemIsEditable, 0) << "read-only column";
  }
}

TEST_F(GridCommandsTest, RefusedPostKeepsTheEditAndReportsIt) {
  Load({"甲", "乙"});
  grid.SetEditable(true);
  // Throwing from BeforePost stops the post. The grid passes the message on through editFailed
  // instead of letting the exception reach the caller.
  table->BeforePost = [](plat::db::MemTable& t) {
    if (t.FieldByName("company").AsString().isEmpty()) throw plat::DbError("往来单位不能为空！");
  };
  QSignalSpy failed(&grid, &DataGrid::editFailed);
  Show();
  GridView* view = grid.MainView();
  view->setCurrentIndex(Cell(0, 2));
  // Writes through the proxy without an editor, which leaves row 0 in Edit state with an empty
  // company.
  ASSERT_TRUE(grid.Proxy()->setData(Cell(0, 2), QString(), Qt::EditRole));
  view->setCurrentIndex(Cell(1, 2));
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed.at(0).at(0).toString(), "往来单位不能为空！");
  EXPECT_EQ(table->State(), DataSetState::Edit) << "the refused row keeps its pending edit";
  // The table stays on row 0 although the view was told to go to row 1, so the correction below
  // reaches the same pending edit.
  EXPECT_EQ(table->CurrentRow(), 0);

  ASSERT_TRUE(grid.Proxy()->setData(Cell(0, 2), QString("丁"), Qt::EditRole));
  grid.PostEdit();
  EXPECT_EQ(table->State(), DataSetState::Browse);
  EXPECT_EQ(table->Value(0, 2).toString(), "丁");
  // Still 1: the corrected row posted without a second report.
  EXPECT_EQ(failed.count(), 1);
}

TEST_F(GridCommandsTest, TabAndEnterMoveCellByCellOnToTheNextRowAndRoundAgain) {
  Load({"甲", "乙"});
  grid.SetEditable(true);
  grid.SetImmediatePost(true);
  grid.SetCellNavigation(true);
  Show();
  GridView* view = grid.MainView();
  view->setFocus();
  view->setCurrentIndex(Cell(0, 1));
  // One key press and the cell it must lead to. The steps are chained, each starting where the
  // last one ended: Tab from (0, 3) wraps to (1, 1), Backtab returns to (0, 3), and Return from
  // the last cell (1, 3) goes round to (0, 1).
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row, column;
  };
  // Columns 1-3 are shown; 0 is the indicator.
  for (const Step& s :
       {Step{Qt::Key_Tab, {}, 0, 2}, Step{Qt::Key_Return, {}, 0, 3}, Step{Qt::Key_Tab, {}, 1, 1},
        Step{Qt::Key_Backtab, Qt::ShiftModifier, 0, 3}, Step{Qt::Key_Enter, {}, 1, 1},
        Step{Qt::Key_Tab, {}, 1, 2}, Step{Qt::Key_Tab, {}, 1, 3}, Step{Qt::Key_Return, {}, 0, 1}}) {
    QTest::keyClick(view, s.key, s.modifiers);
    EXPECT_EQ(view->currentIndex().row(), s.row) << "after key " << s.key;
    EXPECT_EQ(view->currentIndex().column(), s.column) << "after key " << s.key;
  }
  EXPECT_TRUE(view->hasFocus()) << "Tab stays inside the grid";

  // Enter and Tab in an open editor (a line edit for text, a spin box for
  // amounts) commit its value first; the keys go where the operator types.
  struct Edit {
    Qt::Key key;
    int column;
    const char* field;
    const char* text;
    int nextRow, nextColumn;
  };
  for (const Edit& e :
       {Edit{Qt::Key_Return, 2, "company", "丙", 0, 3}, Edit{Qt::Key_Tab, 2, "company", "丁", 0, 3},
        Edit{Qt::Key_Tab, 3, "amount", "7.5", 1, 1}, Edit{Qt::Key_Return, 3, "amount", "8.5", 1, 1},
        Edit{Qt::Key_Backtab, 2, "company", "戊", 0, 1}}) {
    SCOPED_TRACE(std::string(e.field) + " " + e.text);
    // Each case starts again from row 0, so the expected cells do not depend on the case before.
    view->setCurrentIndex(Cell(0, e.column));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view->edit(Cell(0, e.column));
    // Only direct children are searched, so a spin box is found itself and not the line edit
    // inside it. The QPointer turns null when the editor is deleted, which the last check relies
    // on.
    QPointer<QWidget> editor = view->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(editor, nullptr);
    QLineEdit* line =
        qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor) : editor->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // With the old text selected, insert replaces it instead of adding to it.
    line->selectAll();
    line->insert(QString::fromUtf8(e.text));  // as an input method commits it
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : line, e.key,
                    e.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::processEvents();
    // Immediate post is on, so the value can be read from the table as soon as the key has been
    // handled.
    EXPECT_EQ(table->Value(0, table->FieldIndex(e.field)).toString(), QString::fromUtf8(e.text));
    EXPECT_EQ(view->currentIndex().row(), e.nextRow);
    EXPECT_EQ(view->currentIndex().column(), e.nextColumn);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull()) << "the next cell is not opened for editing";
  }
}

// Cell navigation is not switched on here, so this pins the grid's default: Return leaves the
// current cell where it is.
TEST_F(GridCommandsTest, WithoutCellNavigationEnterKeepsTheCell) {
  Load({"甲", "乙"});
  grid.SetEditable(true);
  Show();
  GridView* view = grid.MainView();
  view->setFocus();
  view->setCurrentIndex(Cell(0, 2));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(view->currentIndex(), Cell(0, 2));
}

}  // namespace
