/*
 * Moves values between engine columns or parameters and QVariant. Reading is steered by a field
 * kind, taken from the declared column type or from a storage class: numbers are fetched directly
 * where the kind allows it, and the rest goes through text and strict parsers that must consume
 * the whole input. Binding goes the other way and is steered by the type the QVariant holds. Dates
 * travel as ISO text, so the parser and the two formatters here must keep agreeing on the layout.
 */
#include "platform/db/SqlValue.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <climits>

#include "platform/base/AppException.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// Takes exactly n digits, with no sign or blank. Callers ask for four at most, so the int cannot
// overflow.
bool Digits(const char* p, int n, int& out) {
  out = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    out = out * 10 + (p[i] - '0');
  }
  return true;
}

bool ParseIsoTime(const char* p, int length, QTime& time) {
  int h = 0, m = 0, s = 0, ms = 0;
  // The length is tested first because the text is read at fixed positions; hours and minutes are
  // the least that is accepted.
  if (length < 5 || p[2] != ':' || !Digits(p, 2, h) || !Digits(p + 3, 2, m)) return false;
  int used = 5;
  if (length > used) {
    if (length < 8 || p[5] != ':' || !Digits(p + 6, 2, s)) return false;
    used = 8;
    if (length > used) {
      if (p[8] != '.' || length < 10) return false;
      for (int i = 9; i < length; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
      }
      // Only three fraction digits count, and further ones are cut, not rounded: ".1239" gives
      // 123. Shorter fractions are scaled up, so ".5" goes 5, 50, 500 ms.
      const int n = std::min(length - 9, 3);
      Digits(p + 9, n, ms);
      for (int i = n; i < 3; ++i) ms *= 10;
    }
  }
  time = QTime(h, m, s, ms);
  // Two digits can still be out of range; QTime rejects values such as 24:00 or 12:60.
  return time.isValid();
}

bool ParseInt64(const char* p, int length, qint64& out) {
  const auto r = std::from_chars(p, p + length, out);
  // Checking the end pointer refuses trailing characters such as "12a"; a number beyond 64 bits
  // fails through the error code.
  return r.ec == std::errc() && r.ptr == p + length;
}

// from_chars ignores the locale, so the decimal separator is a point on every machine.
bool ParseDouble(const char* p, int length, double& out) {
  const auto r = std::from_chars(p, p + length, out);
  return r.ec == std::errc() && r.ptr == p + length;
}

// Being noreturn, it ends the switch cases that call it without a break.
[[noreturn]] void Invalid(const char* text, int length, const char* what) {
  throw ConvertError(
      QStringLiteral("'%1' is not a valid %2").arg(QString::fromUtf8(text, length), QLatin1String(what)));
}

QVariant IntegerValue(qint64 v, bool& wide) {
  if (v >= INT_MIN && v <= INT_MAX) return QVariant(int(v));
  // The flag is only set, never cleared, so one variable can gather the answer over many rows.
  // 2147483648 is the first positive value to set it.
  wide = true;
  return QVariant(v);
}

QVariant NumericFromText(const char* text, int length, FieldKind kind, bool& wide) {
  qint64 i = 0;
  double d = 0;
  switch (kind) {
    case FieldKind::Integer:
      if (ParseInt64(text, length, i)) return IntegerValue(i, wide);
      Invalid(text, length, "integer value");
    case FieldKind::Int64:
      if (ParseInt64(text, length, i)) return QVariant(i);
      Invalid(text, length, "integer value");
    case FieldKind::Float:
      if (ParseDouble(text, length, d)) return QVariant(d);
      Invalid(text, length, "floating point value");
    default:
      // Boolean text must be a number: "0.5" gives true, and a word such as "true" throws.
      if (ParseDouble(text, length, d)) return QVariant(d != 0);
      Invalid(text, length, "boolean value");
  }
}

}  // namespace

std::optional<FieldKind> KindFromDeclType(const char* declType) {
  if (!declType) return std::nullopt;
  // The first word decides: "DOUBLE PRECISION", "VARCHAR(50)".
  QByteArray word(declType);
  const int end = word.indexOf(' ') >= 0 ? word.indexOf(' ') : word.indexOf('(');
  if (end >= 0) word.truncate(end);
  word = word.trimmed().toUpper();
  static const QHash<QByteArray, FieldKind> kinds = {
      {"INTEGER", FieldKind::Integer}, {"INT", FieldKind::Integer},       {"SMALLINT", FieldKind::Integer},
      {"BIGINT", FieldKind::Integer},  {"TINYINT", FieldKind::Integer},   {"REAL", FieldKind::Float},
      {"FLOAT", FieldKind::Float},     {"DOUBLE", FieldKind::Float},      {"NUMERIC", FieldKind::Float},
      {"DECIMAL", FieldKind::Float},   {"MONEY", FieldKind::Float},       {"CURRENCY", FieldKind::Float},
      {"BOOLEAN", FieldKind::Boolean}, {"BIT", FieldKind::Boolean},       {"YESNO", FieldKind::Boolean},
      {"DATE", FieldKind::Date},       {"DATETIME", FieldKind::DateTime}, {"TIMESTAMP", FieldKind::DateTime},
      {"TIME", FieldKind::Time},       {"BLOB", FieldKind::Blob},
  };
  // Type names not in the table, VARCHAR and TEXT among them, are treated as strings.
  return kinds.value(word, FieldKind::String);
}

FieldKind KindFromStorageClass(int storageClass) {
  switch (storageClass) {
    case SQLITE_INTEGER:
      return FieldKind::Integer;
    case SQLITE_FLOAT:
      return FieldKind::Float;
    case SQLITE_BLOB:
      return FieldKind::Blob;
    // Text lands here, and so does NULL, which says nothing about the column's type.
    default:
      return FieldKind::String;
  }
}

QVariant ReadColumn(sqlite3_stmt* stmt, int col, FieldKind kind, bool& wide) {
  // The storage class is asked for before any value is fetched, since a fetch may convert the
  // value and leave the reported type undefined.
  const int storage = sqlite3_column_type(stmt, col);
  if (storage == SQLITE_NULL) return QVariant();
  if (kind == FieldKind::Blob) {
    const void* data = sqlite3_column_blob(stmt, col);
    return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, col)));
  }
  if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
    switch (kind) {
      case FieldKind::Integer:
        return IntegerValue(sqlite3_column_int64(stmt, col), wide);
      case FieldKind::Int64:
        return QVariant(qint64(sqlite3_column_int64(stmt, col)));
      case FieldKind::Float:
        return QVariant(sqlite3_column_double(stmt, col));
      case FieldKind::Boolean:
        // Compared as a double so that a stored 0.5 counts as true, where an integer read would
        // cut it to 0.
        return QVariant(sqlite3_column_double(stmt, col) != 0);
      default:
        break;  // numbers in text or date columns go through their text
    }
  }
  // The text is fetched before its byte count, because fetching may convert the value and so
  // change the length.
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  const int length = sqlite3_column_bytes(stmt, col);
  if (kind == FieldKind::String) return QVariant(QString::fromUtf8(text, length));
  if (length == 0) return QVariant();  // an empty value in a non-text column reads as NULL
  QDate date;
  QTime time;
  switch (kind) {
    case FieldKind::Date:
      // A time after the date is dropped, but it must still be well formed, or the value throws.
      if (ParseIsoDateTime(text, length, date, time)) return QVariant(date);
      Invalid(text, length, "date");
    case FieldKind::DateTime:
      if (ParseIsoDateTime(text, length, date, time)) return QVariant(QDateTime(date, time));
      Invalid(text, length, "date and time");
    case FieldKind::Time:
      if (ParseIsoTime(text, length, time)) return QVariant(time);
      Invalid(text, length, "time");
    default:
      // Numeric kinds arrive here when the file holds the number as text, which SQLite permits in
      // any ordinary column.
      return NumericFromText(text, length, kind, wide);
  }
}

int BindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
  if (!value.isValid() || value.isNull()) return sqlite3_bind_null(stmt, index);
  switch (value.typeId()) {
    case QMetaType::Bool:
      return sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      // The engine must copy the bytes, as the local array is gone before the statement is
      // stepped.
      return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default:
      break;
  }
  QString text;
  switch (value.typeId()) {
    case QMetaType::QDate:
      // A QVariant may hold a date that is itself invalid; its text would be empty, so NULL is
      // bound instead. The two cases below do the same.
      if (!value.toDate().isValid()) return sqlite3_bind_null(stmt, index);
      text = IsoDateText(value.toDate());
      break;
    case QMetaType::QDateTime:
      if (!value.toDateTime().isValid()) return sqlite3_bind_null(stmt, index);
      text = IsoDateTimeText(value.toDateTime());
      break;
    case QMetaType::QTime:
      if (!value.toTime().isValid()) return sqlite3_bind_null(stmt, index);
      // Fractions of a second are not stored.
      text = value.toTime().toString(QStringLiteral("HH:mm:ss"));
      break;
    default:
      text = value.toString();
  }
  const QByteArray utf8 = text.toUtf8();
  return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The outputs may have been changed even when the result is false, so callers use them only on
// success.
bool ParseIsoDateTime(const char* text, int length, QDate& date, QTime& time) {
  int y = 0, m = 0, d = 0;
  if (length < 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 4, y) || !Digits(text + 5, 2, m) ||
      !Digits(text + 8, 2, d)) {
    return false;
  }
  date = QDate(y, m, d);
  if (!date.isValid()) return false;
  // Set before the early return so that a bare date reads as midnight.
  time = QTime(0, 0);
  if (length == 10) return true;
  // The separator must be followed by a full time: "2024-03-05T14:30" leaves five characters to
  // parse, while a trailing blank leaves none and fails.
  return (text[10] == ' ' || text[10] == 'T') && ParseIsoTime(text + 11, length - 11, time);
}

// An invalid date gives an empty text, which is why binding tests validity first.
QString IsoDateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString IsoDateTimeText(const QDateTime& value) {
  // Values in another time zone are converted to local time first, matching how stored texts are
  // read back; milliseconds are lost.
  return value.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace plat::db
