#pragma once
// The one rule by which an amount of money enters the program: typed into an
// amount box (bills, invoices, opening balances) or read from an import cell.
//
// Money is kept to the cent. The capital-money text and the digit boxes of the
// printed forms spell cents, and the lists add what is stored, so an amount
// with a third decimal is refused, never rounded; the decimal-places setting
// only changes how an amount is shown. The size is bounded so that the stored
// double holds every cent exactly and the fourteen digit boxes (up to the
// hundred billions) and the capital text can spell it: twelve integer digits
// at most, 999,999,999,999.99 in either sign.
#include <QString>

namespace core {

// The first amount refused for its size, in either sign.
inline constexpr double kAmountLimit = 1e12;

enum class AmountFault {
  None,
  NotANumber,       // no amount at all ("abc", "12,5", "--5")
  TooManyDecimals,  // a digit after the cents ("12.345"; "12.340" is 12.34)
  OutOfRange,       // twelve integer digits or more would be needed
};

enum class AmountSyntax {
  // Typed into a box: blanks around ignored, one leading "-", digits with an
  // optional "." and decimals (".5" and "5." too), thousands separators ","
  // only in their proper places ("1,234.5").
  Typed,
  // A sheet cell: blanks around ignored, an optional sign, digits with an
  // optional "." and decimals and an optional exponent ("1E3"); no separators.
  Plain,
};

struct AmountReading {
  double value = 0;  // the amount to the cent; 0 when refused; never -0
  AmountFault fault = AmountFault::None;
  bool Ok() const { return fault == AmountFault::None; }
};

// Reads `text` by the rule. An empty text is the amount 0.
AmountReading ReadAmountText(const QString& text, AmountSyntax syntax = AmountSyntax::Typed);

// The refusal of an amount box, naming its field: "收入金额最多只能有两位小数，
// 请重新输入！", "初始余额超出范围（不能超过999,999,999,999.99），请重新输入！",
// "发票金额不是有效的金额，请重新 输入！". Empty for AmountFault::None.
QString AmountEntryRefusal(AmountFault fault, const QString& fieldName);

// The message of an import row whose amount cell is refused: "金额格式错误！",
// "金额最多只能有两位小数！" or "金额超出范围（不能超过999,999,999,999.99）！". Empty for AmountFault::None.
QString AmountCellRefusal(AmountFault fault);

}  // namespace core
