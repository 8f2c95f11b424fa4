/*
 * Supplies SQL functions to a connection by walking one constant table and handing each entry to
 * the engine. While a statement runs, the engine calls them back with its own argument values, and
 * each sets a result or an error on the context it was given. Date arguments go through the ISO
 * parser shared with column reading, so both accept the same texts. Nothing is remembered between
 * calls; only today's date depends on something besides the arguments.
 */
#include "platform/db/SqlFunctions.h"

#include "platform/base/Clock.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlValue.h"
#include "platform/db/Sqlite.h"
#include "platform/rtl/Delphi.h"

namespace plat::db {
namespace {

QString TextOf(sqlite3_value* value) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                           sqlite3_value_bytes(value));
}

// SQLITE_TRANSIENT makes the engine take its own copy, which it needs because utf8 is freed on
// return.
void ResultText(sqlite3_context* ctx, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// SQL NULL has no text, so it fails here like a malformed date.
bool ParseDateValue(sqlite3_value* value, QDate& date, QTime& time) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text && ParseIsoDateTime(text, sqlite3_value_bytes(value), date, time);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

// Text that does not start with a number reads as 0 and is false, while '0.5' is true because the
// comparison is made on the double.
bool Truth(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return false;
    case SQLITE_INTEGER:
      return sqlite3_value_int64(value) != 0;
    default:  // as CASE WHEN: text is read as a number
      return sqlite3_value_double(value) != 0;
  }
}

void Iif(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The chosen argument is passed on as it is, so its type survives; a NULL condition picks the
  // third.
  sqlite3_result_value(ctx, Truth(argv[0]) ? argv[1] : argv[2]);
}

void Format(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  QDate date;
  QTime time;
  // A value that does not parse as a date comes back unchanged instead of raising an error.
  if (!ParseDateValue(argv[0], date, time)) return sqlite3_result_value(ctx, argv[0]);
  ResultText(ctx, rtl::FormatDateTime(TextOf(argv[1]), QDateTime(date, time)));
}

// Sunday-based week number of a Julian day: day 0 is a Monday, so a week starts at jd = 6 mod 7.
qint64 SundayWeek(qint64 jd) {
  // Adding 1 puts Sundays on multiples of 7: Saturday jd 5 gives 6 / 7 = 0, Sunday jd 6 gives 7 /
  // 7 = 1.
  const qint64 shifted = jd + 1;
  // Division truncates toward zero, so negative days need their own branch to round down: jd -2
  // gives -((1 + 6) / 7) = -1.
  return shifted >= 0 ? shifted / 7 : -((-shifted + 6) / 7);
}

void DateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const QString interval = TextOf(argv[0]).toLower();
  QDate a, b;
  QTime ignored;
  // Both dates are parsed before the interval is looked at, so a bad date is reported ahead of a
  // bad interval.
  for (int i : {1, 2}) {
    if (!ParseDateValue(argv[i], i == 1 ? a : b, ignored)) {
      const QByteArray msg =
          QStringLiteral("datediff: '%1' is not a valid date").arg(TextOf(argv[i])).toUtf8();
      return sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
  }
  qint64 result = 0;
  if (interval == QLatin1String("d")) {
    result = a.daysTo(b);
  } else if (interval == QLatin1String("ww")) {
    result = SundayWeek(b.toJulianDay()) - SundayWeek(a.toJulianDay());
  } else if (interval == QLatin1String("m")) {
    // Months are counted on one running scale: 2023-12-31 to 2024-01-01 is 24289 - 24288 = 1,
    // although only a day passed.
    result = (qint64(b.year()) * 12 + b.month()) - (qint64(a.year()) * 12 + a.month());
  } else if (interval == QLatin1String("yyyy")) {
    result = b.year() - a.year();
  } else {
    const QByteArray msg = QStringLiteral("datediff: invalid interval '%1'").arg(TextOf(argv[0])).toUtf8();
    return sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
  }
  sqlite3_result_int64(ctx, result);
}

void LocalToday(sqlite3_context* ctx, int, sqlite3_value**) {
  ResultText(ctx, IsoDateText(Clock::Now().toLocalTime().date()));
}

void Right(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const qint64 n = sqlite3_value_int64(argv[1]);
  // The guard is needed because QString::right returns the whole string for a negative count.
  ResultText(ctx, n <= 0 ? QString() : TextOf(argv[0]).right(n));
}

struct Definition {
  const char* name;
  int argc;
  // Lets the engine reuse a result for equal arguments; false for date(), whose answer changes
  // with the clock.
  bool deterministic;
  void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

constexpr Definition kFunctions[] = {
    {"iif", 3, true, Iif},          {"format", 2, true, Format}, {"datediff", 3, true, DateDiff},
    {"date", 0, false, LocalToday}, {"right", 2, true, Right},
};

}  // namespace

void RegisterSqlFunctions(sqlite3* db) {
  for (const Definition& f : kFunctions) {
    const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    const int rc =
        sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    // The first refusal ends the loop by throwing; functions registered before it stay on the
    // handle.
    if (rc != SQLITE_OK)
      ThrowEngineError(db, rc, QStringLiteral("registering %1()").arg(QLatin1String(f.name)));
  }
}

}  // namespace plat::db
