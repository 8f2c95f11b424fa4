/*
 * Gives the right code and refusal text for saving an invoice, and checks the entered values in a
 * fixed order, stopping at the first that fails.
 */
#include "bills/InvoiceValidation.h"

#include "bills/BillValidation.h"

namespace bills {

QString InvoiceSaveRightCode(int editMode, int kind) {
  const QString module = kind == 0 ? QStringLiteral("01027") : QStringLiteral("01029");
  // Module first, then operation: a saved received invoice (editMode 1, kind 1) gives 0102904.
  return module + (editMode == 0 ? QStringLiteral("03") : QStringLiteral("04"));
}

QString InvoiceSaveRefusalText(int editMode, int kind) {
  return RightRefusal(kind == 0 ? QStringLiteral("开票登记") : QStringLiteral("收票登记"),
                      editMode == 0 ? QStringLiteral("新增") : QStringLiteral("修改"));
}

QString ValidateInvoiceBill(const InvoiceCheck& check) {
  if (check.companyText.isEmpty())
    return LabelName(check.companyCaption) + QStringLiteral("不能为空，请重新选择！");
  // Zero passes in either case; only an amount below it needs allowNegative.
  if (!check.allowNegative && check.amount < 0)
    return LabelName(check.amountCaption) + QStringLiteral("不能为负数！");
  if (check.categoryText.isEmpty()) {
    return LabelName(check.categoryCaption) + QStringLiteral("不能为空，请重新选择！");
  }
  return QString();
}

}  // namespace bills
