/*
 * Fetches today's bill figures with one aggregate query and turns amounts into text.
 * CountTodayBills joins the field list and the day filter, runs them through OpenAggregateQuery
 * and copies the single result row into a plain struct. FormatAmount is independent of the
 * database and can return an amount in two pieces, so that the page can style them differently.
 */
#include "shell/StartPageData.h"

#include "core/PagedQuery.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"
#include "settings/SettingsValues.h"

namespace shell {
namespace {

constexpr int kUnorderedMode = 2;

// Two decimals with grouping give "#,##0.00", zero decimals without grouping "0".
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
    // Only the value 1 turns grouping on. If formatting throws, the plain number text is used
    // instead.
    text = plat::rtl::FormatFloat(AmountPattern(decimals, thousandsSep == 1), value);
  } catch (const std::exception&) {
    text = plat::rtl::FloatToStr(value);
  }
  if (part == -1) return text;
  // With two decimals and grouping, 1234.5 becomes "1,234.50": part 0 is "1,234" and part 1 is
  // ".50". The point belongs to the second piece, so the two joined give the whole text.
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (part == 0) return point < 0 ? text : text.left(point);
  return point < 0 ? QString() : text.mid(point);
}

// The upper bound is the next day and excluded, so bills with a time of day count too; on the 31st
// it is the 1st of the next month.
QString TodayBillsFilter(const QDate& today) {
  // The calendar day as a half-open range on the bare column, so the period
  // index on (billstate, billdate, billtype, t_amt, ...) serves it alone.
  return QStringLiteral("billstate=0 and billdate>='%1' and billdate<'%2'")
      .arg(today.toString(QStringLiteral("yyyy-MM-dd")),
           today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
}

QString TodayCountersFields() {
  return QStringLiteral(
      "count(case when billtype=0 then 1 end) as I_Cnt,sum(case when billtype=0 then t_amt end) as I_Amt,"
      "count(case when billtype=1 then 1 end) as E_Cnt,sum(case when billtype=1 then t_amt end) as E_Amt");
}

TodayCounters CountTodayBills(plat::db::MemTable& work) {
  if (!OpenAggregateQuery(TodayCountersFields(), QStringLiteral("ss_sale a"), work,
                          TodayBillsFilter(plat::Clock::Today()))) {
    throw plat::DbError(QStringLiteral("today's bills could not be counted"));
  }
  // Aggregates without GROUP BY yield one row even when no bill matches.
  work.First();
  auto amount = [&work](const QString& name) {
    plat::db::Field& sum = work.FieldByName(name);
    // A day without bills of one type has a NULL sum, shown as 0.
    return sum.IsNull() ? 0.0 : sum.AsFloat();
  };
  TodayCounters counters;
  counters.incomeCount = work.FieldByName(QStringLiteral("I_Cnt")).AsInteger();
  counters.incomeAmount = amount(QStringLiteral("I_Amt"));
  counters.expenseCount = work.FieldByName(QStringLiteral("E_Cnt")).AsInteger();
  counters.expenseAmount = amount(QStringLiteral("E_Amt"));
  return counters;
}

}  // namespace shell
