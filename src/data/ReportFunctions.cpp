/*
 * Turns a template's call into one of four functions and works out its result. CallReportFunction
 * picks the function by name and converts the loosely typed arguments first. Both amount functions
 * start from AmountText, so capital figures and digit positions come from the same rounding to
 * cents. AmtToCN splits that text into sign, integer and fraction and spells the pieces out. An
 * amount that cannot be written ends as empty text, whereas an argument that is missing or does
 * not convert raises an exception.
 */
#include "data/ReportFunctions.h"

#include <array>
#include <cmath>

#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/rtl/Delphi.h"

namespace data {
namespace {

// Largest amount whose count of cents fits a signed 64-bit number.
constexpr double kMaxAmount = 92233720368547758.07;

const std::array<QString, 10> kFigures = {QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"),
                                          QStringLiteral("叁"), QStringLiteral("肆"), QStringLiteral("伍"),
                                          QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"),
                                          QStringLiteral("玖")};

// Unit of each place of the integer part, counted from the units place.
const std::array<QString, 17> kPlaceUnits = {
    QStringLiteral("元"),   QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
    QStringLiteral("万"),   QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
    QStringLiteral("亿"),   QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
    QStringLiteral("万亿"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
    QStringLiteral("亿亿")};

// Unit closing each group of four places.
const std::array<QString, 5> kGroupUnits = {QStringLiteral("元"), QStringLiteral("万"), QStringLiteral("亿"),
                                            QStringLiteral("万亿"), QStringLiteral("亿亿")};

const QString kZero = QStringLiteral("零");

// Accepts ASCII digits alone, unlike QChar::isDigit, because DigitOf's subtraction and the lookup
// in kFigures hold only for those.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
int DigitOf(QChar c) { return c.unicode() - '0'; }

// The pieces of an amount text: optional "-", integer digits ("0" alone or
// without a leading zero), optional "." with at least one digit.
struct AmountParts {
  bool minus = false;
  QString integer;
  QString fraction;
};

// Walks the text once and succeeds only when the pattern ends exactly where the text does. On
// false, parts may be half filled and must not be used. "-120.05" gives minus, "120" and "05";
// "007", "5." and ".5" are refused.
bool ParseAmountText(const QString& t, AmountParts& parts) {
  int pos = 0;
  const int len = int(t.size());
  if (pos < len && t[pos] == QLatin1Char('-')) {
    parts.minus = true;
    ++pos;
  }
  if (pos >= len || !IsDigit(t[pos])) return false;
  if (t[pos] == QLatin1Char('0')) {
    parts.integer = QStringLiteral("0");
    ++pos;
  } else {
    const int start = pos;
    while (pos < len && IsDigit(t[pos])) ++pos;
    parts.integer = t.mid(start, pos - start);
  }
  if (pos == len) return true;
  if (t[pos] != QLatin1Char('.')) return false;  // also a digit after an integer part "0"
  const int start = ++pos;
  while (pos < len && IsDigit(t[pos])) ++pos;
  if (pos == start || pos != len) return false;
  parts.fraction = t.mid(start);
  return true;
}

// Spells the integer from its highest digit down, p being the distance from the units place, then
// adds the cents. Zeros are held back in pendingZero and written as a single 零 before the next
// figure, so 10203.05 becomes 壹万零贰佰零叁元零伍分.
QString CapitalText(const AmountParts& parts) {
  const QString& d = parts.integer;
  const int n = int(d.size());
  const int f0 = parts.fraction.size() > 0 ? DigitOf(parts.fraction[0]) : 0;
  const int f1 = parts.fraction.size() > 1 ? DigitOf(parts.fraction[1]) : 0;
  const bool whole = f0 == 0 && f1 == 0;
  const bool integerIsZero = d == QLatin1String("0");

  QString result = parts.minus ? QStringLiteral("负") : QString();
  bool pendingZero = false;
  for (int i = 0; i < n; ++i) {
    const int p = n - 1 - i;
    const int digit = DigitOf(d[i]);
    if (digit != 0) {
      if (pendingZero) result += kZero;
      result += kFigures[digit];
      if (p < int(kPlaceUnits.size())) result += kPlaceUnits[p];
      pendingZero = false;
    } else if (p % 4 != 0) {
      pendingZero = true;
    } else if (n == 1 && !whole) {
      // "0" followed by cents: the cents speak for themselves.
    } else {
      if (n == 1) result += kZero;
      const int group = p / 4;
      if (group == 0) {
        // 元 closes the integer part even when the whole last group is zero: 10000 gives 壹万元整.
        result += kGroupUnits[0];
      } else {
        // A nonzero digit in a group's last place brings the group's unit with it. A zero there
        // must add it, but only if the three places before it hold a figure: 100000 gives 壹拾万元整,
        // while 100000000 gives 壹亿元整 without 万.
        bool groupHasDigit = false;
        for (int k = 1; k <= 3 && i - k >= 0; ++k)
          groupHasDigit = groupHasDigit || d[i - k] != QLatin1Char('0');
        if (groupHasDigit && group < int(kGroupUnits.size())) result += kGroupUnits[group];
      }
      // Zeros that run to the end of a group are dropped, not carried into the next: 1001000 gives
      // 壹佰万壹仟元整.
      pendingZero = false;
    }
  }

  if (whole) return result + QStringLiteral("整");
  if (f0 != 0) {
    result += kFigures[f0] + QStringLiteral("角");
  } else if (!integerIsZero) {
    // The empty tenths need a 零 after an integer part, as in 12.05, 壹拾贰元零伍分; 0.05 is just 伍分.
    result += kZero;
  }
  if (f1 != 0) result += kFigures[f1] + QStringLiteral("分");
  return result;
}

// Variant conversions as templates rely on them.
double ArgToDouble(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return plat::rtl::StrToFloat(v.toString());
    case QMetaType::Bool:
      // True counts as -1, as in Delphi variants; QVariant's own conversion would give 1.
      return v.toBool() ? -1.0 : 0.0;
    default:
      break;
  }
  bool ok = false;
  const double value = v.toDouble(&ok);
  if (!v.isValid() || v.isNull() || !ok) {
    throw plat::ConvertError(QStringLiteral("Could not convert variant to type (Double)"));
  }
  return value;
}

int ArgToInteger(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return plat::rtl::DelphiStrToInt(v.toString());
    case QMetaType::Bool:
      return v.toBool() ? -1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // Tested before the cast, because casting a double outside the range of int is undefined;
      // the break leads to the ConvertError at the end.
      if (!std::isfinite(d) || std::fabs(d) > 2147483647.0) break;
      return int(plat::rtl::BankersRound(d));
    }
    default: {
      bool ok = false;
      const qlonglong value = v.toLongLong(&ok);
      if (v.isValid() && !v.isNull() && ok && value >= INT32_MIN && value <= INT32_MAX) return int(value);
      break;
    }
  }
  throw plat::ConvertError(QStringLiteral("Could not convert variant to type (Integer)"));
}

// Takes an invalid variant as empty text, which NumToCN turns into 零, where the numeric
// conversions throw.
QString ArgToText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return plat::rtl::FloatToStr(v.toDouble());
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
      if (!v.isValid() || v.isNull()) return QString();
      return v.toString();
  }
}

// Returns a reference into args, so the list must outlive its use.
const QVariant& Arg(const QVariantList& args, int index, const QString& name) {
  if (index >= args.size()) {
    throw plat::ReportError(QStringLiteral("Not enough actual parameters (%1)").arg(name));
  }
  return args[index];
}

}  // namespace

QString AmountText(double amount) {
  // NaN needs the isfinite test, since comparing it with the limit yields false.
  if (!std::isfinite(amount) || std::fabs(amount) > kMaxAmount) return QString();
  return plat::rtl::FormatFloat(QStringLiteral("0.00"), plat::rtl::RoundToCents(amount));
}

QString AmtToCN(double dAmt) {
  const QString t = AmountText(dAmt);
  if (t.isEmpty() || t.size() > 30) return QString();
  AmountParts parts;
  if (!ParseAmountText(t, parts) || parts.integer.size() > 20) return QString();
  return CapitalText(parts);
}

QString NumToCN(const QString& sTmp) {
  if (sTmp.size() == 1 && IsDigit(sTmp[0])) return kFigures[DigitOf(sTmp[0])];
  if (sTmp == QLatin1String("-")) return QStringLiteral("负");
  return kZero;
}

// Picks characters, not digits, so a minus sign takes a position too: for -5.00, flag 3 gives "-".
// For 1234567.89, flag 0 gives "9", flag 2 "7" and flag 8 "1".
QString AmtToNum(int iFlag, double dMoney) {
  if (iFlag < 0 || iFlag > 9) return QString();
  const QString t = AmountText(dMoney);
  const int len = int(t.size());
  // The ten characters cut off are seven integer digits, the point and two cents, so 12345678.90
  // gives "1".
  if (iFlag == 9) return len >= 11 ? t.left(len - 10) : QString();
  // Positions count from the right end; position 3 is the decimal point.
  static constexpr int kPosition[] = {1, 2, 4, 5, 6, 7, 8, 9, 10};
  const int position = kPosition[iFlag];
  return len >= position ? t.mid(len - position, 1) : QString();
}

void DefineDataSort(plat::db::MemTable& printData1, plat::db::MemTable& printData2, int iFlag,
                    const QString& t_sSort) {
  if (iFlag == 0) {
    printData1.SetIndexFieldNames(t_sSort);
  } else if (iFlag == 1) {
    printData2.SetIndexFieldNames(t_sSort);
  }
}

// Only describes the functions; CallReportFunction matches names of its own, so a new function
// must be added in both places.
const QVector<ReportFunctionInfo>& ReportFunctionList() {
  static const QVector<ReportFunctionInfo> list = {
      {QStringLiteral("function AmtToCN(dAmt: Double): String;"), QStringLiteral("小写金额转大写"),
       QStringLiteral("小写金额转大写的函数")},
      {QStringLiteral("function NumToCN(sTmp: String): String;"), QStringLiteral("数字转大写"),
       QStringLiteral("数字转大写的函数")},
      {QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"),
       QStringLiteral("金额转数字"), QStringLiteral("金额转数字的函数")},
      {QStringLiteral("function DefineDataSort(iFlag: Integer,t_sSort: String): String;"),
       QStringLiteral("数据排序"), QStringLiteral("自定义数据排序的函数")},
  };
  return list;
}

QVariant CallReportFunction(const QString& name, const QVariantList& args, plat::db::MemTable& printData1,
                            plat::db::MemTable& printData2) {
  // The name is raised to capitals first, so each branch must spell its name in capitals to match.
  const QString upper = plat::rtl::UpperAscii(name);
  if (upper == QLatin1String("AMTTOCN")) return AmtToCN(ArgToDouble(Arg(args, 0, name)));
  if (upper == QLatin1String("NUMTOCN")) return NumToCN(ArgToText(Arg(args, 0, name)));
  if (upper == QLatin1String("AMTTONUM")) {
    return AmtToNum(ArgToInteger(Arg(args, 0, name)), ArgToDouble(Arg(args, 1, name)));
  }
  if (upper == QLatin1String("DEFINEDATASORT")) {
    DefineDataSort(printData1, printData2, ArgToInteger(Arg(args, 0, name)), ArgToText(Arg(args, 1, name)));
  }
  return QVariant();
}

}  // namespace data
