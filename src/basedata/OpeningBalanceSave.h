#pragma once
// The opening balance (qc_amt) of one settlement account: reading the amount
// the operator typed, and storing it when it differs from the stored one. The
// save runs on the dialog's worker, on private connections of the data
// database, and writes no operation-log row.
#include <QString>
#include <optional>

#include "platform/dataset/MemTable.h"

namespace basedata {

// Decimal places the amount edit keeps for the setting point_amt: 0 to 3 as
// set, 4 for anything else.
int BalanceDecimalPlaces(int amountDecimals);

// Largest opening balance accepted, in either sign (12 integer digits, so the
// stored double keeps every cent).
inline constexpr double kBalanceLimit = 1e12;

struct BalanceInput {
  std::optional<double> value;  // none: refused, see message
  QString message;              // the refusal shown to the operator
};

// The amount of the typed text: blanks around ignored; empty reads as 0; one
// leading "-"; digits with an optional "." and decimals, and thousands
// separators "," only in their proper places ("1,234.5"). Decimals beyond
// `decimalPlaces` are rounded half away from zero. Anything else, and amounts
// beyond kBalanceLimit, are refused with a message.
BalanceInput ParseBalanceText(const QString& text, int decimalPlaces);

// The amount as it goes into the statement: general format with 15
// significant digits ("650", "650.5", "-300", "0").
QString BalanceSqlText(double amount);

// Result: "no" when `amount` equals the stored balance (a NULL reads as 0;
// nothing runs); "" after the update (`storedRow` then holds the row as
// stored); "保存失败！该资料不存在！" for an account deleted meanwhile;
// "保存失败！该资料已存在！" when a row with a negative key exists; "保存失败！"
// for a database failure (logged "A_10002"). `storedRow` is the dialog's copy
// of the account row as loaded.
QString SaveOpeningBalance(int accountId, double amount, plat::db::MemTable& storedRow);

}  // namespace basedata
