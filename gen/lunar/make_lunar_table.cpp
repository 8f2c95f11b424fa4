// Builds src/platform/cn/LunarTable.cpp: one word per lunar year 1901-2099, read from ICU's Chinese
// calendar.
//
//   make_lunar_table OUTPUT.cpp     write the table
//   make_lunar_table --check FILE   exit 1 unless FILE is what would be written
//
// Word layout (see LunarCalendar.h): bits 0-4 day and bits 5-6 Gregorian month of the first day of
// the lunar year; bits 19 down to 7 the lengths of its months in calendar order (set = 30 days); bits
// 20-23 the number of the leap month, 0 for none. A handful of reference words are fixed; where ICU
// gives another word for one of those years, the reference word is used, the boundary month of the
// neighbouring year is fitted to it, and both years are listed in the generated file.
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using std::chrono::sys_days;

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2099;
constexpr double kMillisPerDay = 86400000.0;

// Words known independently of ICU; they win over ICU.
const std::map<int, std::uint32_t> kReferenceWords = {
    {1901, 0x04AE53}, {1984, 0xAB25C2}, {2025, 0x69573D}, {2026, 0x0A4E51}, {2099, 0x2D92B5},
};

struct LunarMonth {
  int number;  // 1..12
  bool leap;
  int length;  // 29 or 30
};

struct LunarYear {
  std::chrono::year_month_day firstDay;
  std::vector<LunarMonth> months;  // in calendar order, a leap month right after the one it repeats
};

void Check(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

class ChineseCalendar {
 public:
  ChineseCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    m_calendar.reset(icu::Calendar::createInstance(*icu::TimeZone::getGMT(),
                                                   icu::Locale("zh_CN@calendar=chinese"), status));
    Check(status, "Chinese calendar");
  }

  // The lunar year whose first day lies in the given Gregorian year.
  LunarYear Year(int gregorianYear) {
    using namespace std::chrono;
    sys_days day = sys_days(year(gregorianYear) / January / 1);
    const sys_days searchEnd = sys_days(year(gregorianYear) / March / 1);
    while (!(MoveTo(day) == 1 && Month().number == 1 && !Month().leap)) {
      if (++day >= searchEnd) throw std::runtime_error("no new year in " + std::to_string(gregorianYear));
    }
    LunarYear result{year_month_day(day), {}};
    do {
      result.months.push_back(Month());
      day += days(result.months.back().length);
      if (MoveTo(day) != 1) throw std::runtime_error("month walk lost its step");
    } while (Month().number != 1 || Month().leap);
    return result;
  }

 private:
  // Moves to midnight (GMT) of a Gregorian day and returns its Chinese day of the month.
  int MoveTo(sys_days day) {
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(day.time_since_epoch().count() * kMillisPerDay, status);
    const int dayOfMonth = m_calendar->get(UCAL_DATE, status);
    Check(status, "reading the Chinese calendar");
    return dayOfMonth;
  }

  // The Chinese month of the day last moved to.
  LunarMonth Month() {
    UErrorCode status = U_ZERO_ERROR;
    const LunarMonth month{m_calendar->get(UCAL_MONTH, status) + 1,
                           m_calendar->get(UCAL_IS_LEAP_MONTH, status) != 0,
                           m_calendar->getActualMaximum(UCAL_DAY_OF_MONTH, status)};
    Check(status, "reading the Chinese calendar");
    return month;
  }

  std::unique_ptr<icu::Calendar> m_calendar;
};

std::uint32_t Encode(const LunarYear& year) {
  std::uint32_t word =
      static_cast<unsigned>(year.firstDay.day()) | static_cast<unsigned>(year.firstDay.month()) << 5;
  int leapMonth = 0;
  for (std::size_t k = 0; k < year.months.size(); ++k) {
    if (year.months[k].length == 30) word |= 1u << (19 - k);
    if (year.months[k].leap) leapMonth = year.months[k].number;
  }
  return word | static_cast<std::uint32_t>(leapMonth) << 20;
}

int MonthCount(std::uint32_t word) { return (word >> 20 & 0xF) != 0 ? 13 : 12; }

int MonthLength(std::uint32_t word, int k) { return (word >> (19 - k) & 1) != 0 ? 30 : 29; }

// Days from the first day of the word's year to the first day of the next.
int YearLength(std::uint32_t word) {
  int total = 0;
  for (int k = 0; k < MonthCount(word); ++k) total += MonthLength(word, k);
  return total;
}

sys_days FirstDay(int gregorianYear, std::uint32_t word) {
  using namespace std::chrono;
  return sys_days(year(gregorianYear) / month(word >> 5 & 3) / day(word & 0x1F));
}

std::uint32_t WithMonthLength(std::uint32_t word, int k, int length, int gregorianYear) {
  if (length != 29 && length != 30) {
    throw std::runtime_error("cannot fit the year " + std::to_string(gregorianYear) + " to its neighbour");
  }
  const std::uint32_t bit = 1u << (19 - k);
  return length == 30 ? word | bit : word & ~bit;
}

struct Table {
  std::vector<std::uint32_t> words;
  std::vector<int> referenceYears;  // years where ICU disagreed with a reference word
  std::vector<int> adjustedYears;   // neighbours whose boundary month was fitted to a reference word
};

// A reference word may place the new year next to it on another day than ICU does. The month on
// the other side of that boundary then gets the day the reference word gave or took.
void FitNeighbours(Table& table, int y) {
  std::vector<std::uint32_t>& words = table.words;
  const std::uint32_t word = words[y - kFirstYear];
  if (y > kFirstYear && !kReferenceWords.contains(y - 1)) {
    std::uint32_t& previous = words[y - 1 - kFirstYear];
    const int span = (FirstDay(y, word) - FirstDay(y - 1, previous)).count();
    const int last = MonthCount(previous) - 1;
    if (span != YearLength(previous)) {
      previous =
          WithMonthLength(previous, last, MonthLength(previous, last) + span - YearLength(previous), y - 1);
      table.adjustedYears.push_back(y - 1);
    }
  }
  if (y < kLastYear && !kReferenceWords.contains(y + 1)) {
    std::uint32_t& next = words[y + 1 - kFirstYear];
    const sys_days start = FirstDay(y, word) + std::chrono::days(YearLength(word));
    const int shift = (FirstDay(y + 1, next) - start).count();
    if (shift != 0) {
      const std::chrono::year_month_day date(start);
      next = (next & ~0x7Fu) | static_cast<unsigned>(date.day()) | static_cast<unsigned>(date.month()) << 5;
      next = WithMonthLength(next, 0, MonthLength(next, 0) + shift, y + 1);
      table.adjustedYears.push_back(y + 1);
    }
  }
}

Table BuildTable() {
  ChineseCalendar calendar;
  Table table;
  for (int y = kFirstYear; y <= kLastYear; ++y) table.words.push_back(Encode(calendar.Year(y)));
  for (const auto& [y, reference] : kReferenceWords) {
    std::uint32_t& word = table.words[y - kFirstYear];
    if (word == reference) continue;
    std::fprintf(stderr, "%d: ICU gives %06X, using the reference word %06X\n", y, word, reference);
    word = reference;
    table.referenceYears.push_back(y);
  }
  for (int y : table.referenceYears) FitNeighbours(table, y);
  for (int y = kFirstYear; y < kLastYear; ++y) {
    const std::uint32_t word = table.words[y - kFirstYear];
    const int span = (FirstDay(y + 1, table.words[y + 1 - kFirstYear]) - FirstDay(y, word)).count();
    if (YearLength(word) != span) {
      throw std::runtime_error("month lengths of " + std::to_string(y) + " add up to " +
                               std::to_string(YearLength(word)) + " days, not " + std::to_string(span));
    }
  }
  return table;
}

void WriteYears(std::ostream& out, const std::vector<int>& years) {
  if (years.empty()) out << " none";
  for (int y : years) out << ' ' << y;
  out << ".\n";
}

std::string Render(const Table& table) {
  std::ostringstream out;
  out << "// Generated by gen/lunar/make_lunar_table from ICU's Chinese calendar; do not edit.\n"
         "// Regenerate with the build target regen_lunar_table.\n"
         "// Years taken from the reference words instead of ICU:";
  WriteYears(out, table.referenceYears);
  out << "// Years whose first or last month was fitted to a reference word:";
  WriteYears(out, table.adjustedYears);
  out << "#include \"platform/cn/LunarCalendar.h\"\n"
         "\n"
         "namespace plat {\n"
         "\n"
         "const quint32 LunarYearTable[kLunarYearCount] = {\n";
  constexpr int kPerLine = 8;
  char buffer[16];
  for (std::size_t i = 0; i < table.words.size(); i += kPerLine) {
    out << "   ";
    const std::size_t end = std::min(i + kPerLine, table.words.size());
    for (std::size_t j = i; j < end; ++j) {
      std::snprintf(buffer, sizeof buffer, " 0x%06X,", table.words[j]);
      out << buffer;
    }
    out << "  // " << kFirstYear + i << '-' << kFirstYear + end - 1 << '\n';
  }
  out << "};\n"
         "\n"
         "}  // namespace plat\n";
  return out.str();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool check = mode == "--check";
  if ((check && argc != 3) || (!check && argc != 2)) {
    std::cerr << "usage: make_lunar_table OUTPUT.cpp | make_lunar_table --check FILE\n";
    return 2;
  }
  try {
    const std::string text = Render(BuildTable());
    if (check) {
      if (ReadFile(argv[2]) != text) {
        std::cerr << argv[2] << " differs from the table ICU gives\n";
        return 1;
      }
      std::cout << argv[2] << ": matches\n";
      return 0;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::cout << "wrote " << argv[1] << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_lunar_table: " << e.what() << '\n';
    return 1;
  }
}
