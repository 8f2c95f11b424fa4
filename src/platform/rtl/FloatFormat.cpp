// FormatFloat: number masks of the original runtime.
//
// A mask has up to three sections "positive;negative;zero". In a section "0" is
// a forced digit, "#" an optional digit, the first "." the decimal point, a ","
// before the point asks for grouping by three, "E+"/"E-" (any case) switch to
// scientific form with as many exponent digits as "0"s follow, text in '' or ""
// is literal, and every other character is printed as it stands.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

// At most this many significant digits survive, as in the original runtime's
// extended-precision decimal conversion.
constexpr int kMaxDigits = 18;

// value = 0.digits * 10^exponent; no digits means zero.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The 18 significant digits of |value|, correctly rounded.
Decimal Digits18(double value) {
  Decimal d;
  if (value == 0) return d;
  char buf[40];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, kMaxDigits - 1);
  const std::string_view text(buf, res.ptr - buf);  // "d.ddddddddddddddddde+XX"
  const auto e = text.find('e');
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, e - 2));
  int exp10 = 0;
  const std::string_view expText = text.substr(e + (text[e + 1] == '+' ? 2 : 1));
  std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
  d.exponent = exp10 + 1;
  return d;
}

// Keeps `count` leading digits, rounding half away from zero on the digit text,
// then drops trailing zeros.
void KeepDigits(Decimal& d, int count) {
  if (d.digits.empty()) return;
  if (count < 0) {
    d = Decimal{};
    return;
  }
  if (count < static_cast<int>(d.digits.size())) {
    const bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
      int i = count - 1;
      while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
      if (i >= 0) {
        ++d.digits[i];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
      }
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

bool IsQuote(QChar c) { return c == u'\'' || c == u'"'; }

// Index of the quote that closes the one at `i` (the end of the text when none does).
qsizetype ClosingQuote(QStringView s, qsizetype i) {
  qsizetype j = i + 1;
  while (j < s.size() && s[j] != s[i]) ++j;
  return j;
}

// Index just past the quoted text that starts at `i`.
qsizetype SkipQuoted(QStringView s, qsizetype i) { return std::min(ClosingQuote(s, i) + 1, s.size()); }

bool IsExponentStart(QStringView s, qsizetype i) {
  return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

std::vector<QStringView> SplitSections(QStringView mask) {
  std::vector<QStringView> sections;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < mask.size() && sections.size() < 2) {
    if (IsQuote(mask[i])) {
      i = SkipQuoted(mask, i);
    } else if (mask[i] == u';') {
      sections.push_back(mask.mid(start, i - start));
      start = ++i;
    } else {
      ++i;
    }
  }
  // The third section ends at a further ";", if any.
  qsizetype end = start;
  while (end < mask.size() && mask[end] != u';') end = IsQuote(mask[end]) ? SkipQuoted(mask, end) : end + 1;
  sections.push_back(mask.mid(start, end - start));
  return sections;
}

// What one section asks for. Digit placeholders are numbered from the left;
// placeholder k stands for the power decimalIndex - 1 - k.
struct Layout {
  int digitCount = 0;
  int decimalIndex = -1;
  int firstZero = -1;  // placeholder number of the first and last "0"
  int lastZero = -1;
  bool grouping = false;
  bool scientific = false;
};

Layout ScanSection(QStringView s) {
  Layout l;
  qsizetype i = 0;
  while (i < s.size()) {
    const QChar c = s[i];
    if (IsQuote(c)) {
      i = SkipQuoted(s, i);
      continue;
    }
    if (c == u'0' || c == u'#') {
      if (c == u'0') {
        if (l.firstZero < 0) l.firstZero = l.digitCount;
        l.lastZero = l.digitCount;
      }
      ++l.digitCount;
    } else if (c == u'.') {
      if (l.decimalIndex < 0) l.decimalIndex = l.digitCount;
    } else if (c == u',') {
      if (l.decimalIndex < 0) l.grouping = true;
    } else if (!l.scientific && IsExponentStart(s, i)) {
      l.scientific = true;
      i += 2;
      while (i < s.size() && s[i] == u'0') ++i;
      continue;
    }
    ++i;
  }
  if (l.decimalIndex < 0) l.decimalIndex = l.digitCount;
  return l;
}

// The digits a section shows for |value|.
Decimal Convert(double value, const Layout& l) {
  Decimal d = Digits18(value);
  if (l.scientific) {
    KeepDigits(d, std::min(l.digitCount, kMaxDigits));
  } else {
    KeepDigits(d, std::min(d.exponent + (l.digitCount - l.decimalIndex), kMaxDigits));
  }
  return d;
}

class SectionWriter {
 public:
  SectionWriter(const Layout& l, const Decimal& d) : m_layout(l), m_digits(d.digits) {
    const bool zero = d.digits.empty();
    // In scientific form the first placeholder takes the first digit.
    m_exponent = l.scientific && !zero ? l.decimalIndex : d.exponent;
    m_printedExponent = l.scientific && !zero ? d.exponent - l.decimalIndex : 0;
    const int highForced = l.firstZero < 0 ? INT_MIN : l.decimalIndex - 1 - l.firstZero;
    const int lowForced = l.lastZero < 0 ? INT_MAX : l.decimalIndex - 1 - l.lastZero;
    m_highShown = std::max(m_exponent - 1, highForced);
    m_lowShown = std::min(zero ? 0 : m_exponent - static_cast<int>(m_digits.size()), lowForced);
  }

  QString Write(QStringView s, bool minus) {
    if (minus) m_out += QLatin1Char('-');
    int placeholder = 0;
    bool exponentDone = false;
    qsizetype i = 0;
    while (i < s.size()) {
      const QChar c = s[i];
      if (IsQuote(c)) {
        m_out += s.mid(i + 1, ClosingQuote(s, i) - i - 1);
        i = SkipQuoted(s, i);
        continue;
      }
      if (c == u'0' || c == u'#') {
        const int power = m_layout.decimalIndex - 1 - placeholder;
        if (placeholder++ == 0) {
          for (int p = m_exponent - 1; p > power; --p) PutInteger(p);
        }
        Put(power);
      } else if (c == u'.' || c == u',') {
        // Placement follows from the placeholders.
      } else if (m_layout.scientific && !exponentDone && IsExponentStart(s, i)) {
        exponentDone = true;
        i = PutExponent(s, i);
        continue;
      } else {
        m_out += c;
      }
      ++i;
    }
    return m_out;
  }

 private:
  QChar DigitAt(int power) const {
    const int index = m_exponent - 1 - power;
    if (index >= 0 && index < static_cast<int>(m_digits.size())) return QLatin1Char(m_digits[index]);
    return QLatin1Char('0');
  }

  void PutInteger(int power) {
    m_out += DigitAt(power);
    if (m_layout.grouping && power > 0 && power % 3 == 0) m_out += QLatin1Char(',');
  }

  void Put(int power) {
    if (power >= 0) {
      if (power <= m_highShown) PutInteger(power);
      return;
    }
    if (power < m_lowShown) return;
    if (!m_pointWritten) {
      m_out += QLatin1Char('.');
      m_pointWritten = true;
    }
    m_out += DigitAt(power);
  }

  qsizetype PutExponent(QStringView s, qsizetype i) {
    m_out += s[i];
    const bool plus = s[i + 1] == u'+';
    if (m_printedExponent < 0) {
      m_out += QLatin1Char('-');
    } else if (plus) {
      m_out += QLatin1Char('+');
    }
    i += 2;
    int width = 0;
    while (i < s.size() && s[i] == u'0') {
      ++width;
      ++i;
    }
    m_out += FormatZeroPadded(std::abs(m_printedExponent), std::min(width, 4));
    return i;
  }

  const Layout& m_layout;
  const std::string& m_digits;
  int m_exponent = 0;
  int m_printedExponent = 0;
  int m_highShown = 0;
  int m_lowShown = 0;
  bool m_pointWritten = false;
  QString m_out;
};

}  // namespace

QString FormatFloat(const QString& mask, double value) {
  const std::vector<QStringView> sections = SplitSections(mask);
  if (sections[0].isEmpty() || !std::isfinite(value)) return FloatToStr(value);

  int index = 0;
  Layout layout = ScanSection(sections[0]);
  Decimal decimal = Convert(value, layout);
  const bool zero = decimal.digits.empty();
  if (zero && sections.size() > 2 && !sections[2].isEmpty()) {
    index = 2;
  } else if (!zero && value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
    index = 1;
  }
  if (index != 0) {
    layout = ScanSection(sections[index]);
    decimal = Convert(value, layout);
  }
  // Large values keep too few digits for a positional form.
  if (!layout.scientific && decimal.exponent > kMaxDigits) return FloatToStr(value);
  // Only the first section carries the sign, and only when it shows digits.
  const bool minus = index == 0 && value < 0 && !zero && layout.digitCount > 0;
  return SectionWriter(layout, decimal).Write(sections[index], minus);
}

}  // namespace plat::rtl
