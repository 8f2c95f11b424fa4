#pragma once
// Reads the published month lengths (lunar_month_lengths.txt) and walks the calendar they give
// day by day. Shared by the table generator, the ICU cross-check and the tests.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lunar_data {

struct PublishedYear {
  int year;
  std::uint32_t word;  // bits 15-4 months 1-12, bits 3-0 leap month, bit 16 leap month length
};

struct LunarDay {
  int year;
  int month;
  int day;
  bool leap;
  bool operator==(const LunarDay&) const = default;
};

inline constexpr std::chrono::year_month_day kFirstDayOf1900{std::chrono::year(1900) / std::chrono::January /
                                                             31};

// Lines "<year> 0x<word>", '#' comments and blank lines; the years must follow each other from 1900.
inline std::vector<PublishedYear> ReadPublishedYears(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<PublishedYear> years;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    PublishedYear year{};
    std::string word;
    if (!(fields >> year.year >> word) || word.rfind("0x", 0) != 0) {
      throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": expected <year> 0x<word>");
    }
    year.word = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
    const int expected = years.empty() ? 1900 : years.back().year + 1;
    const int leapMonth = static_cast<int>(year.word & 0xF);
    if (year.year != expected || year.word > 0x1FFFF || leapMonth > 12 ||
        (leapMonth == 0 && (year.word & 0x10000) != 0)) {
      throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": bad year or word");
    }
    years.push_back(year);
  }
  return years;
}

inline int LeapMonth(const PublishedYear& year) { return static_cast<int>(year.word & 0xF); }

// Month lengths in calendar order, the leap month right after the month it repeats.
inline std::vector<int> MonthLengths(const PublishedYear& year) {
  std::vector<int> lengths;
  for (int month = 1; month <= 12; ++month) {
    lengths.push_back((year.word & (0x10000u >> month)) != 0 ? 30 : 29);
    if (month == LeapMonth(year)) lengths.push_back((year.word & 0x10000) != 0 ? 30 : 29);
  }
  return lengths;
}

inline int YearLength(const PublishedYear& year) {
  int days = 0;
  for (int length : MonthLengths(year)) days += length;
  return days;
}

// First day of a lunar year: the first day of 1900 plus the lengths of the years in between.
inline std::chrono::sys_days FirstDay(const std::vector<PublishedYear>& years, int lunarYear) {
  std::chrono::sys_days day(kFirstDayOf1900);
  for (const PublishedYear& year : years) {
    if (year.year == lunarYear) return day;
    day += std::chrono::days(YearLength(year));
  }
  throw std::runtime_error("no data for lunar year " + std::to_string(lunarYear));
}

// Calls visit(sys_days, LunarDay) for every day the data covers, in order.
template <typename Visit>
void ForEachDay(const std::vector<PublishedYear>& years, Visit visit) {
  std::chrono::sys_days date(kFirstDayOf1900);
  for (const PublishedYear& year : years) {
    const int leapMonth = LeapMonth(year);
    int month = 1;
    bool leap = false;
    for (int length : MonthLengths(year)) {
      for (int day = 1; day <= length; ++day) visit(date++, LunarDay{year.year, month, day, leap});
      if (!leap && month == leapMonth) {
        leap = true;
      } else {
        leap = false;
        ++month;
      }
    }
  }
}

}  // namespace lunar_data
