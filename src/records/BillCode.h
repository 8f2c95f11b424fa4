#pragma once
// Codes of numbered records: bills and invoices (billcode), counterparties and
// staff (tablecode). A numbering rule is one xt_billconfig row: a mark, an
// optional date part (today's local date from plat::Clock), an optional
// department mark, a separator and a serial of a given width. The next serial
// continues the largest stored code of the rule's table.
#include <QDate>
#include <QString>

namespace plat::db {
class Query;
}

namespace records {

// Rule numbers (billconfigid) of xt_billconfig.
enum BillConfigKind : int {
  kBillConfigCompany = 2,
  kBillConfigStaff = 3,
  kBillConfigIncome = 4,
  kBillConfigExpense = 5,
  kBillConfigIssuedInvoice = 6,
  kBillConfigReceivedInvoice = 7,
};

// The next code of rule `billconfigid`, read through `query` (the caller's
// connection, inside the caller's write transaction; the query's earlier text,
// values and rows are gone afterwards). Never empty and never a code that the
// rule's table already holds. The serial follows the largest stored by
// number, also once it outgrew its width (…-10000 sorts below …-9999) and
// with bills deleted inside the run, found in a few look-ups of the code
// index whatever the period holds (BillCode.cpp says which runs of deleted
// bills it steps over); when the serials after it are taken (codes typed by
// hand), the code follows the end of that run. Throws
// (AppException and kin) when the rule row is missing or a statement fails, so
// the caller's save fails and rolls back; nothing is logged here. The date
// part is of `day`, today (plat::Clock) when it is invalid.
QString MakeBillCode(int billconfigid, plat::db::Query& query, const QDate& day = QDate());

// The code MakeBillCode would give now, on a private connection of the data
// database, for showing in a new document. Empty when it cannot be made.
QString FetchNextBillCode(int billconfigid);

// The number formed by the digits at the end of the last `width` characters of
// `code` (width as decimal text); 0 when the code is shorter than the width.
// ConvertError when that window does not end in an ASCII digit or the number
// exceeds the 32-bit range.
int ParseCodeSerial(const QString& width, const QString& code);

// The decimal digits of n behind as many characters of `zeros` as make up the
// length of `zeros`; the digits alone when they are at least that long.
QString ZeroPadNumber(const QString& zeros, int n);

}  // namespace records
