#include "records/BillCode.h"

#include <QRegularExpression>
#include <limits>

#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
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

QString MakeBillCode(int billconfigid, plat::db::Query& query) {
  const QDate today = plat::Clock::Today();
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
  const qint64 serial = StoredSerial(largest, width);
  const qint64 next = serial > 0 ? serial + 1 : 1;
  const auto inUse = [&](qint64 n) {
    return CodeInUse(query, rule, codeColumn, prefix + SerialText(n, width));
  };
  if (!inUse(next)) return prefix + SerialText(next, width);

  // The serials after the largest found by text are taken: the serial outgrew
  // its width (text order puts …-9999 above …-10000), or codes were typed or
  // imported. The end of that run is found by steps that double and then
  // halve, a few look-ups of the code index however long the run: the next
  // code follows the last of the run and is free.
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
