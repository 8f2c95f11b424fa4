// Change-log sequences against the Delta they leave.
#include <gtest/gtest.h>

#include <functional>

#include "TableFixture.h"
#include "platform/base/AppException.h"

namespace {

using namespace plat::db;
using dstest::Ids;
using dstest::ThreeRows;

// A Delta row cut down to what the cases compare. The defaulted equality lets two whole vectors be
// compared, so a wrong order of rows fails just as a wrong value does.
struct DeltaRow {
  UpdateStatus status;
  int id;
  QString name;
  bool operator==(const DeltaRow&) const = default;
};

// GoogleTest uses this to print the rows of a failed comparison; the status appears as its number.
std::ostream& operator<<(std::ostream& os, const DeltaRow& r) {
  return os << "{" << int(r.status) << "," << r.id << "," << r.name.toStdString() << "}";
}

struct LogCase {
  const char* name;
  std::function<void(MemTable&)> steps;  // on the three rows (1,a) (2,b) (3,c), first row current
  // The rows expected in Delta, in log order. Their count is also the expected ChangeCount.
  std::vector<DeltaRow> delta;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

// recNo is a 1-based place in the current view, not an id. The cursor stays on the edited row, and
// some cases call Delete right after for that reason.
void SetName(MemTable& t, int recNo, const QString& name) {
  t.SetRecNo(recNo);
  t.Edit();
  t.FieldByName("name").SetAsString(name);
  t.Post();
}

// The new row stays current after Post, so a following Delete removes this one.
void AppendRow(MemTable& t, int id, const QString& name) {
  t.Append();
  t.FieldByName("id").SetAsInteger(id);
  t.FieldByName("name").SetAsString(name);
  t.Post();
}

class ChangeLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(ChangeLogTest, DeltaHoldsTheChangedRowsInLogOrder) {
  auto t = ThreeRows();
  GetParam().steps(*t);
  // Delta is read before State and ChangeCount because it posts or cancels an open edit. In
  // EditInProgressIsPosted the count of 1 comes from that posting.
  MemTable delta = t->Delta();
  EXPECT_EQ(t->State(), DataSetState::Browse);  // reading Delta ends a pending edit
  EXPECT_EQ(t->ChangeCount(), int(GetParam().delta.size()));

  std::vector<DeltaRow> rows;
  for (delta.First(); !delta.Eof(); delta.Next()) {
    rows.push_back(
        {delta.RowUpdateStatus(), delta.FieldByName("id").AsInteger(), delta.FieldByName("name").AsString()});
  }
  EXPECT_EQ(rows, GetParam().delta);
}

using S = UpdateStatus;

INSTANTIATE_TEST_SUITE_P(
    Sequences, ChangeLogTest,
    ::testing::Values(
        LogCase{"Nothing", [](MemTable&) {}, {}},
        LogCase{"EditOne", [](MemTable& t) { SetName(t, 2, "x"); }, {{S::Modified, 2, "x"}}},
        LogCase{"EditSameRowTwice",
                [](MemTable& t) {
                  // Both edits fall into one log entry that holds the last value.
                  SetName(t, 2, "x");
                  SetName(t, 2, "y");
                },
                {{S::Modified, 2, "y"}}},
        LogCase{"EditToTheSameValue", [](MemTable& t) { SetName(t, 2, "b"); }, {}},
        LogCase{"AppendOne", [](MemTable& t) { AppendRow(t, 4, "d"); }, {{S::Inserted, 4, "d"}}},
        LogCase{"AppendThenDeleteCancelsOut",
                [](MemTable& t) {
                  AppendRow(t, 4, "d");
                  t.Delete();
                },
                {}},
        LogCase{"AppendEditedStaysInserted",
                [](MemTable& t) {
                  // The appended row is the fourth record, so here recNo 4 and id 4 are the same
                  // row.
                  AppendRow(t, 4, "d");
                  SetName(t, 4, "e");
                },
                {{S::Inserted, 4, "e"}}},
        LogCase{"DeleteLoadedRow", [](MemTable& t) { t.Delete(); }, {{S::Deleted, 1, "a"}}},
        LogCase{"DeleteEditedRowShowsStoredValues",
                [](MemTable& t) {
                  SetName(t, 2, "x");
                  t.Delete();
                },
                {{S::Deleted, 2, "b"}}},
        LogCase{"EditInProgressIsPosted",
                [](MemTable& t) {
                  // Post is left out on purpose of the case: the Delta call in the test body has
                  // to finish this edit.
                  t.Edit();
                  t.FieldByName("name").SetAsString("x");
                },
                {{S::Modified, 1, "x"}}},
        LogCase{"UntouchedEditIsCancelled", [](MemTable& t) { t.Edit(); }, {}},
        LogCase{"UntouchedAppendIsCancelled", [](MemTable& t) { t.Append(); }, {}},
        LogCase{"LogOrderIsTheOrderOfFirstChange",
                [](MemTable& t) {
                  SetName(t, 3, "z");
                  t.SetRecNo(1);
                  t.Delete();
                  AppendRow(t, 4, "d");
                  // Places have shifted by now: with id 1 deleted and id 4 appended, the view is
                  // 2, 3, 4. The row is therefore sought by id.
                  t.Locate("id", 2);
                  t.Edit();
                  t.FieldByName("name").SetAsString("y");
                  // Moving to record 2 posts the open edit of id 2 with "y". Then id 3 changes
                  // from "z" to "w" but keeps its first place in the log.
                  SetName(t, 2, "w");  // the row of id 3, already logged first
                },
                {{S::Modified, 3, "w"}, {S::Deleted, 1, "a"}, {S::Inserted, 4, "d"}, {S::Modified, 2, "y"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeLogTest2, AFreshTableShowsDeletedRowsOnlyWhenAsked) {
  auto t = ThreeRows();
  SetName(*t, 2, "x");
  t->SetRecNo(3);
  t->Delete();
  MemTable fresh;
  // The Delta brings its row statuses along, while the fresh table applies its own default choice
  // of visible statuses.
  fresh.AssignData(t->Delta());
  EXPECT_EQ(Ids(fresh), (QVector<int>{2}));
  fresh.SetFilterChanges(fresh.FilterChanges() | StatusBit(UpdateStatus::Deleted));
  EXPECT_EQ(Ids(fresh), (QVector<int>{2, 3}));
  // The argument counts view rows from 0, so 1 is the row of id 3.
  EXPECT_EQ(fresh.RowUpdateStatus(1), UpdateStatus::Deleted);
}

TEST(ChangeLogTest2, MergeKeepsTheRowsCancelUpdatesRestoresTheStoredOnes) {
  // One change of each kind: id 1 modified, id 2 deleted, id 4 inserted.
  auto edit = [](MemTable& t) {
    SetName(t, 1, "x");
    t.SetRecNo(2);
    t.Delete();
    AppendRow(t, 4, "d");
  };
  auto merged = ThreeRows();
  edit(*merged);
  merged->MergeChangeLog();
  EXPECT_EQ(merged->ChangeCount(), 0);
  EXPECT_EQ(Ids(*merged), (QVector<int>{1, 3, 4}));
  EXPECT_EQ(merged->Value(0, 1), "x");
  // View row 2 is id 4. It was inserted, and merging makes it count as a stored row.
  EXPECT_EQ(merged->RowUpdateStatus(2), UpdateStatus::Unmodified);
  merged->SetFilterChanges(kVisibleRows | StatusBit(UpdateStatus::Deleted));
  EXPECT_EQ(merged->RecordCount(), 3);  // the deleted row is gone for good

  auto cancelled = ThreeRows();
  edit(*cancelled);
  cancelled->CancelUpdates();
  EXPECT_EQ(cancelled->ChangeCount(), 0);
  EXPECT_EQ(Ids(*cancelled), (QVector<int>{1, 2, 3}));
  EXPECT_EQ(cancelled->Value(0, 1), "a");
  // The cursor stood on the appended row, which is gone now, so it has to land on a row that
  // exists.
  EXPECT_EQ(cancelled->RecNo(), 1);
}

}  // namespace
