// Summary kinds and formats, cell texts per editor kind, and the cell colour schemes.
#include <gtest/gtest.h>

#include <ostream>

#include "GridFixture.h"
#include "platform/dataset/MemTableModel.h"
#include "platform/grid/CellFontColor.h"
#include "platform/grid/CellText.h"
#include "platform/grid/GroupingProxy.h"

using namespace plat::ui;

namespace {

// One footer case: the numeric code of a summary kind, its format and the whole text the footer
// must show.
struct SummaryCase {
  int code;
  const char* format;
  const char* expected;
};

// GoogleTest finds this by its name and parameter type, so a failing case is reported by code and
// format instead of raw bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) {
  *os << "code " << c.code << " format '" << c.format << "'";
}

class SummaryKinds : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryKinds, FooterShowsTheKindThroughItsFormat) {
  const SummaryCase& c = GetParam();
  // Amounts 3.5, -1, NULL, 10: four rows, three values.
  auto table = gridtest::MakeBills(
      {{1, "a", "x", 3.5, 0}, {2, "a", "x", -1.0, 0}, {3, "a", "x", QVariant(), 0}, {4, "a", "x", 10.0, 0}});
  plat::db::MemTableModel source(table.get());
  GroupingProxy proxy;
  proxy.SetSourceModel(&source);
  GridColumn amount;
  amount.field = "amount";
  amount.kind = ColumnEditorKind::Currency;
  amount.displayFormat = "#,##0.00";
  // The column's own mask is given as well, since an item with an empty format falls back on it.
  // There are no grouping columns, so the footer runs over all four rows; amount is proxy column
  // 1, behind the indicator.
  proxy.SetLayout({{amount, 0}}, {}, {{"amount", SummaryKindFromCode(c.code), false, c.format}}, {});
  EXPECT_EQ(proxy.FooterText(1), c.expected) << "code " << c.code << " format " << c.format;
}

// The NULL amount tells the kinds apart: the count takes all 4 rows, while the average divides by
// the three values, 12.5 / 3 = 4.17 and not 12.5 / 4 = 3.13. Codes outside 1 to 5, negative ones
// included, end in the average.
INSTANTIATE_TEST_SUITE_P(Table, SummaryKinds,
                         ::testing::Values(SummaryCase{1, "0", "4"},         // count of rows
                                           SummaryCase{2, "0.00", "10.00"},  // max
                                           SummaryCase{3, "0.00", "-1.00"},  // min
                                           SummaryCase{4, "0.00", ""},       // none: the cell stays empty
                                           SummaryCase{5, "0.00", "12.50"},  // sum
                                           SummaryCase{0, "0.00", "4.17"},   // other codes: average of values
                                           SummaryCase{7, "0.000", "4.167"}, SummaryCase{-3, "0.00", "4.17"},
                                           SummaryCase{5, "", "12.50"},     // no format: the column's mask
                                           SummaryCase{1, "合计", "合计"},  // label formats stand alone
                                           SummaryCase{5, "小计", "小计"}));

struct TextCase {
  ColumnEditorKind kind;
  QString format;
  QVariant value;
  QString expected;
};

TEST(CellText, EachEditorKindShowsItsText) {
  // Every column below gets this list. It knows value 2 only, so state 0 finds no caption.
  const QList<ImageComboItem> voidOnly{{2, "已作废", 2}};
  // In date masks "mm" is the month and "nn" the minute, so 8:05 on 9 March gives "03" and "05".
  // An empty mask yields the ISO date. A blob shows its text up to the first line break, and image
  // bytes show no text.
  const TextCase cases[] = {
      {ColumnEditorKind::Text, "", 2.5, "2.5"},
      {ColumnEditorKind::Text, "", QVariant(), ""},
      {ColumnEditorKind::Currency, "#,##0.00", 1234.5, "1,234.50"},
      {ColumnEditorKind::Calc, "0.0000", -0.125, "-0.1250"},
      {ColumnEditorKind::Date, "", QDate(2024, 3, 9), "2024-03-09"},
      {ColumnEditorKind::Date, "yyyy.mm.dd hh:nn", QDateTime(QDate(2024, 3, 9), QTime(8, 5)),
       "2024.03.09 08:05"},
      {ColumnEditorKind::Blob, "", QString("first line\r\nsecond"), "first line"},
      {ColumnEditorKind::Image, "", QByteArray("\x89PNG"), ""},
      {ColumnEditorKind::ImageCombo, "", 2, "已作废"},
      {ColumnEditorKind::ImageCombo, "", 0, ""},  // an unmatched state shows nothing
  };
  for (const TextCase& c : cases) {
    GridColumn column;
    column.kind = c.kind;
    column.displayFormat = c.format;
    column.items = voidOnly;
    // The kind is an enum class, which a stream does not print, hence the cast.
    EXPECT_EQ(ColumnDisplayText(column, c.value), c.expected)
        << int(c.kind) << " " << c.value.toString().toStdString();
  }
}

struct ColourCase {
  int scheme;
  QString text;
  QColor expected;
};

TEST(CellFontColor, SchemesColourBySignOrStateAndAlwaysBold) {
  const CellColors colours;
  // A marker colour: where a case expects it back, the scheme must have left the text colour
  // alone.
  const QColor unchanged(1, 2, 3);
  // Scheme 7 tells negative, zero and positive apart. Scheme 2 only singles out negatives, so text
  // that is no number and empty text count as not negative. Scheme 6 compares states, and 5
  // matches none of them. Note that cellColor4 marks negatives in schemes 2 and 7 but positives in
  // 8.
  const ColourCase cases[] = {
      {7, "-0.5", colours.cellColor4},
      {7, "0", colours.cellColor5},
      {7, "12", BalanceGreen()},
      {8, "150", colours.cellColor4},
      {8, "-3", colours.cellColor12},
      {2, "-1", colours.cellColor4},
      {2, "abc", colours.cellColor5},
      {2, "", colours.cellColor5},
      {6, "2", VoidGrey()},
      {6, "0", StateOrange()},
      {6, "1", StateGreen()},
      {6, "5", unchanged},
      {3, "-9", unchanged},
  };
  for (const ColourCase& c : cases) {
    CellStyle style;
    style.textColor = unchanged;
    ApplyCellFontColor(style, c.scheme, c.text, colours);
    EXPECT_EQ(style.textColor, c.expected) << c.scheme << " " << c.text.toStdString();
    // Bold is set even where the colour stays, as for state 5 in scheme 6 or for scheme 3.
    EXPECT_TRUE(style.bold);
  }
}

}  // namespace
