#pragma once
// The opening balance (qc_amt) of one settlement account: reading the amount
// the operator typed, and storing it when it differs from the stored one. The
// save runs on the dialog's worker, on private connections of the data
// database, and writes no operation-log row.
#include <QString>
#include <optional>

#include "core/ShownAmount.h"
#include "platform/dataset/MemTable.h"

namespace basedata {

// Decimal places of the amount edit for the setting point_amt: 0 to 3 as
// set, 4 for anything else. They only change how the balance is shown.
int BalanceDecimalPlaces(int amountDecimals);

struct BalanceInput {
  std::optional<double> value;  // none: refused, see message
  QString message;              // the refusal shown to the operator
};

// The amount of the typed text by the program's amount rule
// (core/AmountEntry.h): empty reads as 0; thousands separators only in their
// proper places; refused with a message naming 初始余额 when it is no amount,
// has a digit after the cents, or reaches core::kAmountLimit. With `shown`,
// the text the box was given for a stored balance stands for that balance
// itself, unrounded.
BalanceInput ParseBalanceText(const QString& text, const core::ShownAmount* shown = nullptr);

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
