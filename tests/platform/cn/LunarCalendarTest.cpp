#include <gtest/gtest.h>

#include <QDate>

#include "platform/base/AppException.h"
#include "platform/cn/LunarCalendar.h"

namespace {

using namespace Qt::StringLiterals;

using plat::ConvertToLunar;
using plat::kLunarFirstYear;
using plat::kLunarYearCount;
using plat::LunarDate;
using plat::LunarYearTable;

quint32 WordOf(int year) { return LunarYearTable[year - kLunarFirstYear]; }

QDate FirstDay(int year) {
  const quint32 word = WordOf(year);
  return QDate(year, word >> 5 & 3, word & 0x1F);
}

int YearLength(quint32 word) {
  const int months = (word >> 20 & 0xF) != 0 ? 13 : 12;
  int days = 0;
  for (int k = 0; k < months; ++k) days += (word >> (19 - k) & 1) != 0 ? 30 : 29;
  return days;
}

TEST(LunarTableTest, HoldsTheReferenceWords) {
  EXPECT_EQ(WordOf(1901), 0x04AE53u);
  EXPECT_EQ(WordOf(1984), 0xAB25C2u);
  EXPECT_EQ(WordOf(2025), 0x69573Du);
  EXPECT_EQ(WordOf(2026), 0x0A4E51u);
  EXPECT_EQ(WordOf(2099), 0x2D92B5u);
}

TEST(LunarTableTest, EveryWordIsWellFormedAndItsMonthsReachTheNextYear) {
  for (int year = kLunarFirstYear; year < kLunarFirstYear + kLunarYearCount; ++year) {
    const quint32 word = WordOf(year);
    const int leapMonth = word >> 20 & 0xF;
    EXPECT_EQ(word >> 24, 0u) << year;
    EXPECT_TRUE(leapMonth == 0 || (leapMonth >= 2 && leapMonth <= 11)) << year;
    if (leapMonth == 0) {
      EXPECT_EQ(word & 0x80, 0u) << year;
    }
    const QDate first = FirstDay(year);
    ASSERT_TRUE(first.isValid()) << year;
    EXPECT_TRUE(first >= QDate(year, 1, 21) && first <= QDate(year, 2, 20)) << year;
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
      {QDate(2026, 2, 17), u"丙午年(马) 正月初一"_s},   {QDate(2026, 2, 16), u"乙巳年(蛇) 腊月廿九"_s},
      {QDate(2026, 1, 15), u"乙巳年(蛇) 冬月廿七"_s},   {QDate(2025, 6, 25), u"乙巳年(蛇) 六月初一"_s},
      {QDate(2025, 7, 24), u"乙巳年(蛇) 六月三十"_s},   {QDate(2025, 7, 25), u"乙巳年(蛇) 闰六月初一"_s},
      {QDate(2025, 8, 22), u"乙巳年(蛇) 闰六月廿九"_s}, {QDate(2025, 8, 23), u"乙巳年(蛇) 七月初一"_s},
      {QDate(2025, 1, 28), u"甲辰年(龙) 腊月廿九"_s},   {QDate(2025, 1, 29), u"乙巳年(蛇) 正月初一"_s},
      {QDate(1984, 2, 2), u"甲子年(鼠) 正月初一"_s},    {QDate(2000, 1, 1), u"己卯年(兔) 冬月廿五"_s},
      {QDate(1901, 2, 19), u"辛丑年(牛) 正月初一"_s},   {QDate(2099, 1, 20), u"戊午年(马) 腊月三十"_s},
      {QDate(2099, 12, 31), u"己未年(羊) 冬月二十"_s},
  };
  for (const Case& c : cases) {
    const LunarDate lunar = ConvertToLunar(c.date.year(), c.date.month(), c.date.day());
    EXPECT_EQ(plat::LunarDateText(lunar), c.lunar) << c.date.toString(Qt::ISODate).toStdString();
  }
}

TEST(LunarCalendarTest, RejectsDatesOutsideTheTable) {
  const QDate outside[] = {QDate(1901, 2, 18), QDate(1901, 1, 1), QDate(1900, 12, 31), QDate(2100, 1, 1)};
  for (const QDate& date : outside) {
    EXPECT_THROW(ConvertToLunar(date.year(), date.month(), date.day()), plat::ConvertError)
        << date.toString(Qt::ISODate).toStdString();
  }
  EXPECT_THROW(ConvertToLunar(2025, 2, 30), plat::ConvertError);
  EXPECT_THROW(ConvertToLunar(2025, 13, 1), plat::ConvertError);
}

// Day by day over the whole table: each date is the day after the previous one, a month ends after
// 29 or 30 days, a leap month follows the month it repeats, and a year ends after the twelfth month.
TEST(LunarCalendarTest, ConsecutiveDatesFollowEachOther) {
  LunarDate previous = ConvertToLunar(1901, 2, 19);
  ASSERT_EQ(previous.year, 1901);
  for (QDate date(1901, 2, 20); date <= QDate(2099, 12, 31); date = date.addDays(1)) {
    const LunarDate lunar = ConvertToLunar(date.year(), date.month(), date.day());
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
    if (previous.month == 12) {
      ASSERT_TRUE(lunar.year == previous.year + 1 && lunar.month == 1 && !lunar.leap) << where;
      ASSERT_EQ(date, FirstDay(lunar.year)) << where;
    } else if (previous.month == leapMonth && !previous.leap) {
      ASSERT_TRUE(lunar.year == previous.year && lunar.month == previous.month && lunar.leap) << where;
    } else {
      ASSERT_TRUE(lunar.year == previous.year && lunar.month == previous.month + 1 && !lunar.leap) << where;
    }
    previous = lunar;
  }
}

}  // namespace
