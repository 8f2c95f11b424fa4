/*
 * Turns a text into an amount by working on its decimal digits as a string, so a third decimal is
 * seen exactly and never lost in a double. ReadAmountText trims the text, lets SplitTyped or
 * SplitPlain cut it into sign, digits and scale, drops zeros without value, checks size and
 * decimals, and only then makes a number. The two refusal functions word the resulting fault for
 * the operator.
 */
#include "core/AmountEntry.h"

#include <QRegularExpression>

namespace core {
namespace {

// An exponent this long moves any digit out of the twelve integer places or
// past the cents.
constexpr int kLongestExponent = 6;

// The amount is the digits divided by ten to the power of scale: "12.34" is 1234 with scale 2. A
// negative scale stands for zeros still to be appended: "1E3" is 1 with scale -3.
struct DecimalParts {
  bool minus = false;
  QString digits;  // integer and fraction digits, no point
  int scale = 0;   // digits after the point once the exponent is applied
};

bool SplitTyped(const QString& text, DecimalParts& parts) {
  static const QRegularExpression typed(QStringLiteral(R"(^(-?)(\d+|\d{1,3}(?:,\d{3})+)?(?:\.(\d*))?$)"));
  const QRegularExpressionMatch m = typed.match(text);
  if (!m.hasMatch()) return false;
  QString whole = m.captured(2);
  whole.remove(QLatin1Char(','));
  const QString fraction = m.captured(3);
  // Both parts are optional in the pattern, so "-" and "." match it and are refused only here.
  if (whole.isEmpty() && fraction.isEmpty()) return false;
  parts.minus = !m.captured(1).isEmpty();
  parts.digits = whole + fraction;
  parts.scale = int(fraction.size());
  return true;
}

// False for no number; `huge` set for an exponent too long to apply.
bool SplitPlain(const QString& text, DecimalParts& parts, bool& huge) {
  static const QRegularExpression plain(QStringLiteral(R"(^([-+]?)(\d*)(?:\.(\d*))?(?:[eE]([-+]?\d+))?$)"));
  const QRegularExpressionMatch m = plain.match(text);
  if (!m.hasMatch()) return false;
  const QString whole = m.captured(2);
  const QString fraction = m.captured(3);
  if (whole.isEmpty() && fraction.isEmpty()) return false;
  parts.minus = m.captured(1) == QLatin1String("-");
  parts.digits = whole + fraction;
  parts.scale = int(fraction.size());
  QString exponent = m.captured(4);
  if (exponent.isEmpty()) return true;
  const bool negative = exponent.startsWith(QLatin1Char('-'));
  if (negative || exponent.startsWith(QLatin1Char('+'))) exponent.remove(0, 1);
  while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
  // Leading zeros are gone by now, so "1E0003" counts one digit. Up to six digits fit an int; for
  // a longer exponent the caller reads only the sign of the scale set here.
  if (exponent.size() > kLongestExponent) {
    huge = true;
    parts.scale = negative ? 1000 : -1000;
    return true;
  }
  parts.scale += negative ? exponent.toInt() : -exponent.toInt();
  return true;
}

AmountReading Refused(AmountFault fault) { return {0, fault}; }

}  // namespace

AmountReading ReadAmountText(const QString& text, AmountSyntax syntax) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  DecimalParts parts;
  bool huge = false;
  const bool number = syntax == AmountSyntax::Typed ? SplitTyped(t, parts) : SplitPlain(t, parts, huge);
  if (!number) return Refused(AmountFault::NotANumber);

  QString& digits = parts.digits;
  int firstDigit = 0;
  while (firstDigit < digits.size() && digits[firstDigit] == QLatin1Char('0')) ++firstDigit;
  digits.remove(0, firstDigit);
  if (digits.isEmpty()) return {};  // zero in any form, "-0" included
  // Comes after the zero test, so "0E9999999" is 0 and no fault.
  if (huge) return Refused(parts.scale > 0 ? AmountFault::TooManyDecimals : AmountFault::OutOfRange);
  // Zeros after the cents say nothing: "12.340" is 12.34.
  while (parts.scale > 0 && digits.endsWith(QLatin1Char('0'))) {
    digits.chop(1);
    --parts.scale;
  }
  // "1E12" has one digit and scale -12, hence 13 integer places. Size goes first:
  // "1234567890123.456" is OutOfRange despite its three decimals.
  if (digits.size() - parts.scale > 12) return Refused(AmountFault::OutOfRange);
  // Past this line the scale is at most 2, so the padding count below cannot be negative: "1E3"
  // gains five zeros and becomes 100000 cents.
  if (parts.scale > 2) return Refused(AmountFault::TooManyDecimals);
  // At most fourteen digits of cents: exact in a 64-bit integer and in a double.
  const qint64 cents = (digits + QString(2 - parts.scale, QLatin1Char('0'))).toLongLong();
  const double value = double(cents) / 100.0;
  return {parts.minus ? -value : value, AmountFault::None};
}

QString AmountEntryRefusal(AmountFault fault, const QString& fieldName) {
  switch (fault) {
    case AmountFault::None:
      return QString();
    case AmountFault::NotANumber:
      return fieldName + QStringLiteral("不是有效的金额，请重新输入！");
    case AmountFault::TooManyDecimals:
      return fieldName + QStringLiteral("最多只能有两位小数，请重新输入！");
    case AmountFault::OutOfRange:
      return fieldName + QStringLiteral("超出范围（不能超过999,999,999,999.99），请重新输入！");
  }
  // Reached only by a value outside the enumerators.
  return QString();
}

QString AmountCellRefusal(AmountFault fault) {
  switch (fault) {
    case AmountFault::None:
      return QString();
    case AmountFault::NotANumber:
      return QStringLiteral("金额格式错误！");
    case AmountFault::TooManyDecimals:
      return QStringLiteral("金额最多只能有两位小数！");
    case AmountFault::OutOfRange:
      return QStringLiteral("金额超出范围（不能超过999,999,999,999.99）！");
  }
  return QString();
}

}  // namespace core
