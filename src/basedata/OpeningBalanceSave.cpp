/*
 * Turns typed text into an opening balance and writes it to the account row through the shared
 * duplicate-checking update, which is skipped when the amount has not changed.
 */
#include "basedata/OpeningBalanceSave.h"

#include "core/AmountEntry.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/rtl/Delphi.h"

namespace basedata {
namespace {

const QString kTable = QStringLiteral("aa_chargeaccount");
const QString kKey = QStringLiteral("chargeaccountid");

}  // namespace

int BalanceDecimalPlaces(int amountDecimals) {
  return amountDecimals >= 0 && amountDecimals <= 3 ? amountDecimals : 4;
}

BalanceInput ParseBalanceText(const QString& text, const core::ShownAmount* shown) {
  // With `shown`, text left as it was displayed yields the stored balance unrounded, which the
  // exact comparison in SaveOpeningBalance relies on.
  const core::AmountReading reading =
      shown != nullptr ? shown->Read(text) : core::ReadAmountText(text, core::AmountSyntax::Typed);
  if (!reading.Ok())
    return {std::nullopt, core::AmountEntryRefusal(reading.fault, QStringLiteral("初始余额"))};
  return {reading.value, QString()};
}

QString BalanceSqlText(double amount) { return plat::rtl::FloatToStr(amount); }

QString SaveOpeningBalance(int accountId, double amount, plat::db::MemTable& storedRow) {
  double stored = 0;
  if (storedRow.Active() && !storedRow.IsEmpty())
    stored = storedRow.FieldByName(QStringLiteral("qc_amt")).AsFloat();
  // A missing row counts as 0, so saving 0 then returns "no" without a statement, while 650
  // against a stored 650.5 goes on to the update.
  if (stored == amount) return QStringLiteral("no");
  const QString keyCondition = kKey + QLatin1Char('=') + QString::number(accountId);
  return core::UpdateWithDuplicateCheck(kTable, QStringLiteral("qc_amt=") + BalanceSqlText(amount),
                                        keyCondition, kKey + QStringLiteral("<0"), keyCondition, kTable, kKey,
                                        QStringLiteral("*"), &storedRow);
}

}  // namespace basedata
