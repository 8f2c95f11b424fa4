// Floating-point text conversions and the rounding rules of the original
// runtime. Everything goes through std::to_chars/from_chars, so the C locale of
// the process never changes a result.
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

// Converts between text and double and applies several distinct rounding rules. The text readers
// share ParseFloat, which checks the syntax itself, copies the accepted characters into an ASCII
// string and leaves the numeric conversion to from_chars. It reports failure as an empty optional,
// which its callers turn into an exception, a false result or a default. The writers and rounding
// functions keep no state and do not depend on one another.
bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Blanks, sign, digits with at most one ".", an optional exponent, blanks.
// Builds the plain ASCII form that from_chars reads.
std::optional<double> ParseFloat(QStringView text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == u' ') ++i;
  std::string ascii;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    // A leading "+" is dropped because from_chars accepts only a minus sign there.
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  int mantissaDigits = 0;
  int leadingIntDigits = 0;  // integer digits after the leading zeros
  bool seenPoint = false;
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      ++mantissaDigits;
      if (!seenPoint && (leadingIntDigits > 0 || text[i] != u'0')) ++leadingIntDigits;
      ascii += static_cast<char>(text[i].unicode());
    } else if (text[i] == u'.' && !seenPoint) {
      seenPoint = true;
      ascii += '.';
    } else {
      break;
    }
  }
  // Refuses a lone sign or point, while "5." and ".5" pass.
  if (mantissaDigits == 0) return std::nullopt;
  long exponent = 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
      expNegative = text[i] == u'-';
      if (expNegative) ascii += '-';
      ++i;
    }
    const qsizetype expStart = i;
    std::string expDigits;
    for (; i < n && IsDigit(text[i]); ++i) expDigits += static_cast<char>(text[i].unicode());
    if (i == expStart) return std::nullopt;
    ascii += expDigits;
    // The cap keeps std::stol from throwing on a very long exponent. This number only serves the
    // range decision below; from_chars reads the full digits from ascii.
    exponent = expDigits.size() > 6 ? 1000000 : std::stol(expDigits);
    if (expNegative) exponent = -exponent;
  }
  while (i < n && text[i] == u' ') ++i;
  if (i != n) return std::nullopt;

  double value = 0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (res.ptr != ascii.data() + ascii.size()) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is an error.
    if (leadingIntDigits + exponent > 0) return std::nullopt;
    return ascii.front() == '-' ? -0.0 : 0.0;
  }
  if (res.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

double StrToFloat(const QString& text) {
  const auto value = ParseFloat(text);
  if (!value) {
    throw ConvertError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid floating point value"));
  }
  return *value;
}

bool TryStrToFloat(const QString& text, double& out) {
  const auto value = ParseFloat(text);
  if (value) out = *value;
  return value.has_value();
}

double StrToFloatDef(const QString& text, double def) { return ParseFloat(text).value_or(def); }

QString FloatToStr(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Also catches negative zero, which would otherwise print as "-0".
  if (value == 0) return QStringLiteral("0");
  char buf[40];
  // Fifteen digits hide binary noise: 0.1 + 0.2 prints as "0.3".
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  const std::string_view text(buf, res.ptr - buf);
  const auto e = text.find('e');
  if (e == std::string_view::npos) return QString::fromLatin1(text.data(), text.size());
  // "1.5e+20" -> "1.5E20", "1e-05" -> "1E-5".
  QString out = QString::fromLatin1(text.data(), e) + QLatin1Char('E');
  // to_chars writes a sign and at least two digits after the "e", so there is a sign to test and
  // remove, and one digit must survive the zero stripping.
  std::string_view exp = text.substr(e + 1);
  if (exp.front() == '-') out += QLatin1Char('-');
  exp.remove_prefix(1);
  while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
  return out + QString::fromLatin1(exp.data(), exp.size());
}

double RoundToCents(double value) {
  // The rule is defined on the x87 extended format (64-bit mantissa).
  static_assert(std::numeric_limits<long double>::digits == 64,
                "RoundToCents needs the 80-bit extended long double");
  // The excess over one half lifts values stored just below a half cent: 1.005 is held as slightly
  // less, scales to about 100.4999999999, and with the bias passes 101, giving 1.01. The cast
  // truncates toward zero, so the bias must follow the sign. Zero takes the negative bias and
  // still truncates to 0.
  const double bias = value > 0 ? 0.500000001 : -0.500000001;
  const long double scaled = static_cast<long double>(value) * 100.0L + static_cast<long double>(bias);
  const auto cents = static_cast<qint64>(scaled);
  if (cents == 0) return 0.0;
  return static_cast<double>(static_cast<long double>(cents) / 100.0L);
}

qint64 BankersRound(double value) {
  // The bound is 2^63, the first double beyond qint64; the cast at the end needs this check.
  if (!std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0) {
    throw AppException(QStringLiteral("Invalid floating point operation"));
  }
  const double lower = std::floor(value);
  const double diff = value - lower;
  double result = lower;
  // An exact half goes to the even neighbour: 2.5 stays at 2, 3.5 becomes 4, and -2.5 has the odd
  // floor -3 and so becomes -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0)) result = lower + 1;
  return static_cast<qint64>(result);
}

QString FormatVersion(double value) {
  // Halves go upward, not away from zero: 26.25 becomes 26.3, but -26.25 becomes -26.2.
  const double rounded = std::floor(value * 10.0 + 0.5) / 10.0;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 1);
  // A value too long for the buffer yields an empty string.
  if (res.ec != std::errc()) return QString();
  return QString::fromLatin1(buf, res.ptr - buf);
}

}  // namespace plat::rtl
