// FormatDateTime with the tokens of the original runtime and the program's
// fixed settings: "-" date separator, ":" time separator, "yyyy-mm-dd" dates,
// "hh:mm:ss" times, invariant (English) month and day names.
#include "platform/rtl/Delphi.h"

namespace plat::rtl {
namespace {

const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
// Sunday first, as the original runtime numbers the days.
const char* const kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

const QString kDateFormat = QStringLiteral("yyyy-mm-dd");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

QChar Upper(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; }

bool StartsWithNoCase(QStringView s, qsizetype i, QLatin1String word) {
  return s.mid(i).startsWith(word, Qt::CaseInsensitive);
}

class DateTimeWriter {
 public:
  DateTimeWriter(const QDate& date, const QTime& time) : m_date(date), m_time(time) {}

  QString Take() { return std::move(m_out); }

  void Write(QStringView mask) {
    qsizetype i = 0;
    while (i < mask.size()) {
      const QChar c = mask[i];
      if (c == u'\'' || c == u'"') {
        qsizetype end = i + 1;
        while (end < mask.size() && mask[end] != c) ++end;
        m_out += mask.mid(i + 1, end - i - 1);
        i = std::min(end + 1, mask.size());
        continue;
      }
      QChar token = Upper(c);
      if (token < u'A' || token > u'Z') {
        m_out += c == u'/' ? QChar(u'-') : c;  // ":" prints itself, the time separator
        ++i;
        continue;
      }
      int count = 1;
      while (i + count < mask.size() && Upper(mask[i + count]) == token) ++count;
      if (token == u'M' && m_lastToken == u'H') token = QChar(u'N');
      m_lastToken = token;
      i = WriteToken(mask, i, token, count);
    }
  }

 private:
  // Writes one letter token found at `i` and returns the index after it.
  qsizetype WriteToken(QStringView mask, qsizetype i, QChar token, int count) {
    switch (token.unicode()) {
      case u'Y':
        Number(count <= 2 ? m_date.year() % 100 : m_date.year(), count <= 2 ? 2 : 4);
        break;
      case u'M':
        if (count <= 2) {
          Number(m_date.month(), count);
        } else {
          m_out += QLatin1String(count == 3 ? kShortMonthNames[m_date.month() - 1]
                                            : kLongMonthNames[m_date.month() - 1]);
        }
        break;
      case u'D':
        if (count <= 2) {
          Number(m_date.day(), count);
        } else if (count <= 4) {
          const int day = m_date.dayOfWeek() % 7;
          m_out += QLatin1String(count == 3 ? kShortDayNames[day] : kLongDayNames[day]);
        } else {
          Write(kDateFormat);
        }
        break;
      case u'H': {
        int hour = m_time.hour();
        if (TwelveHourClockFollows(mask, i + count)) hour = hour % 12 == 0 ? 12 : hour % 12;
        Number(hour, std::min(count, 2));
        break;
      }
      case u'N':
        Number(m_time.minute(), std::min(count, 2));
        break;
      case u'S':
        Number(m_time.second(), std::min(count, 2));
        break;
      case u'Z':
        Number(m_time.msec(), std::min(count, 3));
        break;
      case u'T':
        Write(kTimeFormat);
        break;
      case u'C':
        Write(kDateFormat);
        if (m_time != QTime(0, 0)) {
          m_out += QLatin1Char(' ');
          Write(kTimeFormat);
        }
        break;
      case u'A':
        return i + WriteAmPm(mask, i);
      default:
        m_out += mask.mid(i, count);
        break;
    }
    return i + count;
  }

  // "am/pm" and "a/p" print the half of the mask's own letters that fits the
  // hour; "ampm" prints AM or PM. Returns the length consumed.
  qsizetype WriteAmPm(QStringView mask, qsizetype i) {
    const bool pm = m_time.hour() >= 12;
    if (StartsWithNoCase(mask, i, QLatin1String("am/pm"))) {
      m_out += mask.mid(pm ? i + 3 : i, 2);
      return 5;
    }
    if (StartsWithNoCase(mask, i, QLatin1String("a/p"))) {
      m_out += mask[pm ? i + 2 : i];
      return 3;
    }
    if (StartsWithNoCase(mask, i, QLatin1String("ampm"))) {
      m_out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
      return 4;
    }
    m_out += mask[i];
    return 1;
  }

  // An hour token prints the 12-hour clock when an am/pm token follows before
  // the next hour token.
  static bool TwelveHourClockFollows(QStringView mask, qsizetype from) {
    for (qsizetype j = from; j < mask.size(); ++j) {
      const QChar c = Upper(mask[j]);
      if (c == u'H') return false;
      if (c == u'A' && (StartsWithNoCase(mask, j, QLatin1String("am/pm")) ||
                        StartsWithNoCase(mask, j, QLatin1String("a/p")) ||
                        StartsWithNoCase(mask, j, QLatin1String("ampm")))) {
        return true;
      }
    }
    return false;
  }

  void Number(int value, int digits) { m_out += FormatZeroPadded(value, digits); }

  QDate m_date;
  QTime m_time;
  QChar m_lastToken;
  QString m_out;
};

QString WriteDateTime(const QString& mask, const QDate& date, const QTime& time) {
  // An invalid value stands for the zero serial, 1899-12-30 00:00.
  DateTimeWriter writer(date.isValid() ? date : QDate(1899, 12, 30), time.isValid() ? time : QTime(0, 0));
  writer.Write(mask.isEmpty() ? QStringView(u"c") : QStringView(mask));
  return writer.Take();
}

}  // namespace

QString FormatDateTime(const QString& mask, const QDateTime& value) {
  return WriteDateTime(mask, value.date(), value.time());
}

// A day is written as it is: no local time is made of it.
QString FormatDateTime(const QString& mask, const QDate& value) {
  return WriteDateTime(mask, value, QTime(0, 0));
}

QString DateTimeToStr(const QDateTime& value) { return FormatDateTime(QStringLiteral("c"), value); }

QString DateToStr(const QDate& value) { return FormatDateTime(QStringLiteral("ddddd"), value); }

}  // namespace plat::rtl
