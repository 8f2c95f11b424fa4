#pragma once
// The quick ranges of the statistics windows' period filter ("今日" ... "去年")
// and the period test the windows build from their two dates.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace reports {

struct DateSpan {
  QDate from;
  QDate to;
  bool operator==(const DateSpan&) const = default;
};

// The ten captions of the quick-range menu, in menu order.
QStringList QuickRangeCaptions();

// The range of a caption for the day `today`; none for an unknown caption.
// Weeks run Monday to Sunday; quarters are calendar quarters; "本月" and
// "今年" end today, "本周" and "本季" at their last day.
std::optional<DateSpan> QuickDateRange(const QString& caption, const QDate& today);

// " and <column>>='from' and <column><='to'" with both bounds included; the
// column carries its alias ("a.actdate").
QString PeriodTest(const QString& column, const DateSpan& span);

}  // namespace reports

namespace reports {

// The period filter of a window: on or off, the date type (0 the bill date
// "billdate", 1 the booking or invoice date "actdate") and the two dates.
struct PeriodFilter {
  bool on = true;
  int dateType = 1;
  DateSpan span;

  QString Column() const;
  // "1=1" followed by the test of `alias`.column, or "1=1" alone when off.
  QString Condition(const QString& alias = QStringLiteral("a")) const;
};

}  // namespace reports
