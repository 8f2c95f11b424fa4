/*
 * Checks a bill's amount, category and account in that order and returns the first refusal as
 * text; the date range has its own test and message.
 */
#include "records/SaleBillCheck.h"

namespace records {

// qMax keeps an empty caption from asking for a length of -1.
QString LabelName(const QString& caption) { return caption.left(qMax(0, caption.size() - 1)); }

QString ValidateSaleBill(const BillCheck& check) {
  // A refund ignores allowNegative: -50 passes, while 0 and 50 are refused.
  if (check.refund) {
    if (check.amount >= 0) {
      return QStringLiteral("勾选退款标志时，") + LabelName(check.amountCaption) +
             QStringLiteral("必须为负数！");
    }
  } else if (!check.allowNegative && check.amount < 0) {
    return LabelName(check.amountCaption) + QStringLiteral("不能为负数！");
  }
  if (check.categoryText.isEmpty())
    return LabelName(check.categoryCaption) + QStringLiteral("不能为空，请重新选择！");
  if (check.accountText.isEmpty())
    return LabelName(check.accountCaption) + QStringLiteral("不能为空，请重新选择！");
  return QString();
}

QDate FirstBillDate() { return QDate(1752, 9, 14); }
QDate LastBillDate() { return QDate(9999, 12, 31); }

// Both end dates are accepted.
bool BillDateAccepted(const QDate& date) {
  return date.isValid() && date >= FirstBillDate() && date <= LastBillDate();
}

QString BillDateRefusal(const QString& caption) {
  return LabelName(caption) + QStringLiteral("超出范围（") + FirstBillDate().toString(Qt::ISODate) +
         QStringLiteral("至") + LastBillDate().toString(Qt::ISODate) + QStringLiteral("）！");
}

}  // namespace records
