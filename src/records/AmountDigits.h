#pragma once
// An amount split into the fourteen one-character columns of printed forms with
// one box per digit: f1 (cents), j1, y1, s1, b1, q1, w1, sw1, bw1, qw1, yy1,
// sy1, by1 and qy1 (hundred billions and everything in front of it).
#include <QString>
#include <QStringList>

namespace records {

// The column names in position order, position 0 first.
const QStringList& AmountDigitColumns();

// The text of column `position` (0 to 13) for the amount: taken from the
// setting AmountUnit followed by the amount rounded to cents as "0.00" ("." as
// point whatever the locale). Digits fill the columns from the right; the minus
// sign and the unit's characters take the columns left of the top digit; qy1
// gathers everything in front of the hundred-billions place. Empty for a
// position outside 0 to 13, a column the text does not reach, or an amount
// that cannot be written.
QString AmountDigitAt(int position, double amount);

}  // namespace records
