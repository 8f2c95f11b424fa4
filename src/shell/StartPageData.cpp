#include "shell/StartPageData.h"

#include "core/PagedQuery.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"
#include "settings/SettingsValues.h"

namespace shell {
namespace {

constexpr int kUnorderedMode = 2;

QString AmountPattern(int decimals, bool grouped) {
  if (decimals < 0 || decimals > 4) return grouped ? QStringLiteral("#,##.####") : QStringLiteral("#.####");
  QString pattern = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
  if (decimals > 0) pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
  return pattern;
}

}  // namespace

bool OpenAggregateQuery(const QString& fields, const QString& from, plat::db::MemTable& target,
                        const QString& filter) {
  return core::OpenPagedQuery(&target, kUnorderedMode, from, fields, QString(), QString(), filter).loaded;
}

QString FormatAmount(double value, int part) {
  return FormatAmount(value, part, settings::AmountDecimals, settings::AmountThousandsSep);
}

QString FormatAmount(double value, int part, int decimals, int thousandsSep) {
  QString text;
  try {
    text = plat::rtl::FormatFloat(AmountPattern(decimals, thousandsSep == 1), value);
  } catch (const std::exception&) {
    text = plat::rtl::FloatToStr(value);
  }
  if (part == -1) return text;
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (part == 0) return point < 0 ? text : text.left(point);
  return point < 0 ? QString() : text.mid(point);
}

QString TodayBillFilter(int billType, const QDate& today) {
  // The calendar day as a half-open range on the bare column, so the index on
  // (billstate, billdate) serves it.
  return QStringLiteral("billstate=0 and billtype=%1 and billdate>='%2' and billdate<'%3'")
      .arg(billType)
      .arg(today.toString(QStringLiteral("yyyy-MM-dd")),
           today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
}

TodayCounters CountTodayBills(plat::db::MemTable& work) {
  const QDate today = plat::Clock::Today();
  TodayCounters counters;
  for (int billType : {0, 1}) {
    if (!OpenAggregateQuery(QStringLiteral("count(1) as T_Cnt,sum(t_amt) as T_Amt"),
                            QStringLiteral("ss_sale a"), work, TodayBillFilter(billType, today))) {
      throw plat::DbError(QStringLiteral("today's bills could not be counted"));
    }
    work.First();
    const int count = work.FieldByName(QStringLiteral("T_Cnt")).AsInteger();
    plat::db::Field& sum = work.FieldByName(QStringLiteral("T_Amt"));
    const double amount = sum.IsNull() ? 0.0 : sum.AsFloat();
    (billType == 0 ? counters.incomeCount : counters.expenseCount) = count;
    (billType == 0 ? counters.incomeAmount : counters.expenseAmount) = amount;
  }
  return counters;
}

}  // namespace shell
