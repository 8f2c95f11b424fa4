// The lunar table against ICU's Chinese calendar, for every day it covers.
#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <QDate>
#include <memory>

#include "platform/cn/LunarCalendar.h"

namespace {

// Lunar years whose table word differs from ICU's: 2025 and 2026 keep the reference words, and the
// first month of 2027 is fitted to the end of 2026.
// ICU's extended Chinese year counts from 2637 BC.
constexpr int kIcuYearOffset = 2637;

bool IsOverridden(int lunarYear) { return lunarYear >= 2025 && lunarYear <= 2027; }

TEST(LunarIcuTest, AgreesWithIcuOnEveryDayOutsideTheOverriddenYears) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> chinese(
      icu::Calendar::createInstance(*icu::TimeZone::getGMT(), icu::Locale("zh_CN@calendar=chinese"), status));
  ASSERT_TRUE(U_SUCCESS(status));
  const QDate epoch(1970, 1, 1);
  int compared = 0;
  for (QDate date(1901, 2, 19); date <= QDate(2099, 12, 31); date = date.addDays(1)) {
    chinese->setTime(static_cast<UDate>(epoch.daysTo(date)) * 86400000.0, status);
    const int year = chinese->get(UCAL_EXTENDED_YEAR, status) - kIcuYearOffset;
    const int month = chinese->get(UCAL_MONTH, status) + 1;
    const int day = chinese->get(UCAL_DATE, status);
    const bool leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
    ASSERT_TRUE(U_SUCCESS(status));
    const plat::LunarDate lunar = plat::ConvertToLunar(date.year(), date.month(), date.day());
    if (IsOverridden(year) || IsOverridden(lunar.year)) continue;
    ++compared;
    ASSERT_TRUE(lunar.year == year && lunar.month == month && lunar.day == day && lunar.leap == leap)
        << date.toString(Qt::ISODate).toStdString() << ": table " << lunar.year << '/' << lunar.month << '/'
        << lunar.day << (lunar.leap ? " leap" : "") << ", ICU " << year << '/' << month << '/' << day
        << (leap ? " leap" : "");
  }
  EXPECT_GT(compared, 71000);  // all but the three overridden years
}

}  // namespace
