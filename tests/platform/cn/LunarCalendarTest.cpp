/*
 * Tests the packed table of lunar years and the conversion from Gregorian dates that goes with it.
 * The helpers unpack a year's word on their own, so the table is checked for consistency without
 * calling the converter. The other tests call the converter on chosen dates, on dates it must
 * reject, on each day of a reference calendar, and on consecutive days, where each result is
 * judged by the one before it.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <chrono>

#include "LunarMonthData.h"
#include "platform/base/AppException.h"
#include "platform/cn/LunarCalendar.h"

namespace {

using namespace Qt::StringLiterals;

using plat::ConvertToLunar;
using plat::kLunarFirstYear;
using plat::kLunarYearCount;
using plat::LunarDate;
using plat::LunarYearTable;

// The index is not checked: year must be from kLunarFirstYear up to, but not including,
// kLunarFirstYear + kLunarYearCount.
quint32 WordOf(int year) { return LunarYearTable[year - kLunarFirstYear]; }

// Gregorian date on which the lunar year begins: the day is in bits 0 to 4, the month in bits 5
// and 6. For 2026 the low byte 0x51 gives day 17 and month 2, so February 17.
QDate FirstDay(int year) {
  const quint32 word = WordOf(year);
  return QDate(year, word >> 5 & 3, word & 0x1F);
}

// Month lengths run down from bit 19 in calendar order, a set bit meaning 30 days. A leap month
// takes its own place in that order, so a leap year uses 13 bits, down to bit 7. For 2025 seven of
// the 13 bits are set: 13 * 29 + 7 = 384 days, exactly the span from 2025-01-29 to 2026-02-17.
int YearLength(quint32 word) {
  const int months = (word >> 20 & 0xF) != 0 ? 13 : 12;
  int days = 0;
  for (int k = 0; k < months; ++k) days += (word >> (19 - k) & 1) != 0 ? 30 : 29;
  return days;
}

TEST(LunarTableTest, HoldsTheReferenceWords) {
  EXPECT_EQ(WordOf(1901), 0x04AE53u);
  EXPECT_EQ(WordOf(1984), 0xAB25C2u);
  // 2025: the third month has 30 days and the fourth 29 (new moon 2025-04-28 03:31 Beijing time).
  EXPECT_EQ(WordOf(2025), 0x6A573Du);
  EXPECT_EQ(WordOf(2026), 0x0A4E51u);
  EXPECT_EQ(WordOf(2099), 0x2D92B5u);
}

TEST(LunarTableTest, EveryWordIsWellFormedAndItsMonthsReachTheNextYear) {
  for (int year = kLunarFirstYear; year < kLunarFirstYear + kLunarYearCount; ++year) {
    const quint32 word = WordOf(year);
    const int leapMonth = word >> 20 & 0xF;
    EXPECT_EQ(word >> 24, 0u) << year;
    EXPECT_TRUE(leapMonth == 0 || (leapMonth >= 2 && leapMonth <= 11)) << year;
    // Bit 7 holds the length of a thirteenth month. YearLength does not read it in a year of
    // twelve months, so a stray bit would go unnoticed without this check.
    if (leapMonth == 0) {
      EXPECT_EQ(word & 0x80, 0u) << year;
    }
    const QDate first = FirstDay(year);
    ASSERT_TRUE(first.isValid()) << year;
    EXPECT_TRUE(first >= QDate(year, 1, 21) && first <= QDate(year, 2, 20)) << year;
    // The last year has no successor in the table to measure its length against.
    if (year + 1 < kLunarFirstYear + kLunarYearCount) {
      EXPECT_EQ(YearLength(word), first.daysTo(FirstDay(year + 1))) << year;
    }
  }
}

TEST(LunarCalendarTest, ConvertsTheEdgeDates) {
  struct Case {
    QDate date;
    QString lunar;
  };
  const Case cases[] = {
      {QDate(2026, 2, 17), u"丙午年(马) 正月初一"_s},
      {QDate(2026, 2, 16), u"乙巳年(蛇) 腊月廿九"_s},
      {QDate(2026, 1, 15), u"乙巳年(蛇) 冬月廿七"_s},
      {QDate(2025, 6, 25), u"乙巳年(蛇) 六月初一"_s},
      {QDate(2025, 7, 24), u"乙巳年(蛇) 六月三十"_s},
      {QDate(2025, 7, 25), u"乙巳年(蛇) 闰六月初一"_s},
      {QDate(2025, 8, 22), u"乙巳年(蛇) 闰六月廿九"_s},
      {QDate(2025, 8, 23), u"乙巳年(蛇) 七月初一"_s},
      {QDate(2025, 1, 28), u"甲辰年(龙) 腊月廿九"_s},
      {QDate(2025, 1, 29), u"乙巳年(蛇) 正月初一"_s},
      {QDate(1984, 2, 2), u"甲子年(鼠) 正月初一"_s},
      {QDate(2000, 1, 1), u"己卯年(兔) 冬月廿五"_s},
      {QDate(1901, 2, 19), u"辛丑年(牛) 正月初一"_s},
      {QDate(2099, 1, 20), u"戊午年(马) 腊月三十"_s},
      {QDate(2099, 12, 31), u"己未年(羊) 冬月二十"_s},
      // Months whose new moon falls close to midnight in Beijing, and leap months placed by it.
      {QDate(2012, 8, 16), u"壬辰年(龙) 六月廿九"_s},
      {QDate(2012, 8, 17), u"壬辰年(龙) 七月初一"_s},
      {QDate(2018, 11, 7), u"戊戌年(狗) 九月三十"_s},
      {QDate(2018, 11, 8), u"戊戌年(狗) 十月初一"_s},
      {QDate(2030, 2, 2), u"己酉年(鸡) 腊月三十"_s},
      {QDate(2030, 2, 3), u"庚戌年(狗) 正月初一"_s},
      {QDate(2027, 2, 6), u"丁未年(羊) 正月初一"_s},
      {QDate(2025, 4, 27), u"乙巳年(蛇) 三月三十"_s},
      {QDate(2025, 4, 28), u"乙巳年(蛇) 四月初一"_s},
      {QDate(2057, 9, 28), u"丁丑年(牛) 九月初一"_s},
      {QDate(1917, 3, 23), u"丁巳年(蛇) 闰二月初一"_s},
      {QDate(1922, 6, 25), u"壬戌年(狗) 闰五月初一"_s},
      {QDate(1987, 7, 26), u"丁卯年(兔) 闰六月初一"_s},
      {QDate(1987, 8, 23), u"丁卯年(兔) 闰六月廿九"_s},
      {QDate(1987, 8, 24), u"丁卯年(兔) 七月初一"_s},
      {QDate(2033, 12, 22), u"癸丑年(牛) 闰冬月初一"_s},
  };
  for (const Case& c : cases) {
    const LunarDate lunar = ConvertToLunar(c.date.year(), c.date.month(), c.date.day());
    EXPECT_EQ(plat::LunarDateText(lunar), c.lunar) << c.date.toString(Qt::ISODate).toStdString();
  }
}

TEST(LunarCalendarTest, RejectsDatesOutsideTheTable) {
  // The first date is the day before the table begins. The last one still belongs to lunar year
  // 2099, but conversion ends with the Gregorian year 2099.
  const QDate outside[] = {QDate(1901, 2, 18), QDate(1901, 1, 1), QDate(1900, 12, 31), QDate(2100, 1, 1)};
  for (const QDate& date : outside) {
    EXPECT_THROW(ConvertToLunar(date.year(), date.month(), date.day()), plat::ConvertError)
        << date.toString(Qt::ISODate).toStdString();
  }
  // Passed as plain numbers, because an invalid QDate would report 0 for year, month and day.
  EXPECT_THROW(ConvertToLunar(2025, 2, 30), plat::ConvertError);
  EXPECT_THROW(ConvertToLunar(2025, 13, 1), plat::ConvertError);
}

// Every date the table covers against the published month lengths, walked from the first day of
// lunar year 1900.
TEST(LunarCalendarTest, AgreesWithThePublishedCalendarOnEveryDate) {
  const auto first = std::chrono::sys_days(std::chrono::year(1901) / 2 / 19);
  const auto last = std::chrono::sys_days(std::chrono::year(2099) / 12 / 31);
  int compared = 0;
  int wrong = 0;
  const auto check = [&](std::chrono::sys_days date, const lunar_data::LunarDay& expected) {
    // The converter throws outside this range, so reference days beyond either end are skipped.
    if (date < first || date > last) return;
    const std::chrono::year_month_day ymd(date);
    const QDate gregorian(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                          static_cast<unsigned>(ymd.day()));
    const LunarDate lunar = ConvertToLunar(gregorian.year(), gregorian.month(), gregorian.day());
    ++compared;
    if (lunar_data::LunarDay{lunar.year, lunar.month, lunar.day, lunar.leap} == expected) return;
    // Each mismatch is counted, but only the first ten are printed.
    if (++wrong <= 10) {
      ADD_FAILURE() << gregorian.toString(Qt::ISODate).toStdString() << ": table " << lunar.year << '/'
                    << (lunar.leap ? "leap " : "") << lunar.month << '/' << lunar.day << ", published "
                    << expected.year << '/' << (expected.leap ? "leap " : "") << expected.month << '/'
                    << expected.day;
    }
  };
  lunar_data::ForEachDay(lunar_data::ReadPublishedYears(LUNAR_MONTH_DATA), check);
  // Guards against reference data that is cut short, which would leave wrong at 0. The 199 years
  // 1901 to 2099 have 199 * 365 + 49 = 72684 days, less the 49 days before February 19, 1901.
  EXPECT_EQ(compared, 72635);
  EXPECT_EQ(wrong, 0);
}

// Day by day over the whole table: each date is the day after the previous one, a month ends after
// 29 or 30 days, a leap month follows the month it repeats, and a year ends after the twelfth month.
TEST(LunarCalendarTest, ConsecutiveDatesFollowEachOther) {
  LunarDate previous = ConvertToLunar(1901, 2, 19);
  ASSERT_EQ(previous.year, 1901);
  for (QDate date(1901, 2, 20); date <= QDate(2099, 12, 31); date = date.addDays(1)) {
    const LunarDate lunar = ConvertToLunar(date.year(), date.month(), date.day());
    // Taken from the year of the previous day, since on a New Year's Day lunar is already in the
    // next one.
    const int leapMonth = WordOf(previous.year) >> 20 & 0xF;
    const std::string where = date.toString(Qt::ISODate).toStdString();
    if (lunar.day != 1) {
      ASSERT_TRUE(lunar.year == previous.year && lunar.month == previous.month &&
                  lunar.leap == previous.leap && lunar.day == previous.day + 1)
          << where;
      previous = lunar;
      continue;
    }
    ASSERT_TRUE(previous.day == 29 || previous.day == 30) << where;
    // Tested before the leap month: the table has no leap month after the eleventh, so month 12
    // closes the year.
    if (previous.month == 12) {
      ASSERT_TRUE(lunar.year == previous.year + 1 && lunar.month == 1 && !lunar.leap) << where;
      ASSERT_EQ(date, FirstDay(lunar.year)) << where;
    } else if (previous.month == leapMonth && !previous.leap) {
      // Reached only when the ordinary month ends. At the end of the leap month previous.leap is
      // set, and the last branch expects the next number: 6, leap 6, 7 in 2025.
      ASSERT_TRUE(lunar.year == previous.year && lunar.month == previous.month && lunar.leap) << where;
    } else {
      ASSERT_TRUE(lunar.year == previous.year && lunar.month == previous.month + 1 && !lunar.leap) << where;
    }
    previous = lunar;
  }
}

}  // namespace
