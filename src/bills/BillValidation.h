#pragma once
// The checks of the bill frame's save button: the operator's right, then the
// amount's sign and the two required lookups. Messages name each field by
// the current caption of its label without the closing "：".
#include <QString>

#include "records/SaleBillCheck.h"

namespace bills {

// Right code and refusal text of 保存: new (editMode 0) or saved bill, income
// (saleType 0) or expense (any other type).
QString SaveRightCode(int editMode, int saleType);
QString SaveRefusalText(int editMode, int saleType);

// The refusal text for a missing right: the window's name in the rights grid
// and the operation ("新增", "修改", "删除", "打印", "作废", "反作废").
QString RightRefusal(const QString& windowName, const QString& operation);

// The bill checks are the save rule every writer of bills calls.
using records::BillCheck;
using records::LabelName;
using records::ValidateSaleBill;

// The display format of the amount edit by the decimal places and the
// thousands-separator setting (1 = on).
QString AmountDisplayFormat(int decimals, int thousandsSep);

// The amount written in that format ("#,##0.00" gives "1,234.50").
QString FormatAmount(double amount, const QString& format);

// The amount as an amount box shows it: in `format`, with the cents the
// format has no places for added (12.34 under "0" shows "12.34"), so that the
// box never shows an amount other than the one it keeps, saves and prints.
QString AmountBoxText(double amount, const QString& format);

}  // namespace bills
