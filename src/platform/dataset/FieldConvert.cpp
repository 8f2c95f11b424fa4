/*
 * Converts cell values between the QVariant a column holds and plain C++ types, and orders two
 * cells of one column. Reads first pass through Effective, which settles whether the cell is NULL
 * and whether it must be parsed as text; a NULL then reads as empty text, zero, false or day zero.
 * Writes build a QVariant of the column kind's own type, and CoerceValue picks the matching
 * ValueFrom function by the type of the value it is given. Pairs of kind and type with no
 * conversion end in AccessError. The functions keep no state between calls.
 */
#include "platform/dataset/FieldConvert.h"

#include <limits>

#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"

namespace plat::db {
namespace {

// The date a bare time of day is put on when a full date and time is needed, and the day a NULL
// reads as.
const QDate kDayZero(1899, 12, 30);

// In Qt 6 a variant holding a null QString is not itself null, so empty text passes this test and
// is judged by its column's kind in Effective.
bool IsNullVariant(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The kind a stored value is read as: text that slipped into a typed field is
// read as text; empty text there is NULL. Returns false for NULL.
bool Effective(FieldKind& kind, const QVariant& v) {
  if (IsNullVariant(v)) return false;
  // The caller's kind is overwritten, so its switch then takes the String branch: "12" in an
  // Integer column is parsed as text. In a String column empty text stays a value and is not NULL.
  if (kind != FieldKind::String && v.typeId() == QMetaType::QString) {
    if (v.toString().isEmpty()) return false;
    kind = FieldKind::String;
  }
  return true;
}

// Being noreturn, it can end a function that returns a value without a return statement after it.
// An empty field name selects the message that names only the type.
[[noreturn]] void AccessError(const QString& fieldName, const char* type) {
  if (fieldName.isEmpty()) throw ConvertError(QStringLiteral("Invalid type conversion to %1").arg(type));
  throw ConvertError(QStringLiteral("Cannot access field '%1' as type %2").arg(fieldName, type));
}

// Takes any leading part of the two words in any case: "t" and "TRU" are true, "f" is false, while
// "1" and " true" throw. The empty test must come first, since every string starts with the empty
// one and it would otherwise count as true.
bool TextAsBoolean(const QString& text) {
  if (text.isEmpty()) return false;
  if (QStringLiteral("True").startsWith(text, Qt::CaseInsensitive)) return true;
  if (QStringLiteral("False").startsWith(text, Qt::CaseInsensitive)) return false;
  throw ConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// Seconds are optional: "9:5:7" fits the first pattern, "9:5" only the second. The error quotes
// the text as given, before trimming.
QTime TextAsTime(const QString& text) {
  const QString t = rtl::Trim(text);
  QTime time = QTime::fromString(t, QStringLiteral("H:m:s"));
  if (!time.isValid()) time = QTime::fromString(t, QStringLiteral("H:m"));
  if (!time.isValid()) throw ConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
  return time;
}

// Part of the day gone by: 06:00 is 21600000 ms, which gives 0.25. The divisor is a double, as an
// integer division would give 0 for any time.
double TimeFraction(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }

// The range is checked before the cast, so 3000000000 throws instead of wrapping; both int limits
// themselves pass. The result holds an int, the type of an Integer column, not a qint64.
QVariant IntegerValue(qint64 value, const QString& fieldName) {
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw ConvertError(
        QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(value).arg(fieldName));
  }
  return QVariant(static_cast<int>(value));
}

}  // namespace

bool ValueIsNull(FieldKind kind, const QVariant& value) { return !Effective(kind, value); }

QString ValueAsString(FieldKind kind, const QVariant& v) {
  if (!Effective(kind, v)) return {};
  switch (kind) {
    case FieldKind::String:
      return v.toString();
    case FieldKind::Integer:
    case FieldKind::Int64:
      return rtl::IntToStr(v.toLongLong());
    case FieldKind::Float:
      return rtl::FloatToStr(v.toDouble());
    case FieldKind::Boolean:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Date:
      return rtl::DateToStr(v.toDate());
    case FieldKind::DateTime:
      return rtl::DateTimeToStr(v.toDateTime());
    case FieldKind::Time:
      // The time is given a date only because the formatter takes a QDateTime; the pattern prints
      // no part of that date.
      return rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), QDateTime(kDayZero, v.toTime()));
    case FieldKind::Blob:
      return QString::fromUtf8(v.toByteArray());
  }
  return {};
}

qint64 ValueAsLargeInt(FieldKind kind, const QVariant& v, const QString& fieldName) {
  if (!Effective(kind, v)) return 0;
  switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Int64:
      return v.toLongLong();
    case FieldKind::Float:
      return rtl::BankersRound(v.toDouble());
    case FieldKind::Boolean:
      return v.toBool() ? 1 : 0;
    case FieldKind::String:
      return rtl::DelphiStrToInt64(v.toString());
    // Dates, times and blobs are refused here, although ValueAsFloat does turn dates and times
    // into numbers.
    default:
      AccessError(fieldName, "Integer");
  }
}

int ValueAsInteger(FieldKind kind, const QVariant& v, const QString& fieldName) {
  FieldKind effective = kind;
  // Effective works on a copy because ValueAsLargeInt below needs the column's own kind and judges
  // the value again. Text is parsed as an int right here; a NULL falls through and becomes 0
  // there.
  if (Effective(effective, v) && effective == FieldKind::String) return rtl::DelphiStrToInt(v.toString());
  return static_cast<int>(ValueAsLargeInt(kind, v, fieldName));
}

double ValueAsFloat(FieldKind kind, const QVariant& v, const QString& fieldName) {
  if (!Effective(kind, v)) return 0.0;
  switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Int64:
      return static_cast<double>(v.toLongLong());
    case FieldKind::Float:
      return v.toDouble();
    case FieldKind::Boolean:
      return v.toBool() ? 1.0 : 0.0;
    case FieldKind::Date:
      return rtl::DateToSerial(v.toDate());
    case FieldKind::DateTime:
      return rtl::DateTimeToSerial(v.toDateTime());
    case FieldKind::Time:
      return TimeFraction(v.toTime());
    case FieldKind::String:
      return rtl::StrToFloat(v.toString());
    case FieldKind::Blob:
      break;
  }
  AccessError(fieldName, "Float");
}

bool ValueAsBoolean(FieldKind kind, const QVariant& v, const QString& fieldName) {
  if (!Effective(kind, v)) return false;
  switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Int64:
      return v.toLongLong() != 0;
    case FieldKind::Float:
      return v.toDouble() != 0.0;
    case FieldKind::Boolean:
      return v.toBool();
    case FieldKind::String:
      return TextAsBoolean(v.toString());
    default:
      AccessError(fieldName, "Boolean");
  }
}

QDateTime ValueAsDateTime(FieldKind kind, const QVariant& v, const QString& fieldName) {
  // A NULL gives a valid date and time, so a caller that must tell it from a real 30 December 1899
  // has to ask ValueIsNull.
  if (!Effective(kind, v)) return QDateTime(kDayZero, QTime(0, 0));
  switch (kind) {
    case FieldKind::Date:
      return QDateTime(v.toDate(), QTime(0, 0));
    case FieldKind::DateTime:
      return v.toDateTime();
    case FieldKind::Time:
      return QDateTime(kDayZero, v.toTime());
    case FieldKind::Integer:
    case FieldKind::Int64:
      return rtl::SerialToDateTime(static_cast<double>(v.toLongLong()));
    case FieldKind::Float:
      return rtl::SerialToDateTime(v.toDouble());
    case FieldKind::String:
      return rtl::StrToDateTime(v.toString());
    default:
      AccessError(fieldName, "DateTime");
  }
}

QVariant ValueFromString(FieldKind kind, const QString& text, const QString& fieldName) {
  // Must precede the empty test: a String column keeps empty text as a value, while in the other
  // kinds empty text is stored as NULL.
  if (kind == FieldKind::String) return text;
  if (text.isEmpty()) return {};
  switch (kind) {
    case FieldKind::Integer:
      return rtl::DelphiStrToInt(text);
    case FieldKind::Int64:
      return rtl::DelphiStrToInt64(text);
    case FieldKind::Float:
      return rtl::StrToFloat(text);
    case FieldKind::Boolean:
      return TextAsBoolean(text);
    case FieldKind::Date:
      return rtl::StrToDate(text);
    case FieldKind::DateTime:
      return rtl::StrToDateTime(text);
    case FieldKind::Time:
      return TextAsTime(text);
    case FieldKind::Blob:
      return text.toUtf8();
    case FieldKind::String:
      break;
  }
  AccessError(fieldName, "String");
}

QVariant ValueFromLargeInt(FieldKind kind, qint64 value, const QString& fieldName) {
  switch (kind) {
    case FieldKind::String:
      return rtl::IntToStr(value);
    case FieldKind::Integer:
      return IntegerValue(value, fieldName);
    case FieldKind::Int64:
      return value;
    case FieldKind::Float:
      return static_cast<double>(value);
    case FieldKind::Boolean:
      return value != 0;
    // Whole numbers are not taken as serial days: 45000 for a Date column throws here, whereas
    // 45000.0 through ValueFromFloat is stored as a date.
    default:
      AccessError(fieldName, "Integer");
  }
}

QVariant ValueFromFloat(FieldKind kind, double value, const QString& fieldName) {
  switch (kind) {
    case FieldKind::String:
      return rtl::FloatToStr(value);
    case FieldKind::Integer:
      // Rounding comes before the range check, so the check sees the number that would be stored.
      return IntegerValue(rtl::BankersRound(value), fieldName);
    case FieldKind::Int64:
      return rtl::BankersRound(value);
    case FieldKind::Float:
      return value;
    case FieldKind::Boolean:
      return value != 0.0;
    case FieldKind::Date:
      // The Date column keeps only the day of the serial, and the Time column below only its time
      // of day.
      return rtl::SerialToDateTime(value).date();
    case FieldKind::DateTime:
      return rtl::SerialToDateTime(value);
    case FieldKind::Time:
      return rtl::SerialToDateTime(value).time();
    case FieldKind::Blob:
      break;
  }
  AccessError(fieldName, "Float");
}

QVariant ValueFromBoolean(FieldKind kind, bool value, const QString& fieldName) {
  switch (kind) {
    case FieldKind::String:
      return value ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Integer:
      return value ? 1 : 0;
    case FieldKind::Int64:
      // The cast makes the variant hold a qint64; a plain 1 or 0 would leave an int in an Int64
      // column.
      return qint64(value ? 1 : 0);
    case FieldKind::Float:
      return value ? 1.0 : 0.0;
    case FieldKind::Boolean:
      return value;
    default:
      AccessError(fieldName, "Boolean");
  }
}

QVariant ValueFromDateTime(FieldKind kind, const QDateTime& value, const QString& fieldName) {
  // Tested before the kind, so an invalid date and time clears a column of any kind, even one that
  // refuses a valid one, such as Integer.
  if (!value.isValid()) return {};
  switch (kind) {
    case FieldKind::String:
      return rtl::DateTimeToStr(value);
    case FieldKind::Float:
      return rtl::DateTimeToSerial(value);
    case FieldKind::Date:
      return value.date();
    case FieldKind::DateTime:
      return value;
    case FieldKind::Time:
      return value.time();
    default:
      AccessError(fieldName, "DateTime");
  }
}

QVariant CoerceValue(FieldKind kind, const QVariant& value, const QString& fieldName) {
  if (IsNullVariant(value)) return {};
  // The choice goes by the value's own type; the function called then deals with the column's
  // kind. The integer types are widened to qint64 first, so an Integer column's range is checked
  // in one place.
  switch (value.typeId()) {
    case QMetaType::QString:
      return ValueFromString(kind, value.toString(), fieldName);
    case QMetaType::Bool:
      return ValueFromBoolean(kind, value.toBool(), fieldName);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::ULongLong:
      return ValueFromLargeInt(kind, value.toLongLong(), fieldName);
    case QMetaType::Double:
    case QMetaType::Float:
      return ValueFromFloat(kind, value.toDouble(), fieldName);
    case QMetaType::QDate:
      if (kind == FieldKind::Date) return value.toDate();
      // A date for another kind is taken as its midnight, so a Time column receives 00:00.
      return ValueFromDateTime(kind, QDateTime(value.toDate(), QTime(0, 0)), fieldName);
    case QMetaType::QDateTime:
      return ValueFromDateTime(kind, value.toDateTime(), fieldName);
    case QMetaType::QTime:
      if (kind == FieldKind::Time) return value.toTime();
      // A time for another kind is set on day zero, so a Date column receives 30 December 1899.
      return ValueFromDateTime(kind, QDateTime(kDayZero, value.toTime()), fieldName);
    case QMetaType::QByteArray:
      if (kind == FieldKind::Blob) return value.toByteArray();
      // Outside Blob columns the bytes are read as UTF-8 text and parsed like typed text, so an
      // empty array becomes NULL in a number column.
      return ValueFromString(kind, QString::fromUtf8(value.toByteArray()), fieldName);
    default:
      break;
  }
  AccessError(fieldName, value.typeName());
}

// Only empty text in a typed column is changed, to NULL. Other text there is moved through as it
// is, unparsed, and Effective has it read as text later.
QVariant NormalizeLoaded(FieldKind kind, QVariant&& value) {
  if (kind != FieldKind::String && value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
    return {};
  }
  return std::move(value);
}

int CompareValues(FieldKind kind, const QVariant& a, const QVariant& b, bool caseInsensitive) {
  FieldKind ka = kind, kb = kind;
  const bool hasA = Effective(ka, a), hasB = Effective(kb, b);
  // NULL sorts before any value: a NULL against 5 gives 0 - 1 = -1, and two NULLs are equal.
  if (!hasA || !hasB) return int(hasA) - int(hasB);
  if (ka != kb) ka = FieldKind::String;  // one side is stray text: compare as text
  // Needs only the less-than operator of the type. Two values of which neither is less count as
  // equal, and false sorts before true.
  auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (ka) {
    case FieldKind::Integer:
    case FieldKind::Int64:
      return order(a.toLongLong(), b.toLongLong());
    case FieldKind::Float:
      return order(a.toDouble(), b.toDouble());
    case FieldKind::Boolean:
      return order(a.toBool(), b.toBool());
    case FieldKind::Date:
      return order(a.toDate(), b.toDate());
    case FieldKind::DateTime:
      return order(a.toDateTime(), b.toDateTime());
    case FieldKind::Time:
      return order(a.toTime(), b.toTime());
    case FieldKind::Blob:
      return order(a.toByteArray(), b.toByteArray());
    case FieldKind::String:
      break;
  }
  // Takes the column's kind, not ka, so each side is turned into text by its own effective kind.
  // Integer 12 against stray text "9" compares "12" with "9" and gives -1, unlike the numeric
  // order. Case matters to this branch alone.
  const int c = QString::compare(ValueAsString(kind, a), ValueAsString(kind, b),
                                 caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace plat::db
