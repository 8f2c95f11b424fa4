/*
 * Builds the SQL parts of the report by category and the condition that lists the bills behind one
 * of its rows. The inner select totals ss_sale by category name and bill type, and by day if
 * asked; the outer one joins aa_chargetype. CategoryDrillCondition repeats the period and
 * billstate tests, so the list follows the same selection as the totals.
 */
#include "reports/CategoryStatement.h"

#include "core/QueryToMemTable.h"

namespace reports {

ReportStatement CategoryStatement(const CategoryFilter& filter) {
  const QString day = QStringLiteral("a.") + filter.period.Column();
  // Both prefixes bring their own comma, so nothing is left over when the report is not by day.
  const QString groupPrefix = filter.byDay ? day + QLatin1Char(',') : QString();
  const QString selectPrefix = filter.byDay ? day + QStringLiteral(" as by_date,") : QString();
  const QString head = filter.byDay ? QStringLiteral("a.name,b.by_date") : QStringLiteral("a.name");
  const QString keys = QStringLiteral("a.jsfs_name,a.billtype");

  ReportStatement s;
  s.fields = head + QStringLiteral(",CASE WHEN a.typeflag=0 THEN '收入' ELSE '支出' END as by_typeflag,") +
             MoneyExpr(QStringLiteral("IFNULL(b.by_s_amt,0)-IFNULL(b.by_f_amt,0)")) +
             QStringLiteral(" as by_c_t_amt,IFNULL(b.by_s_cnt,0) as by_s_cnt,") +
             MoneyExpr(QStringLiteral("IFNULL(b.by_s_amt,0)")) +
             QStringLiteral(" as by_s_t_amt,IFNULL(b.by_f_cnt,0) as by_f_cnt,") +
             MoneyExpr(QStringLiteral("IFNULL(b.by_f_amt,0)")) + QStringLiteral(" as by_f_t_amt");
  // Inside the subquery a is ss_sale, outside it is aa_chargetype. Each group holds one bill type,
  // so income bills of 100 and 200 give by_s_cnt 2, by_s_amt 300 and zeros for expense. The join
  // takes a category of the other type only if the name has none of the bill's own type.
  s.from = QStringLiteral("((select ") + selectPrefix + keys +
           QStringLiteral(
               ",CASE WHEN a.billtype=0 THEN count(1) ELSE 0 END as by_s_cnt,"
               "CASE WHEN a.billtype=1 THEN count(1) ELSE 0 END as by_f_cnt,"
               "CASE WHEN a.billtype=0 THEN round(sum(a.t_amt),6) ELSE 0 END as by_s_amt,"
               "CASE WHEN a.billtype=1 THEN round(sum(a.t_amt),6) ELSE 0 END as by_f_amt"
               " from ss_sale a where a.billstate=0 and ") +
           filter.period.Condition() + QStringLiteral(" group by ") + groupPrefix + keys +
           QStringLiteral(
               ") b left join aa_chargetype a on b.jsfs_name=a.name and (a.typeflag=b.billtype or not exists "
               "(select 1 from aa_chargetype x where x.name=b.jsfs_name and x.typeflag=b.billtype)))");
  s.where = QStringLiteral("1=1");
  if (!filter.category.isEmpty()) {
    s.where += QStringLiteral(" and a.name='") + core::QuoteSqlText(filter.category) + QLatin1Char('\'');
  }
  // Also drops groups that found no category, because their useflag is null after the left join.
  s.where += QStringLiteral(" and a.useflag=0");
  s.order = filter.byDay ? QStringLiteral("b.by_date asc,a.name asc") : QStringLiteral("a.name asc");
  return s;
}

// A report row covers one bill type, so an income count of 2 selects billtype 0 and a count of 0
// selects billtype 1.
QString CategoryDrillCondition(const CategoryFilter& filter, const QString& name, int incomeCount,
                               const QString& day) {
  QString text = QStringLiteral(" and ") + filter.period.Condition() +
                 QStringLiteral(" and a.billstate=0 and a.jsfs_name='") + core::QuoteSqlText(name) +
                 QStringLiteral("' and a.billtype=") +
                 (incomeCount != 0 ? QStringLiteral("0") : QStringLiteral("1"));
  if (filter.byDay && !day.isEmpty()) {
    // Only the first ten characters are read, which cuts off a time part. A day that does not
    // parse leaves the whole period selected.
    const QDate date = QDate::fromString(day.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
      text += QStringLiteral(" and a.") + filter.period.Column() + QLatin1Char('=') + DateLiteral(date);
  }
  return text;
}

}  // namespace reports
