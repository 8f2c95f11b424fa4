#include "basedata/OpeningBalanceSave.h"

#include <QRegularExpression>
#include <cmath>

#include "core/UpdateWithDuplicateCheck.h"
#include "platform/rtl/Delphi.h"

namespace basedata {
namespace {

const QString kTable = QStringLiteral("aa_chargeaccount");
const QString kKey = QStringLiteral("chargeaccountid");
const QString kNotANumber = QStringLiteral("初始余额不是有效的金额，请重新输入！");
const QString kOutOfRange = QStringLiteral("初始余额超出范围，请重新输入！");

double RoundHalfAway(double value, int places) {
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

}  // namespace

int BalanceDecimalPlaces(int amountDecimals) {
  return amountDecimals >= 0 && amountDecimals <= 3 ? amountDecimals : 4;
}

BalanceInput ParseBalanceText(const QString& text, int decimalPlaces) {
  static const QRegularExpression plain(QStringLiteral(R"(^-?(\d+\.?\d*|\.\d+)$)"));
  static const QRegularExpression grouped(QStringLiteral(R"(^-?\d{1,3}(,\d{3})+(\.\d*)?$)"));
  const QString t = text.trimmed();
  if (t.isEmpty()) return {0.0, QString()};
  if (!plain.match(t).hasMatch() && !grouped.match(t).hasMatch()) return {std::nullopt, kNotANumber};
  QString digits = t;
  digits.remove(QLatin1Char(','));
  if (digits.endsWith(QLatin1Char('.'))) digits.chop(1);
  double value = 0;
  if (!plat::rtl::TryStrToFloat(digits, value) || !std::isfinite(value)) return {std::nullopt, kNotANumber};
  value = RoundHalfAway(value, decimalPlaces);
  if (std::fabs(value) >= kBalanceLimit) return {std::nullopt, kOutOfRange};
  if (value == 0) value = 0;  // no "-0"
  return {value, QString()};
}

QString BalanceSqlText(double amount) { return plat::rtl::FloatToStr(amount); }

QString SaveOpeningBalance(int accountId, double amount, plat::db::MemTable& storedRow) {
  double stored = 0;
  if (storedRow.Active() && !storedRow.IsEmpty()) stored = storedRow.FieldByName(QStringLiteral("qc_amt")).AsFloat();
  if (stored == amount) return QStringLiteral("no");
  const QString keyCondition = kKey + QLatin1Char('=') + QString::number(accountId);
  return core::UpdateWithDuplicateCheck(kTable, QStringLiteral("qc_amt=") + BalanceSqlText(amount), keyCondition,
                                        kKey + QStringLiteral("<0"), keyCondition, kTable, kKey,
                                        QStringLiteral("*"), &storedRow);
}

}  // namespace basedata
