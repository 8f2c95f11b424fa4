// Day serials as the original runtime counts them: whole days since
// 1899-12-30, the time as the fraction of a day. Before the zero day the
// fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
#include <cmath>

#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

constexpr double kMsecsPerDay = 86400000.0;
const QDate kZeroDate(1899, 12, 30);

}  // namespace

double DateToSerial(const QDate& value) {
  return value.isValid() ? static_cast<double>(kZeroDate.daysTo(value)) : 0.0;
}

double DateTimeToSerial(const QDateTime& value) {
  const double days = DateToSerial(value.date());
  const double fraction = value.time().isValid() ? value.time().msecsSinceStartOfDay() / kMsecsPerDay : 0.0;
  return days < 0 ? days - fraction : days + fraction;
}

QDateTime SerialToDateTime(double serial) {
  if (!std::isfinite(serial)) return QDateTime();
  double days = std::trunc(serial);
  auto msecs = static_cast<qint64>(std::llround(std::fabs(serial - days) * kMsecsPerDay));
  if (msecs >= static_cast<qint64>(kMsecsPerDay)) {
    msecs = 0;
    days += serial < 0 ? -1 : 1;
  }
  return QDateTime(kZeroDate.addDays(static_cast<qint64>(days)),
                   QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

}  // namespace plat::rtl
