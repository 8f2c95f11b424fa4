// Cross-check of the published month lengths against ICU's Chinese calendar: lists every run of
// days on which the two disagree. ICU computes new moons a few minutes off, so months whose new
// moon falls close to midnight in Beijing may start a day early or late there; the published
// calendar holds.
//
//   lunar_icu_diff DATA.txt
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>
#include <iostream>
#include <memory>

#include "LunarMonthData.h"

namespace {

using namespace lunar_data;

constexpr int kIcuYearOffset = 2637;  // ICU's extended Chinese year counts from 2637 BC
constexpr double kMillisPerDay = 86400000.0;

std::ostream& operator<<(std::ostream& out, const LunarDay& d) {
  return out << d.year << '/' << (d.leap ? "leap " : "") << d.month << '/' << d.day;
}

std::ostream& operator<<(std::ostream& out, std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return out << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lunar_icu_diff DATA.txt\n";
    return 2;
  }
  try {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> chinese(icu::Calendar::createInstance(
        *icu::TimeZone::getGMT(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status)) throw std::runtime_error("no Chinese calendar in ICU");
    const auto first = std::chrono::sys_days(std::chrono::year(1901) / 2 / 19);
    const auto last = std::chrono::sys_days(std::chrono::year(2099) / 12 / 31);
    int differing = 0;
    int runs = 0;
    std::chrono::sys_days runStart{}, previous{};
    LunarDay published{}, icuDay{};
    auto closeRun = [&] {
      if (runStart == std::chrono::sys_days{}) return;
      std::cout << runStart << " to " << previous << ": published " << published << ", ICU " << icuDay
                << '\n';
      runStart = {};
    };
    ForEachDay(ReadPublishedYears(argv[1]), [&](std::chrono::sys_days date, const LunarDay& day) {
      if (date < first || date > last) return;
      chinese->setTime(static_cast<double>(date.time_since_epoch().count()) * kMillisPerDay, status);
      const LunarDay icu{chinese->get(UCAL_EXTENDED_YEAR, status) - kIcuYearOffset,
                         chinese->get(UCAL_MONTH, status) + 1, chinese->get(UCAL_DATE, status),
                         chinese->get(UCAL_IS_LEAP_MONTH, status) != 0};
      if (U_FAILURE(status)) throw std::runtime_error("reading ICU's Chinese calendar");
      if (icu == day) {
        closeRun();
        return;
      }
      ++differing;
      if (runStart == std::chrono::sys_days{}) {
        runStart = date;
        published = day;
        icuDay = icu;
        ++runs;
      }
      previous = date;
    });
    closeRun();
    std::cout << differing << " days in " << runs << " runs differ from ICU\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "lunar_icu_diff: " << e.what() << '\n';
    return 1;
  }
}
