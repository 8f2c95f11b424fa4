#pragma once
// The checks of the bill frame's save button: the operator's right, then the
// amount's sign and the two required lookups. Messages name each field by
// the current caption of its label without the closing "：".
#include <QString>

namespace bills {

// Right code and refusal text of 保存: new (editMode 0) or saved bill, income
// (saleType 0) or expense (any other type).
QString SaveRightCode(int editMode, int saleType);
QString SaveRefusalText(int editMode, int saleType);

// The refusal text for a missing right: the window's name in the rights grid
// and the operation ("新增", "修改", "删除", "打印", "作废", "反作废").
QString RightRefusal(const QString& windowName, const QString& operation);

// A label caption without its last character ("收入金额：" gives "收入金额").
QString LabelName(const QString& caption);

struct BillCheck {
  double amount = 0;
  bool refund = false;
  bool allowNegative = false;
  QString categoryText;
  QString accountText;
  QString amountCaption;    // current caption of the amount label
  QString categoryCaption;  // of the category label
  QString accountCaption;   // of the account label
};

// The first failing check's message, or the empty text when the bill may be
// saved. Texts are compared as they stand: blanks are not empty.
QString ValidateSaleBill(const BillCheck& check);

// The display format of the amount edit by the decimal places and the
// thousands-separator setting (1 = on).
QString AmountDisplayFormat(int decimals, int thousandsSep);

// The amount written in that format ("#,##0.00" gives "1,234.50").
QString FormatAmount(double amount, const QString& format);

}  // namespace bills
