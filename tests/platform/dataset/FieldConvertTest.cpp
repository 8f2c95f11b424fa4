// Field reads and writes of every kind, through a one-column table.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"

namespace {

using plat::ConvertError;
using plat::db::Field;
using plat::db::FieldKind;
using plat::db::MemTable;

// Builds an open table with one row and one field "f". The structure has to be set before the row
// goes in, and OpenLoaded comes last, since field access on a closed table throws. The value is
// handed to AppendLoadedRow and not to a Field setter, which lets a case put text such as "" into
// an Integer field. The caller owns the table and must keep it alive while using a Field& taken
// from it.
std::unique_ptr<MemTable> OneCell(FieldKind kind, const QVariant& value) {
  auto table = std::make_unique<MemTable>();
  table->SetStructure({{"f", kind}});
  table->AppendLoadedRow({value});
  table->OpenLoaded();
  return table;
}

// nullopt = the reading throws ConvertError.
struct ReadCase {
  // Becomes the test name suffix, so gtest needs it unique within the suite and made of letters,
  // digits or underscores.
  const char* name;
  FieldKind kind;
  QVariant stored;
  QString asString;
  // An expected 0, 0.0 or false is a value to compare, while nullopt asks for the exception.
  // AsString has no such option because text reading is expected to succeed for each kind listed
  // here.
  std::optional<int> asInteger;
  std::optional<double> asFloat;
  std::optional<bool> asBoolean;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ReadCase.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FieldReadTest : public ::testing::TestWithParam<ReadCase> {};

// Reads one cell four ways through the same Field, so a reading that throws also must not spoil
// the ones after it.
TEST_P(FieldReadTest, ReadsAsTheOriginalFields) {
  const ReadCase& c = GetParam();
  auto table = OneCell(c.kind, c.stored);
  Field& f = table->Fields(0);
  EXPECT_EQ(f.AsString(), c.asString);
  // Tests whether an expectation is present, not its value: an expected 0 still takes the
  // comparing branch.
  if (c.asInteger) {
    EXPECT_EQ(f.AsInteger(), *c.asInteger);
  } else {
    EXPECT_THROW(f.AsInteger(), ConvertError);
  }
  if (c.asFloat) {
    // Compares within a few units in the last place, as 0.1 + 0.2 is not exactly 0.3 in binary.
    EXPECT_DOUBLE_EQ(f.AsFloat(), *c.asFloat);
  } else {
    EXPECT_THROW(f.AsFloat(), ConvertError);
  }
  // The optional converts to true even when it holds false, so the dereference below is what
  // yields the expected boolean.
  if (c.asBoolean) {
    EXPECT_EQ(f.AsBoolean(), *c.asBoolean);
  } else {
    EXPECT_THROW(f.AsBoolean(), ConvertError);
  }
}

// Serials count days from 1899-12-30 as day 0, with the time of day as the fraction: noon on this
// date is 36526.5, and a bare 06:00 is 0.25.
const QDate kY2k(2000, 1, 1);  // day serial 36526
const auto no = std::nullopt;

// Values run in the order of the ReadCase members. NULL reads as "", 0, 0.0 and false, and so does
// empty text in a number field, but empty text in a String field throws for both numbers. Integer
// reading rounds halves to even: 2.5 gives 2, 3.5 gives 4. Text output keeps 15 digits, so 0.1 +
// 0.2 shows "0.3"; its integer is 0, yet it is true because it is not zero. " $1F" is hex, 16 + 15
// = 31, for integers but no float. "tR" is true as a prefix of "true" in either case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldReadTest,
    ::testing::Values(ReadCase{"NullInteger", FieldKind::Integer, QVariant(), "", 0, 0.0, false},
                      ReadCase{"NullString", FieldKind::String, QVariant(), "", 0, 0.0, false},
                      ReadCase{"NullDate", FieldKind::Date, QVariant(), "", 0, 0.0, false},
                      ReadCase{"EmptyTextInInteger", FieldKind::Integer, QString(""), "", 0, 0.0, false},
                      ReadCase{"EmptyTextInFloat", FieldKind::Float, QString(""), "", 0, 0.0, false},
                      ReadCase{"Integer", FieldKind::Integer, 42, "42", 42, 42.0, true},
                      ReadCase{"IntegerZero", FieldKind::Integer, 0, "0", 0, 0.0, false},
                      ReadCase{"NegativeInteger", FieldKind::Integer, -7, "-7", -7, -7.0, true},
                      ReadCase{"Int64", FieldKind::Int64, qint64(123456), "123456", 123456, 123456.0, true},
                      ReadCase{"FloatZero", FieldKind::Float, 0.0, "0", 0, 0.0, false},
                      ReadCase{"FloatHalfToEvenDown", FieldKind::Float, 2.5, "2.5", 2, 2.5, true},
                      ReadCase{"FloatHalfToEvenUp", FieldKind::Float, 3.5, "3.5", 4, 3.5, true},
                      ReadCase{"FloatFifteenDigits", FieldKind::Float, 0.1 + 0.2, "0.3", 0, 0.1 + 0.2, true},
                      ReadCase{"FloatTiny", FieldKind::Float, -0.00001, "-1E-5", 0, -0.00001, true},
                      ReadCase{"BooleanTrue", FieldKind::Boolean, true, "True", 1, 1.0, true},
                      ReadCase{"BooleanFalse", FieldKind::Boolean, false, "False", 0, 0.0, false},
                      ReadCase{"Date", FieldKind::Date, kY2k, "2000-01-01", no, 36526.0, no},
                      ReadCase{"DateTimeWithTime", FieldKind::DateTime, QDateTime(kY2k, QTime(12, 0)),
                               "2000-01-01 12:00:00", no, 36526.5, no},
                      ReadCase{"DateTimeMidnight", FieldKind::DateTime, QDateTime(kY2k, QTime(0, 0)),
                               "2000-01-01", no, 36526.0, no},
                      ReadCase{"Time", FieldKind::Time, QTime(6, 0), "06:00:00", no, 0.25, no},
                      ReadCase{"TextNumber", FieldKind::String, "12", "12", 12, 12.0, no},
                      ReadCase{"TextBlankAndHex", FieldKind::String, " $1F", " $1F", 31, no, no},
                      ReadCase{"TextDecimal", FieldKind::String, "1.5", "1.5", no, 1.5, no},
                      ReadCase{"TextTruePrefix", FieldKind::String, "tR", "tR", no, no, true},
                      ReadCase{"TextFalseWord", FieldKind::String, "FALSE", "FALSE", no, no, false},
                      ReadCase{"TextEmpty", FieldKind::String, "", "", no, no, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Shares the suite name with the parameterized tests without a clash, because those register under
// the Kinds/ prefix.
TEST(FieldReadTest, NullDateTimeReadsDayZeroAndTextDatesParse) {
  // The temporary table lives until the end of the full expression, long enough for the reading
  // through its Field.
  EXPECT_EQ(OneCell(FieldKind::DateTime, QVariant())->Fields(0).AsDateTime(),
            QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  EXPECT_EQ(OneCell(FieldKind::String, "2024-01-02 03:04:05")->Fields(0).AsDateTime(),
            QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
  EXPECT_EQ(OneCell(FieldKind::Date, QDate(2024, 1, 2))->Fields(0).AsDateTime(),
            QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
  // Dates in text need dashes; slashes are refused rather than guessed at.
  EXPECT_THROW(OneCell(FieldKind::String, "2024/01/02")->Fields(0).AsDateTime(), ConvertError);
}

TEST(FieldReadTest, BadTextNamesTheValueInTheMessage) {
  auto table = OneCell(FieldKind::String, "abc");
  // A try block instead of EXPECT_THROW, because the message itself is checked. FAIL covers the
  // path on which nothing is thrown, which would otherwise pass silently.
  try {
    table->Fields(0).AsInteger();
    FAIL() << "no ConvertError";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
}

// A write on a stored 0/"" cell; an invalid expected value means NULL,
// nullopt means the write throws ConvertError and the cell keeps its value.
struct WriteCase {
  const char* name;
  FieldKind kind;
  // A std::function, so that the capturing closures from Text and the plain lambdas in the table
  // fit the same member.
  std::function<void(Field&)> write;
  // QVariant() and std::nullopt are not interchangeable here: the first is a present expectation
  // of NULL, the second is no stored value at all.
  std::optional<QVariant> stored;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class FieldWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Runs one write between Edit and Post, then looks at the stored variant itself instead of a
// converted reading.
TEST_P(FieldWriteTest, StoresTheKindsValue) {
  const WriteCase& c = GetParam();
  // String cells start as "old" and the other kinds as NULL. The old text is what lets ClearText
  // and the empty-text case show that something was replaced.
  const QVariant before = c.kind == FieldKind::String ? QVariant("old") : QVariant();
  auto table = OneCell(c.kind, before);
  table->Edit();
  Field& f = table->Fields(0);
  if (!c.stored) {
    EXPECT_THROW(c.write(f), ConvertError);
    // The table is still in Edit state after the failed write. Post has to succeed and leave the
    // cell as it was.
    table->Post();
    EXPECT_EQ(f.Value(), before);
    return;
  }
  c.write(f);
  table->Post();
  EXPECT_EQ(f.IsNull(), !c.stored->isValid());
  EXPECT_EQ(f.Value(), *c.stored);
  // QVariant equality can hold across numeric types, so an int 2 may equal a double 2.0. Comparing
  // type ids proves that the value was converted to the field's kind.
  EXPECT_EQ(f.Value().typeId(), c.stored->typeId());
}

// Makes a write callback that owns its text as a QString, so it can run long after the case table
// was built.
auto Text(const char* text) {
  return [s = QString::fromUtf8(text)](Field& f) { f.SetAsString(s); };
}

// Empty text becomes NULL in number fields but stays "" in a String field. A leading blank is
// accepted before an integer, a trailing one is not, and a comma is no decimal separator. Writes
// of another type are converted to the field's kind: 2.5 into Integer stores 2 by rounding to
// even, the text "7" into Float stores 7.0, and -3 into String stores "-3". A boolean has no date
// form, so that write throws.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldWriteTest,
    ::testing::Values(
        WriteCase{"EmptyTextIntegerIsNull", FieldKind::Integer, Text(""), QVariant()},
        WriteCase{"EmptyTextFloatIsNull", FieldKind::Float, Text(""), QVariant()},
        WriteCase{"EmptyTextStringStaysText", FieldKind::String, Text(""), QVariant(QString(""))},
        WriteCase{"IntegerLeadingBlank", FieldKind::Integer, Text(" 12"), QVariant(12)},
        WriteCase{"IntegerTrailingBlank", FieldKind::Integer, Text("12 "), std::nullopt},
        WriteCase{"IntegerDecimal", FieldKind::Integer, Text("1.5"), std::nullopt},
        WriteCase{"Float", FieldKind::Float, Text("1.5"), QVariant(1.5)},
        WriteCase{"FloatComma", FieldKind::Float, Text("1,5"), std::nullopt},
        WriteCase{"BooleanPrefix", FieldKind::Boolean, Text("f"), QVariant(false)},
        WriteCase{"BooleanWord", FieldKind::Boolean, Text("TRUE"), QVariant(true)},
        WriteCase{"BooleanOther", FieldKind::Boolean, Text("yes"), std::nullopt},
        WriteCase{"Date", FieldKind::Date, Text("2024-01-02"), QVariant(QDate(2024, 1, 2))},
        WriteCase{"DateSlashes", FieldKind::Date, Text("2024/01/02"), std::nullopt},
        WriteCase{"DateTimeMinutes", FieldKind::DateTime, Text("2024-01-02 03:04"),
                  QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4)))},
        WriteCase{"Time", FieldKind::Time, Text("06:30"), QVariant(QTime(6, 30))},
        WriteCase{"FloatIntoIntegerRoundsHalfEven", FieldKind::Integer, [](Field& f) { f.SetAsFloat(2.5); },
                  QVariant(2)},
        WriteCase{"IntegerIntoText", FieldKind::String, [](Field& f) { f.SetAsInteger(-3); }, QVariant("-3")},
        WriteCase{"FloatIntoText", FieldKind::String, [](Field& f) { f.SetAsFloat(0.1 + 0.2); },
                  QVariant("0.3")},
        WriteCase{"BooleanIntoDate", FieldKind::Date, [](Field& f) { f.SetAsBoolean(true); }, std::nullopt},
        WriteCase{"TextVariantIntoFloat", FieldKind::Float, [](Field& f) { f.SetValue(QString("7")); },
                  QVariant(7.0)},
        WriteCase{"DateTimeIntoText", FieldKind::String,
                  [](Field& f) { f.SetAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))); },
                  QVariant("2024-01-02 03:04:05")},
        WriteCase{"ClearText", FieldKind::String, [](Field& f) { f.Clear(); }, QVariant()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
