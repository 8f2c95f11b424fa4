/*
 * Tells from a number format whether a cell shows a date, and turns the cell's number into text.
 * CellValues sends the numbers of date styles to SerialText and other numbers not already in plain
 * form to NumberText. SerialText itself falls back to NumberText for serials outside its range,
 * and nothing is kept between calls.
 */
#include "platform/sheet/CellNumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

#include "platform/rtl/Delphi.h"

namespace plat::sheet {

bool IsDateFormat(int id, const QString& code) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)) {
    return true;
  }
  if (code.isEmpty()) return false;
  bool quoted = false;
  int bracket = 0;
  for (int i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (quoted) {
      if (c == QLatin1Char('"')) quoted = false;
      continue;
    }
    if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char('[')) {
      ++bracket;
    } else if (c == QLatin1Char(']')) {
      if (bracket > 0) --bracket;
    } else if (bracket > 0) {
      continue;
    } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
      ++i;  // the next character is shown as it stands (or is padding)
    } else {
      switch (c.toLower().unicode()) {
        case 'y':
        case 'm':
        case 'd':
        case 'h':
        case 's':
          return true;
        default:
          break;
      }
    }
  }
  return false;
}

QString NumberText(double value) { return plat::rtl::FloatToStr(value); }

QString SerialText(double serial, bool date1904) {
  // Serial 2958465 is 9999-12-31 in the 1900 system. NaN and infinity must leave here, before the
  // rounding below turns them into integers.
  if (!std::isfinite(serial) || serial < 0 || serial > 2958465.999999) return NumberText(serial);
  double days = std::floor(serial);
  // Whole seconds, rounded, carried into the day when they reach midnight.
  qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  const QTime time = QTime(0, 0).addSecs(int(seconds));
  // Tested after the carry: 0.999999 rounds to 86400 seconds, becomes day 1 and reads 1900-01-01,
  // not 00:00:00.
  if (!date1904 && days < 1) return time.toString(QStringLiteral("HH:mm:ss"));
  QDate date;
  if (date1904) {
    date = QDate(1904, 1, 1).addDays(qint64(days));
  } else if (days < 60) {
    date = QDate(1899, 12, 31).addDays(qint64(days));
  } else if (days == 60) {
    date = QDate(1900, 2, 28);
  } else {
    // Day 60 used up a number without a real date, so the base moves back one day: 61 gives
    // 1900-03-01.
    date = QDate(1899, 12, 30).addDays(qint64(days));
  }
  QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
  if (seconds != 0) text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
  return text;
}

}  // namespace plat::sheet
