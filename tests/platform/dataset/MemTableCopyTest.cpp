// Data := source.Data and CopyDataSet.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "platform/base/AppException.h"

namespace {

using namespace plat::db;
using dstest::Ids;
using dstest::MakeTable;
using dstest::ThreeRows;
using plat::DbError;

// The filter amt<>0 passes row 1 (1.5) but neither row 2 (0) nor row 3, whose amt is NULL, so the
// target shows id 1 alone.
TEST(MemTableCopyTest, AssignDataIsADeepCopyThatKeepsTheTargetsFilter) {
  auto source = ThreeRows();
  source->Last();
  MemTable target;
  // Set while the target has no fields yet; the filter takes effect when AssignData brings rows
  // in.
  target.SetFilterText("amt<>0");
  target.SetFiltered(true);
  target.AssignData(*source);
  EXPECT_TRUE(target.Active());
  EXPECT_EQ(Ids(target), (QVector<int>{1}));
  // The target starts on its own first row and does not take over the source cursor, which stays
  // on 3.
  EXPECT_EQ(target.RecNo(), 1);
  target.SetFiltered(false);
  target.Edit();
  target.FieldByName("name").SetAsString("changed");
  target.Post();
  // Reads the source after the target's edit was posted: shared rows would show "changed" here.
  EXPECT_EQ(source->Value(0, 1), "a");
  EXPECT_EQ(source->RecNo(), 3);
  EXPECT_EQ(target.FieldByName("name").AsString(), "changed");
}

// The delete removes id 1 and logs one change. The target's descending order then applies to the
// rows taken over, giving 3, 2.
TEST(MemTableCopyTest, TakeDataMovesTheRowsAndClosesTheSource) {
  auto source = ThreeRows();
  source->Delete();  // the change log travels with the rows
  MemTable target;
  target.SetIndexFieldNames("id:D");
  target.TakeData(std::move(*source));
  // std::move is only a cast; TakeData is what leaves the source closed and empty, and that state
  // may be relied on.
  EXPECT_FALSE(source->Active());
  EXPECT_EQ(source->RecordCount(), 0);
  EXPECT_EQ(Ids(target), (QVector<int>{3, 2}));
  EXPECT_EQ(target.ChangeCount(), 1);
  EXPECT_EQ(target.RecNo(), 1);
}

TEST(MemTableCopyTest, AFailedLoadLeavesTheTargetClosed) {
  MemTable target;
  // An unknown field name is accepted while the table is closed and fails only when data is
  // loaded.
  target.SetFilterText("missing=1");
  target.SetFiltered(true);
  EXPECT_THROW(target.AssignData(*ThreeRows()), DbError);
  EXPECT_FALSE(target.Active());
  EXPECT_THROW(target.FieldByName("id"), DbError);

  // Assigning from a closed table is no error: it closes a target that was open.
  MemTable closedSource;
  auto open = ThreeRows();
  open->AssignData(closedSource);
  EXPECT_FALSE(open->Active());
}

TEST(MemTableCopyTest, CopyDataSetWithStructureTakesEveryRowFromTheStart) {
  auto source = ThreeRows();
  source->Last();
  MemTable target;
  target.CopyDataSet(*source, coStructure | coRestart | coAppend);
  EXPECT_EQ(target.Structure().size(), 4);
  EXPECT_EQ(Ids(target), (QVector<int>{1, 2, 3}));
  EXPECT_EQ(target.RecNo(), 1);
  // Copied rows count as new ones, so they enter the change log.
  EXPECT_EQ(target.RowUpdateStatus(), UpdateStatus::Inserted);
  EXPECT_EQ(source->RecNo(), 3);  // the source cursor did not move

  // Without coRestart the copy starts at the source's current row, here the third, so one row
  // arrives.
  MemTable fromCurrent;
  fromCurrent.CopyDataSet(*source, coStructure);
  EXPECT_EQ(Ids(fromCurrent), (QVector<int>{3}));
}

// Fields pair up by name regardless of case: "name" fills "NAME", and the integer id 3 becomes the
// text "3". "extra" has no partner and stays NULL. The loaded "keep" row is not a change, so the
// count is 3 and not 4.
TEST(MemTableCopyTest, CopyDataSetIntoAnExistingStructureMatchesNamesAndConverts) {
  auto target = std::make_unique<MemTable>();
  target->SetStructure(
      {{"NAME", FieldKind::String}, {"id", FieldKind::String}, {"extra", FieldKind::Integer}});
  target->AppendLoadedRow({"keep", "0", 7});
  target->OpenLoaded();
  target->CopyDataSet(*ThreeRows(), coRestart | coAppend);
  ASSERT_EQ(target->RecordCount(), 4);
  EXPECT_EQ(target->Value(0, 0), "keep");
  EXPECT_EQ(target->Value(3, 0), "c");
  EXPECT_EQ(target->Value(3, 1), "3");  // integer copied into a text field
  EXPECT_FALSE(target->Value(3, 2).isValid());
  EXPECT_EQ(target->ChangeCount(), 3);

  target->CopyDataSet(*ThreeRows(), coRestart);  // without coAppend the old rows go
  EXPECT_EQ(target->RecordCount(), 3);

  // Without coStructure the target must bring its own structure, so a closed table refuses the
  // copy.
  MemTable closed;
  EXPECT_THROW(closed.CopyDataSet(*ThreeRows(), coRestart), DbError);
}

// Fields must work against the table they now belong to after a return by value and a move.
// Writing "y" through the moved table leaves "x" in the table that produced the delta.
TEST(MemTableCopyTest, ATableReturnedByValueKeepsWorkingFields) {
  auto t = ThreeRows();
  t->Edit();
  t->FieldByName("name").SetAsString("x");
  t->Post();
  MemTable delta = t->Delta();
  MemTable moved = std::move(delta);
  Field& name = moved.FieldByName("name");
  EXPECT_EQ(name.AsString(), "x");
  moved.Edit();
  name.SetAsString("y");
  moved.Post();
  EXPECT_EQ(moved.Value(0, 1), "y");
  EXPECT_EQ(t->Value(0, 1), "x");
}

}  // namespace
