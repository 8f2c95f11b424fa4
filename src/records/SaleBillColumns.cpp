/*
 * Turns the values of a new bill into two comma-joined strings, columns and SQL literals, for an
 * insert statement. A small collector appends to both lists in step, so each literal stands at the
 * position of its column.
 */
#include "records/SaleBillColumns.h"

#include <QStringList>

#include "platform/db/SqlText.h"
#include "records/AmountDigits.h"
#include "records/CapitalAmount.h"

namespace records {
namespace {

class SaleInsertLists {
 public:
  void Add(const QString& column, const QString& literal) {
    m_fields << column;
    m_values << literal;
  }
  void AddText(const QString& column, const QString& text) {
    if (!text.isEmpty()) Add(column, plat::db::SqlTextLiteral(text));
  }
  // The date must be valid: an invalid QDate formats to empty text and would leave '' as the
  // literal.
  void AddDate(const QString& column, const QDate& date) {
    Add(column, QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''));
  }
  SaleBillInsert Lists() const { return {m_fields.join(QLatin1Char(',')), m_values.join(QLatin1Char(','))}; }

 private:
  QStringList m_fields;
  QStringList m_values;
};

}  // namespace

SaleBillInsert SaleBillInsertLists(const SaleBillValues& bill) {
  SaleInsertLists lists;
  lists.Add(QStringLiteral("billsource"), QStringLiteral("0"));
  lists.AddDate(QStringLiteral("billdate"), bill.billDate);
  // Goes through Add, not AddText, so an empty operator name still gets its column.
  lists.Add(QStringLiteral("op_name"), plat::db::SqlTextLiteral(bill.operatorName));
  lists.Add(QStringLiteral("billtype"), QString::number(bill.billType));
  lists.Add(QStringLiteral("useflag"), bill.refund ? QStringLiteral("1") : QStringLiteral("0"));
  lists.AddText(QStringLiteral("company_name"), bill.companyName);
  lists.Add(QStringLiteral("companyid"), QString::number(bill.companyId));
  lists.AddDate(QStringLiteral("actdate"), bill.actDate);
  lists.AddText(QStringLiteral("jsfs_name"), bill.categoryName);
  lists.AddText(QStringLiteral("jszh_name"), bill.accountName);
  lists.AddText(QStringLiteral("jbr_name"), bill.handlerName);
  lists.AddText(QStringLiteral("m_summary"), bill.summary);
  lists.AddText(QStringLiteral("m_remark"), bill.remark);
  lists.AddText(QStringLiteral("department_name"), bill.departmentName);
  lists.AddText(QStringLiteral("ywxm_name"), bill.itemName);
  lists.Add(QStringLiteral("invoicebillid"), QString::number(bill.invoiceId));
  // Fifteen significant digits hide binary residue: 0.1 + 0.2 is written as 0.3. QString::number
  // ignores the user's locale, so the decimal separator stays a point; a very small amount takes
  // an exponent, 0.00001 giving 1E-05.
  lists.Add(QStringLiteral("t_amt"), QString::number(bill.amount, 'g', 15).toUpper());
  lists.Add(QStringLiteral("cnamt"), plat::db::SqlTextLiteral(FormatCapitalAmount(bill.amount)));
  // The index k picks both the column and its digit, so the order of AmountDigitColumns must match
  // the positions AmountDigitAt expects. Add is used here too, so a position with empty text is
  // still written.
  const QStringList& digits = AmountDigitColumns();
  for (int k = 0; k < digits.size(); ++k)
    lists.Add(digits[k], plat::db::SqlTextLiteral(AmountDigitAt(k, bill.amount)));
  return lists.Lists();
}

}  // namespace records
