// Sort specs and filter texts: parsing and the rows they leave.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "platform/base/AppException.h"
#include "platform/dataset/RowView.h"
#include "platform/dataset/SortSpec.h"

namespace {

using namespace plat::db;
using dstest::Ids;
using dstest::MakeTable;
using plat::DbError;

// Four keys come out of five parts: the blank part between the two semicolons is skipped and
// blanks around a name are dropped. The option letters are read in either case: D sorts
// descending, N ignores case, and A leaves the key ascending.
TEST(SortSpecTest, ParsesFieldsAndOptions) {
  const SortSpec spec(" f1 ; f2:D;f3:AN;;f4:dn ");
  ASSERT_EQ(spec.Keys().size(), 4);
  EXPECT_EQ(spec.Keys()[0].field, "f1");
  EXPECT_FALSE(spec.Keys()[0].descending || spec.Keys()[0].caseInsensitive);
  EXPECT_TRUE(spec.Keys()[1].descending);
  EXPECT_FALSE(spec.Keys()[1].caseInsensitive);
  EXPECT_TRUE(!spec.Keys()[2].descending && spec.Keys()[2].caseInsensitive);
  EXPECT_TRUE(spec.Keys()[3].descending && spec.Keys()[3].caseInsensitive);
  EXPECT_TRUE(SortSpec("").IsEmpty());
  // An unknown option letter and a key without a field name are errors, unlike a blank part, which
  // is passed over.
  EXPECT_THROW(SortSpec("f1:X"), DbError);
  EXPECT_THROW(SortSpec(":D"), DbError);
}

// (id, name, amt, day) rows chosen so that text order, value order and
// case order differ.
std::unique_ptr<MemTable> SortRows() {
  // The ids follow the load order, so rows with equal keys must come out with rising ids. As text,
  // 10 and 100 would sort before 9; by value 9 comes first.
  return MakeTable({{1, "b", 10.0, QDate(2024, 2, 1)},
                    {2, "B", 9.0, QVariant()},
                    {3, "a", QVariant(), QDate(2023, 12, 31)},
                    {4, "b", 9.0, QDate(2024, 1, 5)},
                    {5, "A", 100.0, QDate(2024, 1, 5)}});
}

struct SortCase {
  const char* spec;
  QVector<int> ids;
};

class SortOrderTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortOrderTest, OrdersTheViewStably) {
  auto t = SortRows();
  t->SetIndexFieldNames(GetParam().spec);
  EXPECT_EQ(Ids(*t), GetParam().ids);
}

// Descending order does not reverse ties: under amt:D the two rows with 9 stay as 2, 4, and the
// NULL moves to the end. In day;id:D the second key decides only between ids 5 and 4, which share
// 2024-01-05.
INSTANTIATE_TEST_SUITE_P(
    Specs, SortOrderTest,
    ::testing::Values(SortCase{"", {1, 2, 3, 4, 5}},
                      SortCase{"amt", {3, 2, 4, 1, 5}},  // NULL first, numbers by value, stable
                      SortCase{"amt:D", {5, 1, 2, 4, 3}},
                      SortCase{"name", {5, 2, 3, 1, 4}},    // UTF-16 order: upper case first
                      SortCase{"name:N", {3, 5, 1, 2, 4}},  // without case, stable
                      SortCase{"name:AN;amt:D", {5, 3, 1, 2, 4}}, SortCase{"day;id:D", {2, 3, 5, 4, 1}}));

TEST(SortSpecTest, TheCurrentRowStaysAndUnknownFieldsAreRefused) {
  auto t = SortRows();
  t->SetRecNo(2);  // id 2
  t->SetIndexFieldNames("amt:D");
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 2);
  // RecNo counts from 1 within the sorted view, here 5, 1, 2, 4, 3, so id 2 is now third.
  EXPECT_EQ(t->RecNo(), 3);
  EXPECT_THROW(t->SetIndexFieldNames("nope"), DbError);
  EXPECT_EQ(t->IndexFieldNames(), "amt:D");
  // The first record is id 5 with amt 100. Set to 0 it sorts after both 9s but before the NULL,
  // and the cursor follows it to fourth place.
  t->SetRecNo(1);
  t->Edit();
  t->FieldByName("amt").SetAsFloat(0);  // a posted row takes its sorted place
  t->Post();
  EXPECT_EQ(Ids(*t), (QVector<int>{1, 2, 4, 5, 3}));
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 5);
}

// Rows with the columns the filters of the program use.
std::unique_ptr<MemTable> FilterRows() {
  auto t = std::make_unique<MemTable>();
  t->SetStructure({{"id", FieldKind::Integer},
                   {"a1", FieldKind::Float},
                   {"a2", FieldKind::Integer},
                   {"showflag", FieldKind::Integer},
                   {"dfileuid", FieldKind::String},
                   {"filetype", FieldKind::String},
                   {"billdate", FieldKind::Date}});
  t->AppendLoadedRow({1, 0.0, 0, 1, "AB12", ".mp4", QDate(2024, 1, 1)});
  t->AppendLoadedRow({2, 0.5, 0, 0, "O'K", ".JPG", QDate(2024, 2, 1)});
  t->AppendLoadedRow({3, QVariant(), 3, 1, "ab12", ".Wav", QVariant()});
  t->AppendLoadedRow({4, QVariant(), QString(""), QVariant(), QVariant(), QVariant(), QDate(2024, 3, 1)});
  t->OpenLoaded();
  return t;
}

struct FilterCase {
  const char* text;
  QVector<int> ids;
};

// GoogleTest finds this overload through the namespace of FilterCase, so a failing case is shown
// by its filter text.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.text; }

class FilterTextTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTextTest, KeepsTheMatchingRows) {
  auto t = FilterRows();
  t->SetFilterText(GetParam().text);
  t->SetFiltered(true);
  EXPECT_EQ(Ids(*t), GetParam().ids);
}

// NOT binds tighter than AND: taken over the whole of showflag=1 and id>1, it would also keep row
// 1. AND binds tighter than OR, so the last case needs its brackets; without them row 3 would pass
// through id=3. Comparing with = respects case, so 'AB12' misses the ab12 of row 3.
INSTANTIATE_TEST_SUITE_P(
    Forms, FilterTextTest,
    ::testing::Values(FilterCase{"a1<>0 or a2<>0", {2, 3}}, FilterCase{"(showflag=1)", {1, 3}},
                      FilterCase{"SHOWFLAG = 1 AND a2 >= 3", {3}}, FilterCase{"(dfileuid='AB12')", {1}},
                      FilterCase{"dfileuid='O''K'", {2}},
                      FilterCase{"upper(filetype)='.MP4' or upper(filetype)='.WAV' or upper(filetype)='.AVI'",
                                 {1, 3}},
                      FilterCase{"lower(dfileuid)='ab12'", {1, 3}},
                      FilterCase{"not (showflag=1) and id>1", {2, 4}},  // NULL fails showflag=1, so NOT holds
                      FilterCase{"a1 >= 0.25", {2}}, FilterCase{"a1 < -1 or id = 4", {4}},
                      FilterCase{"billdate>='2024-02-01'", {2, 4}},
                      FilterCase{"showflag is null or a1 is not null", {1, 2, 4}},
                      FilterCase{"(id=1 or id=2) and (a1=0 or id=3)", {1}}));

TEST(FilterTextTest, BadTextIsRefusedAndLeavesTheFilterAsItWas) {
  auto t = FilterRows();
  // A valid filter is in force first, so a refused text that cleared or half replaced it would
  // show in the rows checked at the end.
  t->SetFilterText("id>1");
  t->SetFiltered(true);
  for (const char* bad : {"id <>", "id = 'x", "(id=1", "id == 1", "id 1", "upper(id", "id=1 or", "id=1)",
                          "id @ 1", "is null"}) {
    EXPECT_THROW(t->SetFilterText(bad), DbError) << bad;
  }
  // This text is well formed; only the field name is unknown.
  EXPECT_THROW(t->SetFilterText("nope=1"), DbError);
  EXPECT_EQ(t->FilterText(), "id>1");
  EXPECT_EQ(Ids(*t), (QVector<int>{2, 3, 4}));
}

TEST(FilterTextTest, FilterSwitchesKeepTheCurrentRowWhenTheViewHoldsIt) {
  auto t = FilterRows();
  t->SetFilterText("showflag=1");
  t->SetRecNo(2);
  t->SetFiltered(true);  // row 2 is hidden: the first row becomes current
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 1);
  // The filtered view holds ids 1 and 3, so id 3 is record 2 here and record 3 once the filter is
  // off.
  EXPECT_TRUE(t->Locate("id", 3));
  EXPECT_EQ(t->RecNo(), 2);
  EXPECT_EQ(t->RecordCount(), 2);
  t->SetFiltered(false);  // the viewer leaves the table unfiltered on the row it showed
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 3);
  EXPECT_EQ(t->RecNo(), 3);
}

TEST(FilterTextTest, TheFilterSurvivesReloadsAndTypedPredicatesWork) {
  auto t = FilterRows();
  t->SetFilterText("a2<>0");
  t->SetFiltered(true);
  MemTable copy;
  copy.AssignData(*t);
  t->AssignData(copy);
  EXPECT_EQ(Ids(*t), (QVector<int>{3}));

  // The predicate takes the place of the text, under which only id 3 was left. Filtering stays
  // switched on, so row 4, whose filetype is NULL, remains hidden.
  t->SetFilter([](const RowView& row) { return row.AsString("filetype").startsWith('.'); });
  EXPECT_EQ(t->FilterText(), "");
  EXPECT_EQ(Ids(*t), (QVector<int>{1, 2, 3}));
}

}  // namespace
