// Integer text conversions with the rules of the original runtime's Val:
// leading blanks, one sign, decimal or "$"/"x"/"0x" hex digits, nothing after.
#include <charconv>
#include <limits>
#include <optional>
#include <type_traits>

#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

// Reads and writes integers as text without regard to locale. The readers share ParseInteger,
// which collects the digits in the unsigned twin of the target type and applies the sign last, so
// that the full range can be checked without signed overflow. An empty optional means failure,
// which the callers turn into an exception, a default or a false result.
int DigitValue(QChar c, bool hex) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (!hex) return -1;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Decimal text must fit the signed range; hex text may use every bit and then
// reads as the two's-complement value ("$FFFFFFFF" is -1 for 32 bits).
template <typename T>
std::optional<T> ParseInteger(QStringView text) {
  using U = std::make_unsigned_t<T>;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Refuses empty text, a lone sign and a prefix without digits, such as "$" or "0x".
  if (i == n) return std::nullopt;

  // The negative side reaches one further, so "-2147483648" fits 32 bits while "2147483648" does
  // not.
  const U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
  U value = 0;
  for (; i < n; ++i) {
    const int d = DigitValue(text[i], hex);
    if (d < 0) return std::nullopt;
    if (hex) {
      // The top four bits must be clear or the shift would lose them; leading zeros do no harm.
      if (value > (std::numeric_limits<U>::max() >> 4)) return std::nullopt;
      value = static_cast<U>(value << 4) | static_cast<U>(d);
    } else {
      // Tests value * 10 + d > limit without overflowing. For limit 2147483647 and value
      // 214748364, the digit 7 gives 214748364 and passes, while 8 gives 214748363 and fails.
      if (value > (limit - static_cast<U>(d)) / 10) return std::nullopt;
      value = static_cast<U>(value * 10 + static_cast<U>(d));
    }
  }
  // Negating in unsigned arithmetic stays defined even for the lowest value, whose magnitude T
  // cannot hold.
  return static_cast<T>(negative ? static_cast<U>(U(0) - value) : value);
}

[[noreturn]] void ThrowNotInteger(const QString& text) {
  throw ConvertError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
}

}  // namespace

int DelphiStrToInt(const QString& text) {
  const auto value = ParseInteger<qint32>(text);
  if (!value) ThrowNotInteger(text);
  return *value;
}

int StrToIntDef(const QString& text, int def) { return ParseInteger<qint32>(text).value_or(def); }

bool TryStrToInt(const QString& text, int& out) {
  const auto value = ParseInteger<qint32>(text);
  if (value) out = *value;
  return value.has_value();
}

qint64 DelphiStrToInt64(const QString& text) {
  const auto value = ParseInteger<qint64>(text);
  if (!value) ThrowNotInteger(text);
  return *value;
}

QString IntToStr(qint64 value) {
  // The longest qint64 text has 20 characters, sign included.
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return QString::fromLatin1(buf, res.ptr - buf);
}

QString FormatZeroPadded(qint64 value, int digits) {
  QString text = IntToStr(value);
  const bool negative = value < 0;
  // The sign does not count toward digits, and longer numbers are never cut: 1234 with 3 digits
  // stays "1234". Working on the text avoids negating the lowest qint64.
  const qsizetype have = text.size() - (negative ? 1 : 0);
  if (have < digits) text.insert(negative ? 1 : 0, QString(digits - have, QLatin1Char('0')));
  return text;
}

}  // namespace plat::rtl
