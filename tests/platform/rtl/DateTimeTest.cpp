/*
 * Checks the conversions between dates, their texts and their day serials against tables of input
 * and expected output. A table row travels as the test parameter into a single body, which runs
 * once for it, and PrintTo puts the row's input into the failure output. The mask rows point at
 * the three constants below, the others build their dates through At. Parsing depends on the
 * current year, so that fixture pins the clock before a row and releases it afterwards.
 */
#include <gtest/gtest.h>

#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

// Single-digit fields make padding visible: hour 9 is "09" under hh but "9" under h, and 45 ms is
// "045" under zzz but "45" under z.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(9, 5, 7, 45));  // a Tuesday
// An hour past noon, for the 12-hour forms: 21 becomes 9 with PM.
const QDateTime kEvening(QDate(2005, 11, 20), QTime(21, 30));     // a Sunday
// With no time part, "c" leaves the time out, and the 12-hour clock shows hour 0 as 12.
const QDateTime kMidnight(QDate(2024, 3, 5), QTime(0, 0));

struct DateMaskCase {
  const char* mask;
  // Points at a constant of this file and is read only when the test runs, so the target must have
  // static lifetime; the address of a temporary would dangle by then.
  const QDateTime* value;
  const char* text;
  friend void PrintTo(const DateMaskCase& c, std::ostream* os) { *os << '"' << c.mask << '"'; }
};

class FormatDateTimeTest : public ::testing::TestWithParam<DateMaskCase> {};

TEST_P(FormatDateTimeTest, AppliesMask) {
  EXPECT_EQ(FormatDateTime(QString::fromUtf8(GetParam().mask), *GetParam().value),
            QString::fromUtf8(GetParam().text));
}

// The masks with "mm" depend on what precedes it: right after the hour it is the minute (05), but
// in "hh dd mm" the day stands between and it is the month again (03). A "/" comes out as "-", and
// an empty mask acts like "c".
INSTANTIATE_TEST_SUITE_P(
    Table, FormatDateTimeTest,
    ::testing::Values(
        DateMaskCase{"yyyy-mm-dd hh:mm:ss", &kMorning, "2024-03-05 09:05:07"},
        // "MM" after "HH" is the minute, whatever the case of the letters.
        DateMaskCase{"YYYYMMDDHHMMSS", &kMorning, "20240305090507"},
        DateMaskCase{"hhmmsszzz", &kMorning, "090507045"}, DateMaskCase{"yyyymmdd", &kMorning, "20240305"},
        DateMaskCase{"yyyy/mm/dd", &kMorning, "2024-03-05"}, DateMaskCase{"h:n:s.z", &kMorning, "9:5:7.45"},
        DateMaskCase{"d-m-yy", &kMorning, "5-3-24"}, DateMaskCase{"hh'h'mm", &kMorning, "09h05"},
        DateMaskCase{"hh\"-\"mm", &kMorning, "09-05"}, DateMaskCase{"hh dd mm", &kMorning, "09 05 03"},
        DateMaskCase{"mm", &kMorning, "03"},
        DateMaskCase{"yyyy-mm-dd\"T\"hh:nn", &kMorning, "2024-03-05T09:05"},
        DateMaskCase{"'yyyy'yyyy", &kMorning, "yyyy2024"},
        DateMaskCase{"mmm mmmm ddd dddd", &kMorning, "Mar March Tue Tuesday"},
        DateMaskCase{"ddddd", &kMorning, "2024-03-05"}, DateMaskCase{"t", &kMorning, "09:05:07"},
        DateMaskCase{"c", &kMorning, "2024-03-05 09:05:07"},
        DateMaskCase{"", &kMorning, "2024-03-05 09:05:07"}, DateMaskCase{"c", &kMidnight, "2024-03-05"},
        DateMaskCase{"hh:nn am/pm", &kMorning, "09:05 am"}, DateMaskCase{"h:nn AM/PM", &kEvening, "9:30 PM"},
        DateMaskCase{"hh a/p", &kEvening, "09 p"}, DateMaskCase{"hh ampm", &kEvening, "09 PM"},
        DateMaskCase{"h am/pm", &kMidnight, "12 am"}, DateMaskCase{"hh:nn", &kEvening, "21:30"},
        DateMaskCase{"yy dddd", &kEvening, "05 Sunday"}));

TEST(DateTimeToStrTest, TimeOnlyWhenNotMidnight) {
  EXPECT_EQ(DateTimeToStr(kMidnight), "2024-03-05");
  EXPECT_EQ(DateTimeToStr(kMorning), "2024-03-05 09:05:07");
  // Midnight is judged with the milliseconds included: 45 ms past it still brings the time part,
  // although that shows only zeros.
  EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0, 45))), "2024-03-05 00:00:00");
  EXPECT_EQ(DateToStr(QDate(987, 6, 5)), "0987-06-05");
}

struct ParseDateCase {
  const char* text;
  // A default-constructed QDateTime is invalid, so {} in the table marks a text that must be
  // refused.
  QDateTime value;  // invalid: not a date
  friend void PrintTo(const ParseDateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class StrToDateTimeTest : public ::testing::TestWithParam<ParseDateCase> {
 protected:
  // Two-digit years depend on the current year.
  void SetUp() override { Clock::SetFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0))); }
  // The fixed time is set through a static call and would otherwise stay in force for tests that
  // run later in the same process.
  void TearDown() override { Clock::Reset(); }
};

TEST_P(StrToDateTimeTest, ConvertsOrRejects) {
  const QString text = QString::fromUtf8(GetParam().text);
  if (GetParam().value.isValid()) {
    EXPECT_EQ(StrToDateTime(text), GetParam().value);
  } else {
    try {
      StrToDateTime(text);
      // Reached only when nothing was thrown; without it, wrongly accepting a bad text would pass
      // unnoticed.
      ADD_FAILURE() << "no ConvertError";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.Message(), QLatin1Char('\'') + text + QStringLiteral("' is not a valid date and time"));
    }
    QDateTime out;
    EXPECT_FALSE(TryStrToDateTime(text, out));
  }
  // The date part alone is read from the same texts, to the same day.
  QDate day;
  EXPECT_EQ(TryStrToDateTimeDate(text, day), GetParam().value.isValid());
  if (GetParam().value.isValid()) {
    EXPECT_EQ(day, GetParam().value.date());
  }
}

QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// With the clock in 2024, "73" becomes 2073 and "80" becomes 1980, so the century changes between
// them. A time alone falls on 1899-12-30, the day with serial 0. An hour without minutes is
// refused, as are "/" and "T" as separators.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToDateTimeTest,
    ::testing::Values(
        ParseDateCase{"2024-03-05", At(2024, 3, 5)}, ParseDateCase{" 2024-03-05 ", At(2024, 3, 5)},
        ParseDateCase{"2024-3-5 9:05", At(2024, 3, 5, 9, 5)},
        ParseDateCase{"2024-03-05 09:05:07", At(2024, 3, 5, 9, 5, 7)},
        ParseDateCase{"2024-03-05   09:05:07.045", At(2024, 3, 5, 9, 5, 7, 45)},
        ParseDateCase{"2024-02-29 23:59:59", At(2024, 2, 29, 23, 59, 59)},
        ParseDateCase{"09:05:07", At(1899, 12, 30, 9, 5, 7)}, ParseDateCase{"24-03-05", At(2024, 3, 5)},
        ParseDateCase{"80-03-05", At(1980, 3, 5)}, ParseDateCase{"73-03-05", At(2073, 3, 5)},
        ParseDateCase{"2023-02-29", {}}, ParseDateCase{"2024-02-30", {}}, ParseDateCase{"2024/03/05", {}},
        ParseDateCase{"2024-03-05T09:05", {}}, ParseDateCase{"20240305", {}},
        ParseDateCase{"2024-03-05 24:00", {}}, ParseDateCase{"2024-03-05 09:60", {}},
        ParseDateCase{"2024-03-05 09", {}}, ParseDateCase{"2024-03", {}}, ParseDateCase{"2024-03-05x", {}},
        ParseDateCase{"0000-01-01", {}}, ParseDateCase{"2024-003-05", {}}, ParseDateCase{"", {}}));

TEST(StrToDateTest, DateOnly) {
  EXPECT_EQ(StrToDate(" 2024-3-5"), QDate(2024, 3, 5));
  try {
    // Valid for StrToDateTime, but refused here because of the time part, and with a message of
    // its own.
    StrToDate("2024-03-05 09:05");
    ADD_FAILURE() << "no ConvertError";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), "'2024-03-05 09:05' is not a valid date");
  }
  EXPECT_THROW(StrToDate("2024-13-01"), ConvertError);
}

struct SerialCase {
  QDateTime value;
  double serial;
  friend void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.serial; }
};

class DateSerialTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(DateSerialTest, BothDirections) {
  // Doubles are compared exactly, which works because the table's fractions are halves and
  // quarters that binary holds without error.
  EXPECT_EQ(DateTimeToSerial(GetParam().value), GetParam().serial);
  EXPECT_EQ(SerialToDateTime(GetParam().serial), GetParam().value);
}

// The whole part counts days from 1899-12-30 and the fraction is the time of day. So -1.25 is day
// -1 at 06:00; read as a plain number it would be 18:00 on 1899-12-28.
INSTANTIATE_TEST_SUITE_P(Table, DateSerialTest,
                         ::testing::Values(SerialCase{At(1899, 12, 30), 0}, SerialCase{At(1900, 1, 1), 2},
                                           SerialCase{At(2024, 3, 5), 45356},
                                           SerialCase{At(2024, 3, 5, 12), 45356.5},
                                           SerialCase{At(2024, 3, 5, 18), 45356.75},
                                           // Before the zero day the fraction still counts from midnight.
                                           SerialCase{At(1899, 12, 29, 6), -1.25},
                                           SerialCase{At(1899, 12, 29), -1}));

TEST(DateSerialTest, MillisecondsSurviveTheRoundTrip) {
  // A millisecond is about 1.2e-8 of a day, while doubles near 45356 lie about 7e-12 apart, so the
  // serial has room for it as long as the way back rounds to the nearest millisecond.
  EXPECT_EQ(SerialToDateTime(DateTimeToSerial(kMorning)), kMorning);
  EXPECT_EQ(DateToSerial(QDate(2024, 3, 5)), 45356);
  // 23:59:59.9999 rounds to the next midnight.
  EXPECT_EQ(SerialToDateTime(45356.99999999999), At(2024, 3, 6));
}

}  // namespace
}  // namespace plat::rtl
