/*
 * Turns a menu caption and a reference day into a date span, and a span into an SQL test with both
 * ends included. PeriodFilter joins the two dates with a column choice into the condition that
 * other statements extend.
 */
#include "statements/QuickDateRange.h"

#include "statements/ReportStatement.h"

namespace reports {
namespace {

QDate MonthStart(const QDate& d) { return QDate(d.year(), d.month(), 1); }
// Stepping from the first of the month gives the right last day for every month length, leap years
// included.
QDate MonthEnd(const QDate& d) { return MonthStart(d).addMonths(1).addDays(-1); }
// dayOfWeek() is 1 for Monday and 7 for Sunday, so a Sunday goes back six days.
QDate WeekStart(const QDate& d) { return d.addDays(1 - d.dayOfWeek()); }
// May goes back (5-1)%3 = 1 month, to April 1.
QDate QuarterStart(const QDate& d) { return MonthStart(d).addMonths(-((d.month() - 1) % 3)); }
QDate QuarterEnd(const QDate& d) { return MonthEnd(QuarterStart(d).addMonths(2)); }
QDate YearStart(const QDate& d) { return QDate(d.year(), 1, 1); }

}  // namespace

QStringList QuickRangeCaptions() {
  return {QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"), QStringLiteral("上周"),
          QStringLiteral("本月"), QStringLiteral("上月"), QStringLiteral("本季"), QStringLiteral("上季"),
          QStringLiteral("今年"), QStringLiteral("去年")};
}

std::optional<DateSpan> QuickDateRange(const QString& caption, const QDate& d) {
  // The case numbers are positions in QuickRangeCaptions(), so both must change together; an
  // unknown caption gives -1 and ends in the default.
  const int index = QuickRangeCaptions().indexOf(caption);
  switch (index) {
    case 0:
      return DateSpan{d, d};
    case 1:
      return DateSpan{d.addDays(-1), d.addDays(-1)};
    case 2:
      return DateSpan{WeekStart(d), WeekStart(d).addDays(6)};
    case 3:
      return DateSpan{WeekStart(d).addDays(-7), WeekStart(d).addDays(-1)};
    case 4:
      return DateSpan{MonthStart(d), d};
    case 5: {
      const QDate ref = MonthStart(d).addDays(-1);
      return DateSpan{MonthStart(ref), ref};
    }
    case 6:
      return DateSpan{QuarterStart(d), QuarterEnd(d)};
    case 7: {
      // The day before a quarter starts lies in the previous one, also across a year: February
      // 2026 leads to December 31, 2025.
      const QDate ref = QuarterStart(d).addDays(-1);
      return DateSpan{QuarterStart(ref), QuarterEnd(ref)};
    }
    case 8:
      return DateSpan{YearStart(d), d};
    case 9:
      return DateSpan{QDate(d.year() - 1, 1, 1), QDate(d.year() - 1, 12, 31)};
    default:
      return std::nullopt;
  }
}

QString PeriodTest(const QString& column, const DateSpan& span) {
  return QStringLiteral(" and ") + column + QStringLiteral(">=") + DateLiteral(span.from) +
         QStringLiteral(" and ") + column + QStringLiteral("<=") + DateLiteral(span.to);
}

}  // namespace reports

namespace reports {

QString PeriodFilter::Column() const {
  return dateType == 0 ? QStringLiteral("billdate") : QStringLiteral("actdate");
}

QString PeriodFilter::Condition(const QString& alias) const {
  QString text = QStringLiteral("1=1");
  // A date type other than 0 or 1 adds no test here, although Column() would still answer
  // "actdate" for it.
  if (on && (dateType == 0 || dateType == 1)) {
    text += PeriodTest(alias.isEmpty() ? Column() : alias + QLatin1Char('.') + Column(), span);
  }
  return text;
}

}  // namespace reports
