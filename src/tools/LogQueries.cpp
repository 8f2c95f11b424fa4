/*
 * Turns search input into SQL conditions on the operation log and passes conditions to the shared
 * loaders. A date node's text becomes its index in the node list, the index selects two dates, and
 * Range writes them as a condition that LogListFilter joins to the base filter. The order of the
 * node list and the case numbers in LogDateCondition must therefore change together.
 */
#include "tools/LogQueries.h"

#include "core/PagedQuery.h"
#include "core/QueryToMemTable.h"

namespace tools {
namespace {

QString Day(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// `to` is the first day after the period, so entries with a time on the last day still match. With
// the year first, the dates also sort correctly as text.
QString Range(const QDate& from, const QDate& to) {
  return QStringLiteral("opdate>='%1' and opdate<'%2'").arg(Day(from), Day(to));
}

}  // namespace

const QStringList& LogDateNodes() {
  static const QStringList nodes = {QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"),
                                    QStringLiteral("上周"), QStringLiteral("本月"), QStringLiteral("上月"),
                                    QStringLiteral("今年"), QStringLiteral("去年")};
  return nodes;
}

QString LogKeywordCondition(const QString& keyword) {
  if (keyword.isEmpty()) return QStringLiteral("1=1");
  const QString k = core::QuoteSqlText(keyword);
  // In '%%1%' the outer percent signs are SQL wildcards and %1 is the placeholder; the single arg
  // call fills all four, so "ab" gives '%ab%'. The brackets hold the or-chain together when
  // LogListFilter appends its "and".
  return QStringLiteral(
             "(billcode like '%%1%' or opdate like '%%1%' or opcontent like '%%1%' or "
             "op_name like '%%1%')")
      .arg(k);
}

QString LogDateCondition(const QString& nodeText, const QDate& today) {
  if (nodeText.isEmpty() || nodeText == QStringLiteral("全部")) return QString();
  // A text not in the list gives -1 and ends in the default case.
  const int node = int(LogDateNodes().indexOf(nodeText));
  // Weeks run from Sunday, as the date tree has always counted them.
  const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
  // Starting from the first of the month keeps the month arithmetic exact: in January,
  // addMonths(-1) gives 1 December of the year before.
  const QDate month(today.year(), today.month(), 1);
  const QDate year(today.year(), 1, 1);
  switch (node) {
    case 0:
      return Range(today, today.addDays(1));
    case 1:
      return Range(today.addDays(-1), today);
    // On a Wednesday dayOfWeek is 3, so the week began three days ago; on a Sunday 7 % 7 is 0 and
    // it begins today.
    case 2:
      return Range(sunday, sunday.addDays(7));
    case 3:
      return Range(sunday.addDays(-7), sunday);
    case 4:
      return Range(month, month.addMonths(1));
    case 5:
      return Range(month.addMonths(-1), month);
    case 6:
      return Range(year, year.addYears(1));
    case 7:
      return Range(year.addYears(-1), year);
    default:
      return QStringLiteral("1=1");
  }
}

// When the node has a period, baseFilter must not be empty, or the condition would start with
// "and"; "1=1" serves as a neutral base.
QString LogListFilter(const QString& baseFilter, const QString& nodeText, const QDate& today) {
  const QString period = LogDateCondition(nodeText, today);
  return period.isEmpty() ? baseFilter : baseFilter + QStringLiteral(" and ") + period;
}

core::QueryCounts QueryDocumentLog(plat::db::MemTable* target, int billId, int logKind) {
  return core::OpenQueryToMemTable(target, QStringLiteral("xt_log"), QStringLiteral("*"),
                                   QStringLiteral("logid asc"), QStringLiteral("logid"),
                                   QStringLiteral("billid=%1 and logflag=%2").arg(billId).arg(logKind));
}

core::QueryCounts QuerySystemLog(plat::db::MemTable* target, int pageMode, int page, const QString& filter) {
  // Any pageMode other than 1 is passed on as 0.
  return core::OpenPagedQuery(target, pageMode == 1 ? 1 : 0, QStringLiteral("xt_log a"), QStringLiteral("*"),
                              QStringLiteral("logid desc"), QStringLiteral("logid"), page, filter);
}

}  // namespace tools
