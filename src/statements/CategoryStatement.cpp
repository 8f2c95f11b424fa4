/*
 * Builds the SQL for the category report and for the bill list behind one of its rows. The bills
 * are grouped first, and the from clause joins those sums to the categories through the {groups}
 * placeholder. The drill condition repeats the grouping's tests, so both must change together for
 * a list to match its row.
 */
#include "statements/CategoryStatement.h"

#include "core/QueryToMemTable.h"

namespace reports {

ReportStatement CategoryStatement(const CategoryFilter& filter) {
  // Every column named: the engine names an unnamed one by its text once the sums are flattened into the
  // join.
  const QString head =
      filter.byDay ? QStringLiteral("a.name as name,b.by_date as by_date") : QStringLiteral("a.name as name");

  // The period's valid bills per name and type (and day), summed as they are read.
  BillSums groups;
  groups.name = QStringLiteral("groups");
  // keys and keyColumns pair up by position, so both must grow in step.
  if (filter.byDay) {
    groups.keys << QStringLiteral("by_date");
    groups.keyColumns << QStringLiteral("a.") + filter.period.Column();
  }
  groups.keys << QStringLiteral("jsfs_name") << QStringLiteral("billtype");
  groups.keyColumns << QStringLiteral("a.jsfs_name") << QStringLiteral("a.billtype");
  groups.table = QStringLiteral("ss_sale a");
  groups.where = QStringLiteral("a.billstate=0 and ") + filter.period.Condition();

  ReportStatement s;
  s.sums = {groups};
  s.fields = head + QStringLiteral(",CASE WHEN a.typeflag=0 THEN '收入' ELSE '支出' END as by_typeflag,") +
             MoneyExpr(QStringLiteral("IFNULL(b.by_s_amt,0)-IFNULL(b.by_f_amt,0)")) +
             QStringLiteral(" as by_c_t_amt,IFNULL(b.by_s_cnt,0) as by_s_cnt,") +
             MoneyExpr(QStringLiteral("IFNULL(b.by_s_amt,0)")) +
             QStringLiteral(" as by_s_t_amt,IFNULL(b.by_f_cnt,0) as by_f_cnt,") +
             MoneyExpr(QStringLiteral("IFNULL(b.by_f_amt,0)")) + QStringLiteral(" as by_f_t_amt");
  // Here a is the category; inside the grouping it is the bill. A name held only by an expense
  // category (typeflag 1) still takes its income bills (billtype 0) through the not exists branch.
  s.from = QStringLiteral("((select ") + (filter.byDay ? QStringLiteral("g.by_date,") : QString()) +
           QStringLiteral(
               "g.jsfs_name,g.billtype,g.s_cnt as by_s_cnt,g.f_cnt as by_f_cnt,"
               "round(g.s_amt,6) as by_s_amt,round(g.f_amt,6) as by_f_amt from {groups} g"
               ") b left join aa_chargetype a on b.jsfs_name=a.name and (a.typeflag=b.billtype or not exists "
               "(select 1 from aa_chargetype x where x.name=b.jsfs_name and x.typeflag=b.billtype)))");
  s.where = QStringLiteral("1=1");
  if (!filter.category.isEmpty()) {
    s.where += QStringLiteral(" and a.name='") + core::QuoteSqlText(filter.category) + QLatin1Char('\'');
  }
  // Also drops groups that the left join matched to no category, as their a.useflag is null.
  s.where += QStringLiteral(" and a.useflag=0");
  s.order = filter.byDay ? QStringLiteral("b.by_date asc,a.name asc") : QStringLiteral("a.name asc");
  return s;
}

QString CategoryDrillCondition(const CategoryFilter& filter, const QString& name, int incomeCount,
                               const QString& day) {
  // A row holds one bill type, so its income count tells which: 3 gives billtype=0, 0 gives
  // billtype=1.
  QString text = QStringLiteral(" and ") + filter.period.Condition() +
                 QStringLiteral(" and a.billstate=0 and a.jsfs_name='") + core::QuoteSqlText(name) +
                 QStringLiteral("' and a.billtype=") +
                 (incomeCount != 0 ? QStringLiteral("0") : QStringLiteral("1"));
  if (filter.byDay && !day.isEmpty()) {
    // A time part is cut off: "2024-03-05 00:00:00" becomes "2024-03-05". Text that is no date
    // leaves the whole period.
    const QDate date = QDate::fromString(day.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
      text += QStringLiteral(" and a.") + filter.period.Column() + QLatin1Char('=') + DateLiteral(date);
  }
  return text;
}

}  // namespace reports
