/*
 * Turns a Gregorian date into a Chinese lunar date and writes it in Chinese. One word of
 * LunarYearTable holds a lunar year's leap month, month lengths and Gregorian first day.
 * ConvertToLunar compares the day of the year with that first day, then counts months forward in
 * the same year's word or backward in the previous year's. The text functions index name tables
 * unchecked, so they need fields in range.
 */
#include "platform/cn/LunarCalendar.h"

#include <QDate>

#include "platform/base/AppException.h"

namespace plat {

namespace {

constexpr int kMonthStartDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

const char16_t* const kLunarMonthNames[12] = {u"正", u"二", u"三", u"四", u"五", u"六",
                                              u"七", u"八", u"九", u"十", u"冬", u"腊"};
const char16_t* const kLunarDayNames[30] = {
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
const char16_t* const kHeavenlyStems[10] = {u"甲", u"乙", u"丙", u"丁", u"戊",
                                            u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t* const kEarthlyBranches[12] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                              u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t* const kZodiacNames[12] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                          u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};

// Length of the k-th month (calendar order, from 0) of a lunar year word.
int MonthLength(quint32 word, int k) { return (word >> (19 - k) & 1) != 0 ? 30 : 29; }
// Number of the month that is repeated, or 0 for a year without a leap month.
int LeapMonth(quint32 word) { return static_cast<int>(word >> 20 & 0xF); }

// Day of the Gregorian year, from 0, on which the word's lunar year begins.
int FirstDayOfYear(quint32 word) {
  // Bits 5 and 6 tell the month, 1 for January, else February: 5 February gives 5 + 30 = 35.
  const int day = static_cast<int>(word & 0x1F);
  return (word >> 5 & 3) == 1 ? day - 1 : day + 30;
}

quint32 WordOf(int year) { return LunarYearTable[year - kLunarFirstYear]; }

[[noreturn]] void ThrowOutside(int year, int month, int day) {
  throw ConvertError(QStringLiteral("No lunar date for %1-%2-%3")
                         .arg(year)
                         .arg(month, 2, 10, QLatin1Char('0'))
                         .arg(day, 2, 10, QLatin1Char('0')));
}

// Walks forward from the first day of the lunar year: `offset` days after it.
LunarDate WalkForward(int year, quint32 word, int offset) {
  const int leapMonth = LeapMonth(word);
  int month = 1;
  bool leap = false;
  for (int k = 0; offset >= MonthLength(word, k); ++k) {
    offset -= MonthLength(word, k);
    if (leap) {
      ++month;
      leap = false;
    } else if (month == leapMonth) {
      // The leap month follows the ordinary one and shares its number: with leapMonth 4 the months
      // run 4, leap 4, 5.
      leap = true;
    } else {
      ++month;
    }
  }
  return {year, month, offset + 1, leap};
}

// Walks back from the end of the lunar year: `remaining` days (at least 1) before the next one.
LunarDate WalkBack(int year, quint32 word, int remaining) {
  const int leapMonth = LeapMonth(word);
  int k = leapMonth == 0 ? 11 : 12;
  int month = 12;
  bool leap = false;
  while (remaining > MonthLength(word, k)) {
    remaining -= MonthLength(word, k);
    --k;
    if (!leap) --month;
    // Going back from 5 with leapMonth 4, the first step reaches leap 4, the second ordinary 4,
    // the third 3.
    if (month == leapMonth) leap = !leap;
  }
  return {year, month, MonthLength(word, k) - remaining + 1, leap};
}

}  // namespace

LunarDate ConvertToLunar(int year, int month, int day) {
  if (year < kLunarFirstYear || year >= kLunarFirstYear + kLunarYearCount ||
      !QDate::isValid(year, month, day)) {
    ThrowOutside(year, month, day);
  }
  const quint32 word = WordOf(year);
  const int start = FirstDayOfYear(word);
  // 1 March of a leap year gives 59 + 0 + 1 = 60. The year % 4 test matches the Gregorian calendar
  // only from 1901 to 2099.
  const int dayOfYear = kMonthStartDays[month - 1] + day - 1 + (year % 4 == 0 && month >= 3 ? 1 : 0);
  if (dayOfYear >= start) return WalkForward(year, word, dayOfYear - start);
  // Days before the first table year's lunar new year belong to a lunar year without a word.
  if (year == kLunarFirstYear) ThrowOutside(year, month, day);
  return WalkBack(year - 1, WordOf(year - 1), start - dayOfYear);
}

QString LunarYearText(int lunarYear) {
  // Year 4 starts both cycles: 1984 gives 1980, remainder 0 by 10 and by 12, so 甲子年(鼠). Years
  // below 4 would index negatively.
  const int cycle = lunarYear - 4;
  return QString::fromUtf16(kHeavenlyStems[cycle % 10]) + QString::fromUtf16(kEarthlyBranches[cycle % 12]) +
         QStringLiteral("年(") + QString::fromUtf16(kZodiacNames[cycle % 12]) + QLatin1Char(')');
}

QString LunarMonthDayText(const LunarDate& date) {
  return (date.leap ? QStringLiteral("闰") : QString()) +
         QString::fromUtf16(kLunarMonthNames[date.month - 1]) + QStringLiteral("月") +
         QString::fromUtf16(kLunarDayNames[date.day - 1]);
}

QString LunarDateText(const LunarDate& date) {
  return LunarYearText(date.year) + QLatin1Char(' ') + LunarMonthDayText(date);
}

}  // namespace plat
