// Date and time text in the program's fixed short formats: "yyyy-mm-dd" with
// an optional " hh:mm[:ss[.zzz]]". Month, day and time fields may have one digit;
// a year of one or two digits falls in the 100 years that start 50 years ago.
#include <optional>

#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

// Turns fixed-format date and time text into Qt values by scanning it from left to right. One
// Scanner is passed by reference, so its position carries over from field to field. A failure
// travels up as an empty optional, and only the functions outside the unnamed namespace turn it
// into a ConvertError or a false result. A failed scan leaves the position where it stopped, so a
// second reading of the same text needs a Reset first.
class Scanner {
 public:
  explicit Scanner(QStringView text) : m_text(text) {}

  void SkipBlanks() {
    while (m_pos < m_text.size() && m_text[m_pos] == u' ') ++m_pos;
  }
  bool AtEnd() const { return m_pos == m_text.size(); }
  qsizetype Pos() const { return m_pos; }
  void Reset(qsizetype pos) { m_pos = pos; }

  bool Take(QChar c) {
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }

  // 1 to maxDigits decimal digits; `digits` receives how many were read.
  std::optional<int> Number(int maxDigits, int* digits = nullptr) {
    int value = 0;
    int count = 0;
    while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
      // The limit also keeps value far from overflow. Digits are taken greedily, so with maxDigits
      // 2 the text "123" fails instead of yielding 12.
      if (++count > maxDigits) return std::nullopt;
      value = value * 10 + (m_text[m_pos++].unicode() - u'0');
    }
    if (count == 0) return std::nullopt;
    if (digits) *digits = count;
    return value;
  }

 private:
  QStringView m_text;
  qsizetype m_pos = 0;
};

int WindowedYear(int year) {
  const int century = Clock::Today().year() - 50;
  // Puts the year into the century of the window's first year, then moves it one century on if it
  // lies before the window. With today in 2025 the window starts at 1975: 75 becomes 1975, while
  // 74 first gives 1974 and then 2074.
  year += century / 100 * 100;
  return year < century ? year + 100 : year;
}

std::optional<QDate> ScanDate(Scanner& sc) {
  int yearDigits = 0;
  const auto year = sc.Number(4, &yearDigits);
  if (!year || !sc.Take(u'-')) return std::nullopt;
  const auto month = sc.Number(2);
  if (!month || !sc.Take(u'-')) return std::nullopt;
  const auto day = sc.Number(2);
  if (!day) return std::nullopt;
  // The number of digits decides, not the value: "05" goes through the window, "0005" is the year
  // 5.
  const int y = yearDigits <= 2 ? WindowedYear(*year) : *year;
  if (y < 1 || !QDate::isValid(y, *month, *day)) return std::nullopt;
  return QDate(y, *month, *day);
}

std::optional<QTime> ScanTime(Scanner& sc) {
  const auto hour = sc.Number(2);
  if (!hour || !sc.Take(u':')) return std::nullopt;
  const auto minute = sc.Number(2);
  if (!minute) return std::nullopt;
  int second = 0;
  int msec = 0;
  if (sc.Take(u':')) {
    const auto s = sc.Number(2);
    if (!s) return std::nullopt;
    second = *s;
    if (sc.Take(u'.')) {
      // The digits count milliseconds as they stand: ".5" is 5 ms, not half a second.
      const auto z = sc.Number(3);
      if (!z) return std::nullopt;
      msec = *z;
    }
  }
  if (!QTime::isValid(*hour, *minute, second, msec)) return std::nullopt;
  return QTime(*hour, *minute, second, msec);
}

struct DateAndTime {
  QDate date;
  QTime time;
};

// A date with an optional time, or a time alone on the zero date 1899-12-30.
std::optional<DateAndTime> ParseDateAndTime(QStringView text) {
  Scanner sc(text);
  sc.SkipBlanks();
  const qsizetype start = sc.Pos();
  std::optional<QDate> date = ScanDate(sc);
  QTime time(0, 0);
  if (date) {
    sc.SkipBlanks();
    if (!sc.AtEnd()) {
      const auto t = ScanTime(sc);
      if (!t) return std::nullopt;
      time = *t;
    }
  } else {
    // "12:30" fails as a date only after its 12 has been read, so the time scan must start again
    // at the first non-blank.
    sc.Reset(start);
    const auto t = ScanTime(sc);
    if (!t) return std::nullopt;
    date = QDate(1899, 12, 30);
    time = *t;
  }
  sc.SkipBlanks();
  if (!sc.AtEnd()) return std::nullopt;
  return DateAndTime{*date, time};
}

std::optional<QDateTime> ParseDateTime(QStringView text) {
  const auto value = ParseDateAndTime(text);
  if (!value) return std::nullopt;
  return QDateTime(value->date, value->time);
}

}  // namespace

QDateTime StrToDateTime(const QString& text) {
  const auto value = ParseDateTime(text);
  if (!value) throw ConvertError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid date and time"));
  return *value;
}

bool TryStrToDateTime(const QString& text, QDateTime& out) {
  const auto value = ParseDateTime(text);
  if (value) out = *value;
  return value.has_value();
}

bool TryStrToDateTimeDate(const QString& text, QDate& out) {
  // The time is checked although it is not returned: "2024-01-05 25:00" gives false and leaves out
  // unchanged.
  const auto value = ParseDateAndTime(text);
  if (value) out = value->date;
  return value.has_value();
}

QDate StrToDate(const QString& text) {
  Scanner sc(text);
  sc.SkipBlanks();
  const auto date = ScanDate(sc);
  sc.SkipBlanks();
  // A time after a valid date counts as leftover text and is refused.
  if (!date || !sc.AtEnd()) {
    throw ConvertError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid date"));
  }
  return *date;
}

}  // namespace plat::rtl
