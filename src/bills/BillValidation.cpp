/*
 * Supplies the right codes, refusal texts and amount formats around saving a bill. SaveRightCode
 * and SaveRefusalText split the cases alike, new or saved and income or expense, and must stay in
 * step. AmountDisplayFormat builds a format string that FormatAmount interprets by hand: a comma
 * turns grouping on, a trailing # makes decimals optional, and the characters after the dot give
 * the places. AmountBoxText widens such a format when it would hide cents.
 */
#include "bills/BillValidation.h"

#include <QLocale>
#include <cmath>

#include "core/RightCatalogue.h"

namespace bills {

QString SaveRightCode(int editMode, int saleType) {
  const bool income = saleType == 0;
  if (editMode == 0)
    return income ? core::RightCode(9, core::kRightAdd) : core::RightCode(11, core::kRightAdd);
  return income ? core::RightCode(9, core::kRightModify) : core::RightCode(11, core::kRightModify);
}

QString RightRefusal(const QString& windowName, const QString& operation) {
  return QStringLiteral(
             "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->") +
         windowName + QStringLiteral("中添加【") + operation + QStringLiteral("】权限！");
}

QString SaveRefusalText(int editMode, int saleType) {
  return RightRefusal(saleType == 0 ? QStringLiteral("收入开单") : QStringLiteral("支出开单"),
                      editMode == 0 ? QStringLiteral("新增") : QStringLiteral("修改"));
}

QString AmountDisplayFormat(int decimals, int thousandsSep) {
  const bool sep = thousandsSep == 1;
  if (decimals < 0 || decimals > 4) return sep ? QStringLiteral("#,##.####") : QStringLiteral("#.####");
  QString format = sep ? QStringLiteral("#,##0") : QStringLiteral("0");
  if (decimals > 0) format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
  return format;
}

QString FormatAmount(double amount, const QString& format) {
  const bool sep = format.contains(QLatin1Char(','));
  const int dot = format.indexOf(QLatin1Char('.'));
  const bool optional = format.endsWith(QLatin1Char('#'));
  // For "#,##0.00" the size is 8 and the dot is at 5, which leaves 2 places.
  int decimals = dot < 0 ? 0 : format.size() - dot - 1;
  QString text = QString::number(amount, 'f', decimals);
  if (optional && text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  if (!sep) return text;
  const bool negative = text.startsWith(QLatin1Char('-'));
  if (negative) text.remove(0, 1);
  const int point = text.indexOf(QLatin1Char('.'));
  QString whole = point < 0 ? text : text.left(point);
  const QString rest = point < 0 ? QString() : text.mid(point);
  // Works from the right, so an insertion does not shift the positions still to come: 1234567
  // becomes 1234,567 and then 1,234,567. The sign is off by now, otherwise -123 would turn into
  // -,123.
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

QString AmountBoxText(double amount, const QString& format) {
  if (format.endsWith(QLatin1Char('#'))) return FormatAmount(amount, format);  // places as needed
  // Rounding to whole cents first keeps binary fractions from mattering: 12.34 gives 34 and needs
  // two places, 12.5 gives 50 and needs one.
  const qint64 cents = std::llround(std::fabs(amount) * 100) % 100;
  const int needed = cents == 0 ? 0 : (cents % 10 == 0 ? 1 : 2);
  const int dot = format.indexOf(QLatin1Char('.'));
  const int places = dot < 0 ? 0 : static_cast<int>(format.size()) - dot - 1;
  if (needed <= places) return FormatAmount(amount, format);
  const QString whole = dot < 0 ? format : format.left(dot);
  // The part before the dot keeps its grouping: 1234.5 under "#,##0" is written with "#,##0.0" as
  // 1,234.5.
  return FormatAmount(amount, whole + QLatin1Char('.') + QString(needed, QLatin1Char('0')));
}

}  // namespace bills
