#include "records/BillCode.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>

#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RawHandle.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"
#include "settings/SettingsValues.h"

namespace records {
namespace {

const QString kSerialZeros = QStringLiteral("000000000000000");

// One numbering rule as stored.
struct NumberingRule {
  QString mark;
  QString codeType;
  QString separator;
  QString startNo;
  QString tableName;
  bool dateSeparator = false;
  bool serialPerPrefix = false;
  bool departmentMark = false;
};

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Count of ASCII digits at the end of the text.
int TrailingDigitCount(const QString& text) {
  int k = 0;
  while (k < text.size() && IsAsciiDigit(text[text.size() - 1 - k])) ++k;
  return k;
}

// The last `width` characters; empty for a width of 0 or less.
QString Window(const QString& code, int width) { return width <= 0 ? QString() : code.right(width); }

QString PadDigits(const QString& zeros, qint64 n) {
  const QString digits = QString::number(n);
  const qsizetype fill = zeros.size() - digits.size();
  return fill > 0 ? zeros.left(fill) + digits : digits;
}

NumberingRule ReadRule(int billconfigid, plat::db::Query& query) {
  query.Close();
  query.SetSQL(QStringLiteral("select * from xt_billconfig where billconfigid=?"));
  query.Bind(1, billconfigid);
  query.Open();
  if (query.Data().IsEmpty()) {
    throw plat::AppException(QStringLiteral("单据编号规则不存在：billconfigid=%1").arg(billconfigid));
  }
  NumberingRule rule;
  rule.mark = query.FieldByName(QStringLiteral("billmark")).AsString();
  rule.codeType = query.FieldByName(QStringLiteral("codetype")).AsString();
  rule.separator = query.FieldByName(QStringLiteral("separator")).AsString();
  rule.startNo = query.FieldByName(QStringLiteral("startno")).AsString();
  rule.tableName = query.FieldByName(QStringLiteral("tablename")).AsString();
  rule.dateSeparator = query.FieldByName(QStringLiteral("dateseparator")).AsInteger() != 0;
  rule.serialPerPrefix = query.FieldByName(QStringLiteral("notype")).AsInteger() != 0;
  rule.departmentMark = query.FieldByName(QStringLiteral("departmentlimit")).AsInteger() != 0;
  // The table name enters the statements as a name, never as text.
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!plainName.match(rule.tableName).hasMatch()) {
    throw plat::AppException(QStringLiteral("单据编号规则的表名无效：billconfigid=%1, tablename=%2")
                                 .arg(billconfigid)
                                 .arg(rule.tableName));
  }
  return rule;
}

// Mark and date part: "SR-20240517-" for mark SR, separator "-", "年月日".
QString DatePrefix(const NumberingRule& rule, const QDate& today) {
  const QString y = plat::rtl::FormatDateTime(
      settings::TwoDigitYear ? QStringLiteral("yy") : QStringLiteral("yyyy"), today);
  const QString m = plat::rtl::FormatDateTime(QStringLiteral("mm"), today);
  const QString d = plat::rtl::FormatDateTime(QStringLiteral("dd"), today);
  const QString& s = rule.separator;
  const QString t = rule.dateSeparator ? rule.separator : QString();
  const QString& type = rule.codeType;
  if (type == QStringLiteral("年")) return rule.mark + s + y + s;
  if (type == QStringLiteral("年月")) return rule.mark + s + y + t + m + s;
  if (type == QStringLiteral("月年")) return rule.mark + s + m + t + y + s;
  if (type == QStringLiteral("年月日")) return rule.mark + s + y + t + m + t + d + s;
  if (type == QStringLiteral("月日年")) return rule.mark + s + m + t + d + t + y + s;
  return rule.mark + s;
}

QString DepartmentMark(plat::db::Query& query, const QString& department) {
  query.Close();
  query.SetSQL(QStringLiteral("select billmark from aa_department where useflag=0 and name=?"));
  query.Bind(1, department);
  query.Open();
  if (query.Data().IsEmpty()) return QString();
  return query.FieldByName(QStringLiteral("billmark")).AsString();
}

// The largest stored value that the serial continues, as text (empty when none).
//  - no prefix: the largest whole code of the rule's rows;
//  - a serial per prefix: the code after the prefix, of the largest code that
//    starts with the prefix (an index range of the code column, so the cost
//    does not grow with the table);
//  - otherwise: the largest last-W-characters of the rule's rows.
QString LargestStored(plat::db::Query& query, const NumberingRule& rule, const QString& prefix,
                      const QString& codeColumn, const QString& rowFilter, int width) {
  const QString& c = codeColumn;
  QString sql;
  if (prefix.isEmpty()) {
    sql = QStringLiteral("select max(") + c + QStringLiteral(") as maxbillcode from ") + rule.tableName +
          QStringLiteral(" where ") + rowFilter;
  } else if (rule.serialPerPrefix) {
    // A literal pattern (quotes doubled) lets the engine turn the LIKE into an
    // index range on the code column.
    sql = QStringLiteral("select substr(") + c + QLatin1Char(',') + QString::number(prefix.size() + 1) +
          QStringLiteral(") as maxbillcode from ") + rule.tableName + QStringLiteral(" where ") + rowFilter +
          QStringLiteral(" and ") + c + QStringLiteral(" like '") + plat::db::QuoteSqlText(prefix) +
          QStringLiteral("%' order by ") + c + QStringLiteral(" desc limit 1");
  } else {
    if (width <= 0) return QString();  // an empty window: the serial starts at 1
    sql = QStringLiteral("select max(substr(") + c + QStringLiteral(",-") + QString::number(width) +
          QStringLiteral(")) as maxbillcode from ") + rule.tableName + QStringLiteral(" where ") + rowFilter;
  }
  query.Close();
  query.SetSQL(sql);
  query.Open();
  if (query.Data().IsEmpty()) return QString();
  return query.FieldByName(QStringLiteral("maxbillcode")).AsString();
}

// Serials of more digits than the rule's width. The serials that fit the
// width are zero-padded to it and compare in text order as by number; a
// longer serial is written without leading zeros, so among codes of one
// length text order is number order too, but the lengths mix (…-1000,
// …-10000, …-10001, …-1001, …-9999): the largest serial is the largest of the
// longest digit codes, found length by length.
//
// A look-up reads the index range of the prefix and of the serials [from, to)
// of one length: the first (or last) code that is the prefix and that many
// ASCII digits. The codes of other lengths in that range (one for each ten
// serials of the next length) are read and passed over, so a look-up covers
// kSerialsLookedAt serials. The largest serial of a length is found by steps
// that double and then halve, each step such a look-up. The next length is
// looked at when that largest is within kSerialsLookedAt of the end of its
// length, and is in use when one of its first kSerialsLookedAt serials is.
// So a run of fewer free serials below one in use (bills deleted for real)
// is stepped over; a longer run can hide the serials above it, and the code
// made then is still unused, but below them. An ordinary day (its largest
// serial well inside the width) makes no look-up.
constexpr qint64 kSerialsLookedAt = 1000;
constexpr int kMostSerialDigits = 18;  // a serial in a qint64

qint64 PowerOfTen(int n) {
  qint64 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Look-ups of the digit codes after the prefix, each statement prepared once
// on the caller's connection and run again with new values. Every code of
// the table counts, of any kind, as for the check that a code is unused.
class DigitCodes {
 public:
  DigitCodes(plat::db::Query& query, const NumberingRule& rule, const QString& codeColumn,
             const QString& prefix)
      : m_db(query.OwnConnection().Handle()), m_prefix(prefix), m_prefixLength(int(prefix.toUcs4().size())) {
    const QString& c = codeColumn;
    // ?1 and ?2: the range of codes; ?3: the length of the code in characters.
    const QString where = QStringLiteral(" from ") + rule.tableName + QStringLiteral(" where ") + c +
                          QStringLiteral(">=?1 and ") + c + QStringLiteral("<?2 and length(") + c +
                          QStringLiteral(")=?3 order by ") + c;
    m_firstSql = QStringLiteral("select ") + c + where + QStringLiteral(" limit 1");
    m_lastSql = QStringLiteral("select ") + c + where + QStringLiteral(" desc limit 1");
  }

  // The serial of the first (`last`: the last) code of `digits` digits whose
  // serial lies in [from, to). `from` has `digits` digits; `to` at 10^digits
  // or above is the end of the length.
  std::optional<qint64> Find(int digits, qint64 from, qint64 to, bool last) {
    plat::db::UniqueStatement& stmt = last ? m_last : m_first;
    const QString& sql = last ? m_lastSql : m_firstSql;
    if (!stmt) stmt = plat::db::PrepareStatement(m_db, sql);
    const QString zeros(digits, QLatin1Char('0'));
    QByteArray low = (m_prefix + PadDigits(zeros, from)).toUtf8();
    QByteArray high =
        (to >= PowerOfTen(digits) ? m_prefix + QLatin1Char(':') : m_prefix + PadDigits(zeros, to)).toUtf8();
    for (;;) {
      sqlite3_bind_text(stmt.get(), 1, low.constData(), int(low.size()), SQLITE_STATIC);
      sqlite3_bind_text(stmt.get(), 2, high.constData(), int(high.size()), SQLITE_STATIC);
      sqlite3_bind_int(stmt.get(), 3, m_prefixLength + digits);
      const int rc = sqlite3_step(stmt.get());
      const QString code = rc == SQLITE_ROW ? plat::db::ColumnText(stmt.get(), 0) : QString();
      sqlite3_reset(stmt.get());
      if (rc == SQLITE_DONE) return std::nullopt;
      if (rc != SQLITE_ROW) plat::db::ThrowEngineError(m_db, rc, sql);
      const QString serial = code.right(digits);
      if (std::all_of(serial.cbegin(), serial.cend(), IsAsciiDigit)) return serial.toLongLong();
      // A typed code of that length sorts among the digit codes: look on past it.
      if (last) {
        high = code.toUtf8();
      } else {
        low = code.toUtf8() + '\x01';
      }
    }
  }

  // The largest serial in use from `known` on, a serial in use of at least
  // `width` digits: the serials of its length above it, then those of each
  // longer length whose first serial a run of fewer than kSerialsLookedAt
  // free serials would separate from the largest of the length before.
  qint64 LargestFrom(int width, qint64 known) {
    int digits = std::max(width, int(QString::number(known).size()));
    qint64 largest = digits > width ? Largest(digits, known) : known;
    while (digits < kMostSerialDigits && largest >= PowerOfTen(digits) - kSerialsLookedAt) {
      const qint64 bottom = PowerOfTen(digits);
      const std::optional<qint64> first = Find(digits + 1, bottom, bottom + kSerialsLookedAt, false);
      if (!first) break;
      ++digits;
      largest = Largest(digits, *first);
    }
    return largest;
  }

 private:
  // The largest serial of `digits` digits, given one in use.
  qint64 Largest(int digits, qint64 inUse) {
    const qint64 end = PowerOfTen(digits);
    qint64 found = inUse;
    qint64 above = end;  // none in use at or above
    for (qint64 step = kSerialsLookedAt; found + step < end; step *= 2) {
      const qint64 from = found + step;
      const std::optional<qint64> next = Find(digits, from, std::min(from + kSerialsLookedAt, end), false);
      if (!next) {
        above = from;
        break;
      }
      found = *next;
    }
    while (above - found > kSerialsLookedAt) {
      const qint64 middle = found + (above - found) / 2;
      const std::optional<qint64> next =
          Find(digits, middle, std::min(middle + kSerialsLookedAt, above), false);
      if (next) {
        found = *next;
      } else {
        above = middle;
      }
    }
    return Find(digits, found, above, true).value_or(found);
  }

  sqlite3* m_db;
  QString m_prefix;
  int m_prefixLength;  // in characters, as the engine counts them
  QString m_firstSql;
  QString m_lastSql;
  plat::db::UniqueStatement m_first;
  plat::db::UniqueStatement m_last;
};

bool CodeInUse(plat::db::Query& query, const NumberingRule& rule, const QString& codeColumn,
               const QString& code) {
  query.Close();
  query.SetSQL(QStringLiteral("select 1 as inuse from ") + rule.tableName + QStringLiteral(" where ") +
               codeColumn + QStringLiteral("=? limit 1"));
  query.Bind(1, code);
  query.Open();
  return !query.Data().IsEmpty();
}

// The serial that the largest stored value continues: the digits at the end
// of its last `width` characters, or, when the value is longer (a serial that
// outgrew its width), every digit at its end, so that …-10000 goes on with
// 10001 and not with 0001. A value that ends in no digit (a hand-typed code)
// counts as serial 0.
qint64 StoredSerial(const QString& value, int width) {
  if (TrailingDigitCount(Window(value, width)) == 0) return 0;
  const int digits = TrailingDigitCount(value);
  if (value.size() <= width || digits <= width) return ParseCodeSerial(QString::number(width), value);
  bool ok = false;
  const qint64 serial = value.right(digits).toLongLong(&ok);
  if (!ok || digits > 18) {
    throw plat::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.right(digits)));
  }
  return serial;
}

QString SerialText(qint64 serial, int width) {
  const QString digits = QString::number(serial);
  if (digits.size() > width) return digits;
  return PadDigits(kSerialZeros, serial).right(width);
}

}  // namespace

QString MakeBillCode(int billconfigid, plat::db::Query& query, const QDate& day) {
  const QDate today = day.isValid() ? day : plat::Clock::Today();
  const NumberingRule rule = ReadRule(billconfigid, query);
  const int width = int(rule.startNo.size());
  QString rowFilter = QStringLiteral(" 1=1");
  if (billconfigid == kBillConfigExpense) rowFilter = QStringLiteral(" billtype=1");
  if (billconfigid == kBillConfigIncome) rowFilter = QStringLiteral(" billtype=0");
  const QString codeColumn = rule.tableName.startsWith(QStringLiteral("aa_")) ? QStringLiteral("tablecode")
                                                                              : QStringLiteral("billcode");

  QString prefix = DatePrefix(rule, today);
  const QString department = core::CurrentDepartmentName;
  if (rule.departmentMark && !department.isEmpty()) {
    const QString t = rule.dateSeparator ? rule.separator : QString();
    prefix = DepartmentMark(query, department) + t + prefix;
  }

  QString largest = LargestStored(query, rule, prefix, codeColumn, rowFilter, width);
  while (largest.size() < width) largest.prepend(QLatin1Char('0'));
  qint64 serial = StoredSerial(largest, width);
  DigitCodes codes(query, rule, codeColumn, prefix);
  if (!std::all_of(largest.cbegin(), largest.cend(), IsAsciiDigit) && width > 0 &&
      width <= kMostSerialDigits) {
    // A typed code ends the text order: the serial goes on from the codes of
    // the width.
    serial = std::max(serial, codes.Find(width, 0, PowerOfTen(width), true).value_or(0));
  }
  // A serial past the width sorts at or above …-10000 (W zeros): none when
  // the largest code after the prefix sorts below that. One serial over the
  // table reads its largest from every prefix, so it cannot tell.
  const bool overTheTable = !prefix.isEmpty() && !rule.serialPerPrefix;
  if (overTheTable || largest >= QLatin1Char('1') + QString(width, QLatin1Char('0'))) {
    serial = codes.LargestFrom(width, serial);
  }
  const qint64 next = serial > 0 ? serial + 1 : 1;
  const auto inUse = [&](qint64 n) {
    return CodeInUse(query, rule, codeColumn, prefix + SerialText(n, width));
  };
  if (!inUse(next)) return prefix + SerialText(next, width);

  // The serial after the largest is taken by a code typed or imported (or
  // one above a long run of deleted bills, see kSerialsLookedAt). The end of
  // the run of taken serials from there is found by steps that double and
  // then halve, a few look-ups of the code index however long the run: the
  // next code follows the last of the run and is free.
  qint64 taken = next;
  qint64 vacant = next + 1;
  for (qint64 step = 1; inUse(vacant); vacant = taken + step) {
    taken = vacant;
    step *= 2;
  }
  while (vacant - taken > 1) {
    const qint64 middle = taken + (vacant - taken) / 2;
    (inUse(middle) ? taken : vacant) = middle;
  }
  return prefix + SerialText(vacant, width);
}

QString FetchNextBillCode(int billconfigid) {
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::Query query(connection);
    return MakeBillCode(billconfigid, query);
  } catch (const std::exception&) {
    // The proposal is only shown; the save makes the code that is stored.
    return QString();
  }
}

int ParseCodeSerial(const QString& width, const QString& code) {
  const int w = plat::rtl::DelphiStrToInt(width);
  if (code.size() < w) return 0;
  const QString window = Window(code, w);
  const QString digits = window.right(TrailingDigitCount(window));
  bool ok = false;
  const qint64 value = digits.toLongLong(&ok);
  if (!ok || value > std::numeric_limits<int>::max()) {
    throw plat::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
  }
  return int(value);
}

QString ZeroPadNumber(const QString& zeros, int n) { return PadDigits(zeros, n); }

}  // namespace records
