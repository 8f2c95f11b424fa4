// The lunar table against ICU's Chinese calendar, for every day it covers. ICU computes new moons a
// few minutes off: where a new moon falls close to midnight in Beijing, ICU starts the month a day
// early or late, and a leap month may move with it. Those months are listed; everywhere else the
// two must agree.
#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <QDate>
#include <memory>
#include <string>

#include "platform/cn/LunarCalendar.h"

namespace {

// ICU's extended Chinese year counts from 2637 BC.
constexpr int kIcuYearOffset = 2637;

struct Span {
  QDate first;
  QDate last;
};

// Days on which ICU 72 gives another lunar date than the published calendar.
const Span kKnownIcuDifferences[] = {
    {QDate(1917, 3, 23), QDate(1917, 5, 20)},   // leap 2nd month; ICU: leap 3rd
    {QDate(1922, 6, 25), QDate(1922, 8, 22)},   // leap 5th month; ICU: leap 6th
    {QDate(1954, 2, 3), QDate(1954, 3, 4)},     // Spring Festival 1954-02-03
    {QDate(1955, 2, 22), QDate(1955, 3, 23)},   // 2nd month from 1955-02-22
    {QDate(1987, 7, 26), QDate(1987, 9, 22)},   // leap 6th month; ICU: leap 7th
    {QDate(1999, 1, 17), QDate(1999, 2, 15)},   // 12th month from 1999-01-17
    {QDate(2012, 8, 17), QDate(2012, 9, 15)},   // 7th month from 2012-08-17
    {QDate(2018, 11, 7), QDate(2018, 12, 6)},   // 10th month from 2018-11-08
    {QDate(2027, 2, 6), QDate(2027, 3, 7)},     // Spring Festival 2027-02-06
    {QDate(2030, 2, 2), QDate(2030, 3, 3)},     // Spring Festival 2030-02-03
    {QDate(2057, 9, 28), QDate(2057, 10, 27)},  // 9th month from 2057-09-28
    {QDate(2070, 3, 12), QDate(2070, 4, 10)},   // 2nd month from 2070-03-12
};

bool IsKnownDifference(const QDate& date) {
  for (const Span& span : kKnownIcuDifferences) {
    if (date >= span.first && date <= span.last) return true;
  }
  return false;
}

class LunarIcuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    m_chinese.reset(icu::Calendar::createInstance(*icu::TimeZone::getGMT(),
                                                  icu::Locale("zh_CN@calendar=chinese"), status));
    ASSERT_TRUE(U_SUCCESS(status));
  }

  // "2025/6/1 leap": the Chinese date ICU gives for a Gregorian date.
  std::string Icu(const QDate& date) {
    UErrorCode status = U_ZERO_ERROR;
    m_chinese->setTime(static_cast<UDate>(QDate(1970, 1, 1).daysTo(date)) * 86400000.0, status);
    const int year = m_chinese->get(UCAL_EXTENDED_YEAR, status) - kIcuYearOffset;
    const int month = m_chinese->get(UCAL_MONTH, status) + 1;
    const int day = m_chinese->get(UCAL_DATE, status);
    const bool leap = m_chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
    EXPECT_TRUE(U_SUCCESS(status));
    return Text(year, month, day, leap);
  }

  static std::string Table(const QDate& date) {
    const plat::LunarDate lunar = plat::ConvertToLunar(date.year(), date.month(), date.day());
    return Text(lunar.year, lunar.month, lunar.day, lunar.leap);
  }

 private:
  static std::string Text(int year, int month, int day, bool leap) {
    return std::to_string(year) + '/' + std::to_string(month) + '/' + std::to_string(day) +
           (leap ? " leap" : "");
  }

  std::unique_ptr<icu::Calendar> m_chinese;
};

// Both calendars number the days of a month one after the other, so they agree on every day when
// they agree on the first day of every month and on the day before it.
TEST_F(LunarIcuTest, DiffersFromIcuOnlyInTheMonthsOfNewMoonsNearMidnight) {
  int boundaries = 0;
  for (QDate date(1901, 2, 20); date <= QDate(2099, 12, 31); date = date.addDays(1)) {
    if (plat::ConvertToLunar(date.year(), date.month(), date.day()).day != 1) continue;
    ++boundaries;
    for (const QDate& probe : {date.addDays(-1), date}) {
      if (IsKnownDifference(probe)) continue;
      ASSERT_EQ(Table(probe), Icu(probe)) << probe.toString(Qt::ISODate).toStdString();
    }
  }
  EXPECT_EQ(boundaries, 2459);
}

// The listed months really are where ICU moves the start of a month.
TEST_F(LunarIcuTest, TheListedMonthsDiffer) {
  for (const Span& span : kKnownIcuDifferences) {
    EXPECT_NE(Table(span.first), Icu(span.first)) << span.first.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(Table(span.last.addDays(1)), Icu(span.last.addDays(1)))
        << span.last.toString(Qt::ISODate).toStdString();
  }
}

}  // namespace
