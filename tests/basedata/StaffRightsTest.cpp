// The rights marks and the rights grid of the staff editor: loading stored
// codes, toggling, the bulk commands and the staging of the changes as rows
// of the rights table.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "basedata/StaffRightMarks.h"
#include "basedata/StaffRightsGrid.h"
#include "platform/dataset/MemTable.h"

namespace {

using basedata::StaffRightMarks;
using basedata::StaffRightsGrid;

// A rights table with the stored rows (key, tablecode) of one staff member.
void FillRights(plat::db::MemTable& rights, const QList<std::pair<int, QString>>& rows) {
  rights.SetStructure({{QStringLiteral("authoritydetailid"), plat::db::FieldKind::Integer},
                       {QStringLiteral("staffid"), plat::db::FieldKind::Integer},
                       {QStringLiteral("tablecode"), plat::db::FieldKind::String}});
  for (const auto& [key, code] : rows) rights.AppendLoadedRow({key, 7, code});
  rights.OpenLoaded();
}

QStringList Codes(plat::db::MemTable& rights) {
  QStringList codes;
  for (int r = 0; r < rights.RecordCount(); ++r) codes << rights.Value(r, 2).toString();
  return codes;
}

QStringList MarkedCells(const StaffRightMarks& marks) {
  QStringList cells;
  for (int r = 1; r <= 32; ++r)
    for (int c = 2; c <= 9; ++c)
      if (marks.Marked(r, c)) cells << QStringLiteral("%1/%2").arg(r).arg(c);
  return cells;
}

TEST(StaffRightMarksTest, LoadMarksOnlyCodesThatHaveACell) {
  plat::db::MemTable rights;
  // Module 1 浏览 and module 10 删除 have cells; the others do not.
  FillRights(rights, {{1, "0100102"},
                      {2, "0101005"},
                      {3, "0103302"},
                      {4, "0100110"},
                      {5, "0200102"},
                      {6, "01x0102"},
                      {7, "010010"}});
  StaffRightMarks marks;
  marks.Load(rights);
  EXPECT_EQ(MarkedCells(marks), QStringList({"1/2", "10/5"}));
  EXPECT_FALSE(marks.CountRightChanges());
  // Rows without a cell are never touched by staging.
  marks.Set(1, 2, false);
  marks.StageRightChanges(rights);
  EXPECT_EQ(Codes(rights), QStringList({"0101005", "0103302", "0100110", "0200102", "01x0102", "010010"}));
}

TEST(StaffRightMarksTest, ChangesCountAgainstTheLoadedMarks) {
  struct Case {
    const char* name;
    std::function<void(StaffRightMarks&)> act;
    int added;
    int removed;
  };
  const Case cases[] = {
      {"toggle twice", [](StaffRightMarks& m) { m.Toggle(3, 3), m.Toggle(3, 3); }, 0, 0},
      {"revoke then grant again", [](StaffRightMarks& m) { m.Set(1, 2, false), m.Set(1, 2, true); }, 0, 0},
      {"grant two, revoke one",
       [](StaffRightMarks& m) { m.Set(2, 3, true), m.Set(9, 7, true), m.Set(10, 5, false); }, 2, 1},
      {"outside the grid",
       [](StaffRightMarks& m) { m.Set(33, 2, true), m.Set(1, 10, true), m.Set(0, 2, true); }, 0, 0},
  };
  for (const Case& c : cases) {
    plat::db::MemTable rights;
    FillRights(rights, {{1, "0100102"}, {2, "0101005"}});
    StaffRightMarks marks;
    marks.Load(rights);
    c.act(marks);
    int added = -1, removed = -1;
    EXPECT_EQ(marks.CountRightChanges(&added, &removed), c.added + c.removed > 0) << c.name;
    EXPECT_EQ(added, c.added) << c.name;
    EXPECT_EQ(removed, c.removed) << c.name;
  }
}

TEST(StaffRightMarksTest, StagingAppendsGrantedAndDeletesRevokedRows) {
  plat::db::MemTable rights;
  FillRights(rights, {{11, "0100102"}, {12, "0101005"}});
  StaffRightMarks marks;
  marks.Load(rights);
  marks.Set(1, 2, false);  // revoke 0100102
  marks.Set(3, 3, true);   // grant 0100303
  marks.Set(32, 9, true);  // grant 0103209
  marks.StageRightChanges(rights);
  EXPECT_EQ(Codes(rights), QStringList({"0101005", "0100303", "0103209"}));
  EXPECT_EQ(rights.ChangeCount(), 3);  // one deleted, two appended
  EXPECT_FALSE(marks.CountRightChanges());
  // A second staging after granting the revoked code again appends a new row.
  marks.Set(1, 2, true);
  marks.StageRightChanges(rights);
  EXPECT_EQ(Codes(rights), QStringList({"0101005", "0100303", "0103209", "0100102"}));
}

class StaffRightsGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillRights(m_rights, {{1, "0100102"}, {2, "0100103"}, {3, "0100504"}, {4, "0101005"}, {5, "0103209"}});
    m_grid = std::make_unique<StaffRightsGrid>(m_marks);
    m_grid->resize(780, 700);
    m_grid->show();
    m_grid->ResetRightsGrid();
    m_marks.Load(m_rights);
    m_grid->ShowRightsGroup(794);
  }
  QPoint CellCentre(int row, int column) {
    return m_grid->visualRect(m_grid->model()->index(row, column)).center();
  }
  void Press(Qt::MouseButton button, int row, int column) {
    m_grid->scrollTo(m_grid->model()->index(row, column));
    QTest::mousePress(m_grid->viewport(), button, {}, CellCentre(row, column));
    QTest::mouseRelease(m_grid->viewport(), button, {}, CellCentre(row, column));
  }
  QString Text(int row, int column) { return m_grid->item(row, column)->text(); }

  plat::db::MemTable m_rights;
  StaffRightMarks m_marks;
  std::unique_ptr<StaffRightsGrid> m_grid;
};

TEST_F(StaffRightsGridTest, ShowsModulesOperationsAndTheLoadedMarks) {
  EXPECT_EQ(m_grid->columnCount(), 10);
  EXPECT_EQ(m_grid->rowCount(), 33);
  EXPECT_EQ(Text(0, 0), "序");
  EXPECT_EQ(Text(0, 1), "模块名称");
  EXPECT_EQ(Text(0, 2), "浏览");
  EXPECT_EQ(Text(0, 9), "反作废");
  EXPECT_EQ(Text(3, 0), "3");
  EXPECT_EQ(Text(3, 1), "员工目录");
  EXPECT_EQ(Text(1, 2), "√");
  EXPECT_EQ(Text(10, 5), "√");
  EXPECT_EQ(Text(10, 4), "");
  EXPECT_EQ(m_grid->columnWidth(2), 69);
}

TEST_F(StaffRightsGridTest, OnlyALeftPressOnTheCellUnderThePointerToggles) {
  Press(Qt::LeftButton, 4, 3);
  EXPECT_EQ(Text(4, 3), "√");
  EXPECT_TRUE(m_marks.Changed(4, 3));
  // The right button selects for the menu and changes nothing, also on a marked cell.
  Press(Qt::RightButton, 1, 2);
  EXPECT_EQ(Text(1, 2), "√");
  EXPECT_FALSE(m_marks.Changed(1, 2));
  EXPECT_EQ(m_grid->SelRow, 1);
  EXPECT_EQ(m_grid->SelCol, 2);
  // Fixed cells never toggle anything.
  Press(Qt::LeftButton, 4, 1);
  Press(Qt::LeftButton, 0, 3);
  EXPECT_EQ(Text(4, 3), "√");
  // Keys move, they never toggle.
  m_grid->setCurrentCell(5, 5);
  QTest::keyClick(m_grid.get(), Qt::Key_Space);
  QTest::keyClick(m_grid.get(), Qt::Key_Return);
  EXPECT_EQ(Text(5, 5), "");
  // A double click is two presses: the cell ends as it was.
  m_grid->scrollTo(m_grid->model()->index(6, 6));
  QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, CellCentre(6, 6));
  EXPECT_FALSE(m_marks.Marked(6, 6));
  int added = 0, removed = 0;
  m_marks.CountRightChanges(&added, &removed);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(removed, 0);
}

TEST_F(StaffRightsGridTest, BulkCommandsCoverTheirCellsOnly) {
  // Before a selection the row and column commands do nothing.
  m_grid->SelRow = 0;
  m_grid->SelCol = 0;
  m_grid->N7->trigger();
  m_grid->N10->trigger();
  EXPECT_FALSE(m_marks.CountRightChanges());
  // The module-name column selected: the column command does nothing.
  m_grid->SelRow = 4;
  m_grid->SelCol = 1;
  m_grid->N10->trigger();
  EXPECT_FALSE(m_marks.CountRightChanges());
  m_grid->SelCol = 7;
  m_grid->N10->trigger();  // 打印 in every row
  for (int r = 1; r <= 32; ++r) EXPECT_EQ(Text(r, 7), "√") << r;
  m_grid->N8->trigger();  // clear row 4
  for (int c = 2; c <= 9; ++c) EXPECT_EQ(Text(4, c), "") << c;
  int added = 0, removed = 0;
  m_marks.CountRightChanges(&added, &removed);
  EXPECT_EQ(added, 31);
  EXPECT_EQ(removed, 0);
  // 清除所有权限: every cell empty; the five loaded codes are the changes left.
  m_grid->N5->trigger();
  m_marks.CountRightChanges(&added, &removed);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(removed, 5);
  m_marks.StageRightChanges(m_rights);
  EXPECT_EQ(Codes(m_rights), QStringList());
  m_grid->N4->trigger();
  m_marks.CountRightChanges(&added, &removed);
  EXPECT_EQ(added, 256);
}

}  // namespace
