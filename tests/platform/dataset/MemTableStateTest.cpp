// Closed / open-empty / rows, cursor verbs, dataset states and controls.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTableListener.h"

namespace {

using namespace plat::db;
using dstest::Ids;
using dstest::MakeTable;
using dstest::ThreeRows;
using plat::DbError;

// Walks one table through its stages: no structure, structure but closed, open without rows, and
// closed again.
TEST(MemTableStateTest, ClosedTableRefusesFieldAccessOpenEmptyOneDoesNot) {
  MemTable table;
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Eof());
  EXPECT_THROW(table.FieldByName("id"), DbError);
  EXPECT_THROW(table.First(), DbError);
  // FindField answers an unknown name with nullptr where FieldByName throws.
  EXPECT_EQ(table.FindField("id"), nullptr);

  // Setting a structure does not open the table: Structure lists two entries while FieldCount is
  // still 0.
  table.SetStructure({{"id", FieldKind::Integer}, {"name", FieldKind::String}});
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.FieldCount(), 0);
  EXPECT_EQ(table.Structure().size(), 2);
  EXPECT_THROW(table.Fields(0), DbError);

  table.OpenLoaded();
  EXPECT_EQ(table.State(), DataSetState::Browse);
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RecordCount(), 0);
  // Records count from 1, so 0 stands for no current row; Eof and Bof are then both true.
  EXPECT_EQ(table.RecNo(), 0);
  EXPECT_TRUE(table.Eof() && table.Bof());
  // Without a row, fields read as NULL: "" and 0. Edit and Delete throw, since they need a row.
  // The reference is kept on purpose to be tried again after Close.
  Field& name = table.FieldByName("NAME");
  EXPECT_TRUE(name.IsNull());
  EXPECT_EQ(name.AsString(), "");
  EXPECT_EQ(table.FieldByName("id").AsInteger(), 0);
  EXPECT_THROW(table.Edit(), DbError);
  EXPECT_THROW(table.Delete(), DbError);
  EXPECT_THROW(table.FieldByName("missing"), DbError);

  table.Close();  // a Field kept from before throws once the table is closed
  EXPECT_THROW(name.AsString(), DbError);
  EXPECT_EQ(table.RecordCount(), 0);
}

// A write in Browse state throws. In Edit state it is visible at once, and Cancel brings back the
// former value "a".
TEST(MemTableStateTest, WritesNeedEditOrInsertState) {
  auto t = ThreeRows();
  EXPECT_THROW(t->FieldByName("name").SetAsString("x"), DbError);
  t->Edit();
  EXPECT_EQ(t->State(), DataSetState::Edit);
  t->FieldByName("name").SetAsString("x");
  EXPECT_EQ(t->FieldByName("name").AsString(), "x");
  EXPECT_EQ(t->Value(0, 1), "x");  // views show the edited row
  t->Cancel();
  EXPECT_EQ(t->State(), DataSetState::Browse);
  EXPECT_EQ(t->FieldByName("name").AsString(), "a");
}

TEST(MemTableStateTest, CursorVerbsFollowTheOriginalEofBofRules) {
  auto t = ThreeRows();
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_TRUE(t->Bof());
  EXPECT_FALSE(t->Eof());
  QVector<int> walked;
  // Eof turns true only when Next is tried on the last row, so the loop body still sees id 3.
  // Prior and Bof mirror this below.
  for (t->First(); !t->Eof(); t->Next()) walked << t->FieldByName("id").AsInteger();
  EXPECT_EQ(walked, (QVector<int>{1, 2, 3}));
  EXPECT_EQ(t->RecNo(), 3);  // Next past the end stays on the last row

  walked.clear();
  for (t->Last(); !t->Bof(); t->Prior()) walked << t->FieldByName("id").AsInteger();
  EXPECT_EQ(walked, (QVector<int>{3, 2, 1}));

  t->First();
  // MoveBy returns the steps really taken: from row 1, five steps forward end at row 3 after 2,
  // with Eof set. A further step gives 0, and going back clears Eof.
  EXPECT_EQ(t->MoveBy(5), 2);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->MoveBy(1), 0);
  EXPECT_EQ(t->MoveBy(-1), -1);
  EXPECT_FALSE(t->Eof());
  t->SetRecNo(2);
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 2);
  // A row beyond the end is clamped to the last one rather than refused.
  t->GotoRow(99);
  EXPECT_EQ(t->RecNo(), 3);
}

// Matching respects case unless the third argument is true, and it compares whole values, so
// "appl" finds nothing either way.
TEST(MemTableStateTest, LocateMatchesWholeValuesAndKeepsTheCursorOnAMiss) {
  auto t =
      MakeTable({{1, "Apple", 1.0, QVariant()}, {2, "apple", 2.0, QVariant()}, {3, "pear", 3.0, QVariant()}});
  EXPECT_TRUE(t->Locate("name", "apple"));
  EXPECT_EQ(t->RecNo(), 2);
  // Found on row 1 although the cursor stood on row 2: the search starts from the first row, not
  // from the cursor.
  EXPECT_TRUE(t->Locate("NAME", "APPLE", true));
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_FALSE(t->Locate("name", "appl", true));
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_TRUE(t->Locate("id", QString("3")));  // text for a number field
  EXPECT_EQ(t->RecNo(), 3);
  EXPECT_TRUE(t->Locate("amt", 2));
  EXPECT_EQ(t->RecNo(), 2);
  // Text that is no number is a plain miss for a number field; an unknown field name, in contrast,
  // throws.
  EXPECT_FALSE(t->Locate("id", "x"));
  EXPECT_EQ(t->RecNo(), 2);
  EXPECT_THROW(t->Locate("nope", 1), DbError);
}

TEST(MemTableStateTest, AppendInsertCancelAndDeleteMoveTheCursorLikeTheOriginal) {
  auto t = ThreeRows();
  t->SetRecNo(2);
  // The blank row takes the place of the current one, pushing id 2 down, and is counted before it
  // is posted.
  t->Insert();
  EXPECT_EQ(t->State(), DataSetState::Insert);
  EXPECT_EQ(t->RecNo(), 2);
  EXPECT_EQ(t->RecordCount(), 4);
  t->Cancel();
  EXPECT_EQ(Ids(*t), (QVector<int>{1, 2, 3}));
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 2);  // back on the row current before

  t->Insert();
  t->FieldByName("id").SetAsInteger(9);
  t->Post();
  EXPECT_EQ(Ids(*t), (QVector<int>{1, 9, 2, 3}));
  EXPECT_EQ(t->RecNo(), 2);

  // Append ignores the cursor and adds at the end, as record 5.
  t->Append();
  EXPECT_EQ(t->RecNo(), 5);
  t->FieldByName("id").SetAsInteger(10);
  t->Post();
  EXPECT_EQ(Ids(*t), (QVector<int>{1, 9, 2, 3, 10}));

  // Record 2 is the inserted id 9, so deleting it moves id 2 into its place.
  t->SetRecNo(2);
  t->Delete();
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 2);  // the next row becomes current
  t->Last();
  t->Delete();
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 3);  // deleting the last row moves back
  EXPECT_EQ(Ids(*t), (QVector<int>{1, 2, 3}));
}

// Leaving a row settles its pending state: a written row is posted, while an untouched new one is
// cancelled.
TEST(MemTableStateTest, MovingEndsAPendingEditPostingOnlyWhatWasWritten) {
  auto t = ThreeRows();
  t->Edit();
  t->FieldByName("name").SetAsString("x");
  t->Next();  // posts
  EXPECT_EQ(t->State(), DataSetState::Browse);
  EXPECT_EQ(t->Value(0, 1), "x");

  t->Append();
  t->First();  // an untouched new row is dropped
  EXPECT_EQ(t->RecordCount(), 3);
  // The one change is the posted edit of the first row; the dropped row leaves no trace in the
  // log.
  EXPECT_EQ(t->ChangeCount(), 1);
}

TEST(MemTableStateTest, BeforePostMayChangeTheRowAndMayRefuseIt) {
  auto t = ThreeRows();
  // Runs inside Post while the table is still in Insert state, so it may write fields. Throwing
  // stops the post.
  t->BeforePost = [](MemTable& table) {
    if (table.FieldByName("name").AsString().isEmpty()) throw DbError("name required");
    table.FieldByName("amt").SetAsFloat(table.FieldByName("amt").AsFloat() * 2);
  };
  t->Append();
  t->FieldByName("id").SetAsInteger(4);
  EXPECT_THROW(t->Post(), DbError);
  // The refused row stays pending, so the caller can complete it and post again.
  EXPECT_EQ(t->State(), DataSetState::Insert);
  t->FieldByName("name").SetAsString("d");
  t->FieldByName("amt").SetAsFloat(1.25);
  t->Post();
  EXPECT_EQ(t->State(), DataSetState::Browse);
  // The hook doubled 1.25 once: the first attempt threw before it reached the multiplication.
  EXPECT_DOUBLE_EQ(t->FieldByName("amt").AsFloat(), 2.5);
}

// Counts what a view would be told.
struct CountingListener : MemTableListener {
  // lastRow starts at a value no row has, so a missing CursorMoved would show.
  int resets = 0, rows = 0, moves = 0, lastRow = -9;
  bool destroyed = false;
  void TableReset() override { ++resets; }
  void RowChanged(int) override { ++rows; }
  void CursorMoved(int row) override {
    ++moves;
    lastRow = row;
  }
  void TableDestroyed() override { destroyed = true; }
};

TEST(MemTableStateTest, DisabledControlsNestAndEndWithOneReset) {
  // Declared outside the block so that it outlives the table, which reports its destruction to the
  // listener when the block ends.
  CountingListener listener;
  {
    auto t = ThreeRows();
    t->AddListener(&listener);
    t->DisableControls();
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
      t->Edit();
      t->FieldByName("amt").SetAsFloat(5);
      t->Post();
    }
    t->Append();
    t->Cancel();
    // The calls nest: this one lowers the depth from two to one and nothing is sent yet. The
    // second sends the single reset.
    t->EnableControls();
    EXPECT_EQ(listener.resets + listener.rows + listener.moves, 0);
    t->EnableControls();
    EXPECT_EQ(listener.resets, 1);
    EXPECT_EQ(listener.rows, 0);
    // Cancel returned the cursor from the dropped row to the last one, which is row 2 counted from
    // 0.
    EXPECT_EQ(listener.lastRow, 2);
    t->First();
    EXPECT_EQ(listener.lastRow, 0);
    t->Edit();
    t->FieldByName("amt").SetAsFloat(6);
    // One notification for the field write; entering Edit state adds none.
    EXPECT_EQ(listener.rows, 1);
  }
  EXPECT_TRUE(listener.destroyed);
}

}  // namespace
