/*
 * Builds the statement for a year's income and expense per month and turns its loaded rows into
 * twelve fixed slots for a chart. Bills are first summed per day, then the days per month; the
 * text "2026-3" in by_s_t_name carries the month from the SQL to TwelveMonths.
 */
#include "statements/MonthStatement.h"

#include <QDate>

#include "platform/dataset/MemTable.h"

namespace reports {

ReportStatement MonthStatement(const MonthFilter& filter) {
  const QString column =
      QStringLiteral("s.") + (filter.dateType == 0 ? QStringLiteral("billdate") : QStringLiteral("actdate"));
  // Both bounds are included. The year must be set: QDate has no year 0, and an invalid date would
  // give empty literals.
  QString where = QStringLiteral("s.billstate=0 and ") + column + QStringLiteral(">=") +
                  DateLiteral(QDate(filter.year, 1, 1)) + QStringLiteral(" and ") + column +
                  QStringLiteral("<=") + DateLiteral(QDate(filter.year, 12, 31));
  if (filter.companyOn && !filter.companyText.isEmpty()) {
    where += QStringLiteral(" and s.companyid=") + QString::number(filter.companyId);
  }
  // The year's valid bills summed per day as they are read in date order; the
  // days then make the months.
  BillSums days;
  // This name must match {days} in the from text below, where the table of sums is put in.
  days.name = QStringLiteral("days");
  days.keys = {QStringLiteral("by_day")};
  days.keyColumns = {column};
  days.table = QStringLiteral("ss_sale s");
  days.where = where;
  days.alias = QStringLiteral("s");

  ReportStatement s;
  s.sums = {days};
  // The difference is taken from the unrounded sums and rounded once, so it doesn't add up two
  // roundings.
  s.fields = QStringLiteral("a.by_s_t_name as by_s_t_name,") + MoneyExpr(QStringLiteral("a.s_t_amt")) +
             QStringLiteral(" as by_s_t_amt,") + MoneyExpr(QStringLiteral("a.f_t_amt")) +
             QStringLiteral(" as by_f_t_amt,") + MoneyExpr(QStringLiteral("a.s_t_amt-a.f_t_amt")) +
             QStringLiteral(" as by_c_t_amt");
  // A day '2026-03-15' gives by_month '2026-03' and the name '2026-3'. Sorting needs the padded
  // form, as '2026-10' would come before '2026-2' in text order.
  s.from = QStringLiteral(
      "(select substr(d.by_day,1,7) as by_month,substr(d.by_day,1,4) || '-' || "
      "CAST(substr(d.by_day,6,2) AS INTEGER) as by_s_t_name,sum(d.s_amt) as s_t_amt,sum(d.f_amt) as f_t_amt "
      "from {days} d group by substr(d.by_day,1,7))a");
  s.where = QStringLiteral("1=1");
  s.order = QStringLiteral("a.by_month asc");
  return s;
}

// Leaves the cursor of `rows` at the end; a table that isn't active gives twelve zero months.
std::array<MonthFigures, 12> TwelveMonths(plat::db::MemTable& rows) {
  std::array<MonthFigures, 12> months{};
  if (!rows.Active()) return months;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const QString key = rows.FieldByName(QStringLiteral("by_s_t_name")).Value().toString();
    // "2026-3" gives 3; a text without a dash gives 0 and is skipped below.
    const int month = key.section(QLatin1Char('-'), 1, 1).toInt();
    if (month < 1 || month > 12) continue;
    MonthFigures& m = months[month - 1];
    m.income = rows.FieldByName(QStringLiteral("by_s_t_amt")).Value().toDouble();
    m.expense = rows.FieldByName(QStringLiteral("by_f_t_amt")).Value().toDouble();
    m.balance = rows.FieldByName(QStringLiteral("by_c_t_amt")).Value().toDouble();
  }
  return months;
}

QString MonthCaption(int month) {
  static const QStringList captions = {
      QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),   QStringLiteral("四月"),
      QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"),   QStringLiteral("八月"),
      QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")};
  return month >= 1 && month <= 12 ? captions[month - 1] : QString();
}

QStringList ChartYears(int currentYear) {
  QStringList years;
  const int first = std::min(2010, currentYear);
  const int last = std::max(2030, currentYear);
  for (int y = first; y <= last; ++y) {
    // For 2033 the loop runs from 2010 to 2033, but 2031 and 2032 fail this test, so the list ends
    // in 2030, 2033.
    if ((y >= 2010 && y <= 2030) || y == currentYear) years << QString::number(y);
  }
  return years;
}

}  // namespace reports
