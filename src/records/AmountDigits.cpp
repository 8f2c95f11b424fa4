/*
 * Cuts one character out of the unit text plus the amount written with two decimals, for forms
 * with one box per digit.
 */
#include "records/AmountDigits.h"

#include "data/ReportFunctions.h"
#include "settings/SettingsValues.h"

namespace records {

const QStringList& AmountDigitColumns() {
  static const QStringList columns = {QStringLiteral("f1"),  QStringLiteral("j1"),  QStringLiteral("y1"),
                                      QStringLiteral("s1"),  QStringLiteral("b1"),  QStringLiteral("q1"),
                                      QStringLiteral("w1"),  QStringLiteral("sw1"), QStringLiteral("bw1"),
                                      QStringLiteral("qw1"), QStringLiteral("yy1"), QStringLiteral("sy1"),
                                      QStringLiteral("by1"), QStringLiteral("qy1")};
  return columns;
}

// With an empty unit, 123.45 is six characters: positions 0 and 1 give 5 and 4, position 2 skips
// the point and gives 3, positions 3 and 4 give 2 and 1, and position 5 needs seven characters and
// stays empty.
QString AmountDigitAt(int position, double amount) {
  if (position < 0 || position > 13) return QString();
  const QString amountText = data::AmountText(amount);
  if (amountText.isEmpty()) return QString();
  const QString t = settings::AmountUnit.Get() + amountText;
  const int len = int(t.size());
  // Characters counted from 1 at the left; len - 2 is the decimal point.
  auto at = [&t](int n) { return QString(t[n - 1]); };
  switch (position) {
    case 0:
      return at(len);
    case 1:
      return at(len - 1);
    case 2:
      return at(len - 3);
    // The last column takes all that remains: two characters of sixteen.
    case 13:
      return len >= 15 ? t.left(len - 14) : QString();
    default:
      return len >= position + 2 ? at(len - (position + 1)) : QString();
  }
}

}  // namespace records
