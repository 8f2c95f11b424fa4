#pragma once
// The functions that print templates call: amounts in Chinese capital figures,
// single digits and digit positions of an amount, and the sort order of the
// two print-data tables. Pure: no state is kept between calls.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

namespace plat::db {
class MemTable;
}

namespace data {

// The amount rounded to cents (halves away from zero), written "0.00": two
// decimals, "." as point, no grouping, "-" in front when negative, "0.00"
// without a sign for an amount that rounds to zero. Empty for a value that is
// not finite or whose count of cents does not fit a signed 64-bit number.
QString AmountText(double amount);

// The capital-amount text ("壹佰零壹元整", "负伍角"); empty when the amount
// cannot be written (see AmountText).
QString AmtToCN(double dAmt);
// "0" to "9" give "零" to "玖", "-" gives "负", any other text "零".
QString NumToCN(const QString& sTmp);
// One character of the amount text counted from its right end (0 cents,
// 1 tenths, 2 units, 3 to 8 tens to millions), for 9 everything left of the
// millions; empty when the text is too short or the flag is outside 0 to 9.
QString AmtToNum(int iFlag, double dMoney);
// Sets the sort spec text of printData1 (flag 0) or printData2 (flag 1)
// to t_sSort unchanged; any other flag changes nothing.
void DefineDataSort(plat::db::MemTable& printData1, plat::db::MemTable& printData2, int iFlag,
                    const QString& t_sSort);

// A function as the report designer lists it.
struct ReportFunctionInfo {
  QString declaration;
  QString category;
  QString description;
};
// The four functions in the order of their registration.
const QVector<ReportFunctionInfo>& ReportFunctionList();

// The call of a template: the name matched without regard to letter case, the
// arguments converted to the declared types (ConvertError when one does not
// convert, ReportError when one is missing). Returns the function's value, or
// an invalid QVariant for DefineDataSort and for an unknown name.
QVariant CallReportFunction(const QString& name, const QVariantList& args, plat::db::MemTable& printData1,
                            plat::db::MemTable& printData2);

}  // namespace data
