#include "platform/sheet/CellValues.h"

#include <QDateTime>
#include <limits>

#include "platform/base/AppException.h"
#include "platform/sheet/CellNumberFormat.h"

namespace plat::sheet {
namespace {

bool IsTrueValue(QStringView value) { return value == u"1" || value == u"true"; }

// True when a number written this way reads back as the same text in plain
// form (15 significant digits, no exponent, no trailing zeros): an optional
// minus, a whole part without leading zeros, an optional fraction not ending
// in 0, at most 15 significant digits and no more than three zeros after
// the point before the first digit of a number below 1. Most cells of a
// sheet are written so; they are stored as they stand.
bool IsPlainNumberText(QStringView value) {
  qsizetype i = 0;
  const qsizetype n = value.size();
  if (i < n && value[i] == u'-') ++i;
  const qsizetype whole = i;
  while (i < n && value[i] >= u'0' && value[i] <= u'9') ++i;
  const qsizetype wholeDigits = i - whole;
  if (wholeDigits == 0 || wholeDigits > 15) return false;
  const bool zeroWhole = value[whole] == u'0';
  if (zeroWhole && wholeDigits > 1) return false;
  if (i == n) return !(zeroWhole && whole > 0);  // "-0" reads as "0"
  if (value[i] != u'.') return false;
  ++i;
  const qsizetype fraction = i;
  qsizetype leadingZeros = 0;
  while (i < n && value[i] >= u'0' && value[i] <= u'9') {
    if (zeroWhole && value[i] == u'0' && leadingZeros == i - fraction) ++leadingZeros;
    ++i;
  }
  const qsizetype fractionDigits = i - fraction;
  if (i != n || fractionDigits == 0 || value[n - 1] == u'0') return false;
  if (zeroWhole) return leadingZeros <= 3 && fractionDigits - leadingZeros <= 15;
  return wholeDigits + fractionDigits <= 15;
}

}  // namespace

SheetGrid CellValues::NewGrid() const {
  SheetGrid grid;
  grid.SetSharedStrings(m_shared);
  return grid;
}

bool CellValues::PlainDigits(QStringView text, qint64& value) {
  if (text.isEmpty() || text.size() > 18) return false;
  qint64 n = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c.unicode() - '0');
  }
  value = n;
  return true;
}

bool CellValues::ParseReference(QStringView ref, int& row, int& column) {
  int i = 0;
  int col = 0;
  while (i < ref.size() && ref[i].unicode() < 128 && ref[i].isLetter()) {
    col = col * 26 + ((ref[i].unicode() & ~0x20) - 'A' + 1);  // an ASCII letter in upper case
    if (col > SheetGrid::kMaxColumns) throw FileError(SheetGrid::TooLargeText());
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  // Plain digits (as every sheet writes them) are counted here; anything
  // else is read as a number the usual way.
  qlonglong r = 0;
  qsizetype digit = i;
  while (digit < ref.size() && digit - i < 9 && ref[digit] >= u'0' && ref[digit] <= u'9') {
    r = r * 10 + (ref[digit++].unicode() - '0');
  }
  bool ok = digit == ref.size();
  if (!ok) r = ref.mid(i).toLongLong(&ok);
  if (!ok || r < 1) return false;
  if (r > SheetGrid::kMaxRows) throw FileError(SheetGrid::TooLargeText());
  row = int(r - 1);
  column = col - 1;
  return true;
}

void CellValues::Store(SheetGrid& grid, int row, int column, QStringView type, QStringView value,
                       int style) const {
  if (type == u"s") {
    qint64 plain = 0;
    bool ok = PlainDigits(value, plain) && plain <= std::numeric_limits<int>::max();
    const int index = ok ? int(plain) : value.trimmed().toInt(&ok);
    if (!ok || index < 0 || index >= m_shared.size()) {
      throw FileError(QStringLiteral("工作簿内容损坏：共享字符串编号") + value.toString() +
                      QStringLiteral("不存在"));
    }
    grid.SetShared(row, column, index);
  } else if (type == u"b") {
    grid.Set(row, column, IsTrueValue(value) ? u"TRUE" : u"FALSE");
  } else if (type == u"str" || type == u"e" || type == u"inlineStr") {
    grid.Set(row, column, value);
  } else if (type == u"d") {
    // An ISO 8601 date and time as Excel writes it ("2024-03-05T10:20:00").
    const QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!dt.isValid()) {
      grid.Set(row, column, value);
    } else {
      grid.Set(row, column,
               dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
  } else if (value.isEmpty()) {
    grid.Set(row, column, QStringView());
  } else if ((style < 0 || style >= m_dateStyles.size() || !m_dateStyles[style]) &&
             IsPlainNumberText(value)) {
    grid.Set(row, column, value);
  } else {
    grid.Set(row, column, NumberCellText(value, style));
  }
}

void CellValues::StoreFormula(SheetGrid& grid, int row, int column, QStringView type, QStringView value,
                              int style, bool valueWritten) const {
  if (m_formulasStale || !valueWritten || (value.isEmpty() && type != u"str")) {
    grid.MarkWithoutValue(row, column);
    return;
  }
  Store(grid, row, column, type, value, style);
}

QString CellValues::NumberCellText(QStringView value, int style) const {
  bool ok = false;
  const double number = value.trimmed().toDouble(&ok);
  if (!ok) return value.toString();
  if (style >= 0 && style < m_dateStyles.size() && m_dateStyles[style]) return SerialText(number, m_date1904);
  return NumberText(number);
}

}  // namespace plat::sheet
