/*
 * Decides what each spreadsheet cell holds and how it looks, so that a file writer only has to put
 * out the result. The constructor registers the styles, collects the merged header areas and
 * divides the rows into sheets; the other methods then answer from that state, row by row. Equal
 * styles share one index, and DataRow picks among the styles prepared for its column by value type
 * and boldness. The displayed rows are held by reference and must outlive the layout.
 */
#include "platform/export/SheetLayout.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

#include "platform/export/ExcelFormat.h"

namespace plat::exporter {

namespace {

constexpr int kMaxSheetName = 31;

// Tells a number mask from a date mask. Quoted text is skipped, so a 0 or # inside quotes does not
// count, and an unclosed quote hides the rest of the mask.
bool HasDigitPlaceholder(const QString& mask) {
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      return true;
    }
  }
  return false;
}

bool HasDigit(const QString& text) {
  for (QChar c : text)
    if (c.isDigit()) return true;
  return false;
}

bool IsNumeric(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

// The number as the book holds it, whatever places the cell's format shows: a
// stored 12.34 shown "12" at no decimals stays 12.34, so that a column adds up
// in the spreadsheet to the cent, as the window's totals do. Only the binary
// noise of a sum is taken off (4234.559999999999 is written 4234.56): no
// figure the program shows has more than ten places or fifteen digits.
double AsStored(double number) {
  // Two roundings, because neither is enough alone: ten places clear the noise of small figures,
  // fifteen digits that of large ones, where ten places would reach beyond the precision of a
  // double.
  const double places = QString::number(number, 'f', 10).toDouble();
  const double digits = QString::number(places, 'g', 15).toDouble();
  return digits == 0 ? 0.0 : digits;  // never "-0"
}

// The first day whose serial means the same date in Excel (Excel counts a
// 29 February 1900 that never was).
const QDate kFirstSerialDate(1900, 3, 1);

// Never cuts a surrogate pair in half: if the last unit kept would be a high surrogate, the text
// ends one unit earlier.
QString Truncated(const QString& text, int maxUnits) {
  if (text.size() <= maxUnits) return text;
  int cut = maxUnits;
  if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
  return text.left(cut);
}

}  // namespace

SheetLayout::SheetLayout(const DisplayedRows& rows, int maxRowsPerSheet) : m_rows(rows) {
  // Must be registered first, since a default SheetCell has style 0 and relies on that being the
  // plain style.
  StyleIndex(CellStyle{});                                       // index 0: General, plain
  m_headerStyle = StyleIndex(CellStyle{QString(), true, true});  // bands and captions
  for (const ExportColumn& column : rows.columns) {
    const QString& mask = column.displayFormat;
    const QString dateMask = ExcelFormat::FromDateMask(mask);
    // A mask with a digit placeholder outside quotes counts as a number mask even if FromDateMask
    // finds a date token in it. A column with a date mask gets General for its numbers, and one
    // without gets the default formats for its dates.
    const bool isDateMask = !dateMask.isEmpty() && !HasDigitPlaceholder(mask);
    const QString numberFormat = isDateMask ? QString() : ExcelFormat::FromNumberMask(mask);
    ColumnStyles s{};
    // Slot 0 is normal and slot 1 bold, so that DataRow and ResolveCell can index with a bool.
    for (int bold = 0; bold < 2; ++bold) {
      s.number[bold] = StyleIndex(CellStyle{numberFormat, bold == 1, false});
      s.date[bold] =
          StyleIndex(CellStyle{isDateMask ? dateMask : ExcelFormat::DefaultDate(), bold == 1, false});
      s.dateTime[bold] =
          StyleIndex(CellStyle{isDateMask ? dateMask : ExcelFormat::DefaultDateTime(), bold == 1, false});
      s.text[bold] = StyleIndex(CellStyle{QString(), bold == 1, false});
    }
    m_columnStyles.append(s);
  }
  const int lastBandRow = rows.bandRows.size() - 1;
  for (int level = 0; level < rows.bandRows.size(); ++level) {
    for (const BandCell& band : rows.bandRows[level]) {
      const int lastRow = band.spansLevels ? lastBandRow : level;
      // Bands outside the columns are left out, and so are those covering a single cell, as there
      // is nothing to merge.
      if (band.firstColumn >= 0 && band.lastColumn >= band.firstColumn && band.lastColumn < ColumnCount() &&
          (band.lastColumn > band.firstColumn || lastRow > level))
        m_headerMerges.append(MergeRange{level, band.firstColumn, lastRow, band.lastColumn});
    }
  }
  // Header rows are repeated on each sheet and so come off the limit: a limit of 1000 with two
  // band rows and the caption row leaves 997. At least one row is kept, which also keeps the next
  // division from dividing by zero.
  m_rowsPerSheet = qMax(1, maxRowsPerSheet - HeaderRowCount());
  // Rounds up: 10 rows at 4 per sheet give (10 + 3) / 4 = 3 sheets. Without rows there is still
  // one sheet, for the headers.
  m_sheetCount = qMax(1, int((qint64(rows.rows.size()) + m_rowsPerSheet - 1) / m_rowsPerSheet));
}

int SheetLayout::StyleIndex(const CellStyle& style) {
  const QString key =
      style.numberFormat + QChar(0x1f) + QChar(style.bold ? '1' : '0') + QChar(style.centered ? '1' : '0');
  auto it = m_styleIndex.constFind(key);
  if (it != m_styleIndex.constEnd()) return *it;
  const int index = m_styles.size();
  m_styles.append(style);
  m_styleIndex.insert(key, index);
  return index;
}

int SheetLayout::RowEnd(int sheet) const {
  // Multiplied in 64 bits, because the end of the last full sheet may lie beyond the int range
  // before qMin brings it back to the row count.
  return qMin<qint64>(qint64(sheet + 1) * m_rowsPerSheet, m_rows.rows.size());
}

QString SheetLayout::SafeSheetName(const QString& title, const QString& suffix) {
  QString name;
  for (QChar c : title) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    name += (forbidden.contains(c) || c.unicode() < 0x20) ? QLatin1Char('_') : c;
  }
  // A name may neither begin nor end with an apostrophe.
  while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
  // The suffix is counted before cutting: " (2)" leaves 27 units for the title. Trailing
  // apostrophes are removed only afterwards, since the cut itself can bring one to the end.
  name = Truncated(name, kMaxSheetName - suffix.size());
  while (name.endsWith(QLatin1Char('\''))) name.chop(1);
  if (name.trimmed().isEmpty()) name = QStringLiteral("Sheet1");
  return name + suffix;
}

QString SheetLayout::SheetName(int sheet) const {
  if (sheet == 0) return SafeSheetName(m_rows.title);
  return SafeSheetName(m_rows.title, QStringLiteral(" (%1)").arg(sheet + 1));
}

// 1900-03-01, the earliest date ResolveCell writes as a number, gives 61.
double SheetLayout::DaySerial(const QDate& value) {
  static const QDate epoch(1899, 12, 30);
  return double(epoch.daysTo(value));
}

// The time is the fraction of a day: 18:00 adds 64800000 / 86400000 = 0.75.
double SheetLayout::DaySerial(const QDateTime& value) {
  return DaySerial(value.date()) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

void SheetLayout::HeaderRow(int headerRow, QVector<SheetCell>& out) const {
  out.fill(SheetCell{}, ColumnCount());
  if (headerRow < m_rows.bandRows.size()) {
    for (SheetCell& cell : out) cell.style = m_headerStyle;  // merged areas keep one look
    for (const BandCell& band : m_rows.bandRows[headerRow]) {
      if (band.firstColumn < 0 || band.firstColumn >= out.size()) continue;
      SheetCell& cell = out[band.firstColumn];
      cell.kind = band.caption.isEmpty() ? CellKind::Blank : CellKind::Text;
      cell.text = band.caption;
    }
    return;
  }
  for (int c = 0; c < out.size(); ++c) {
    SheetCell& cell = out[c];
    cell.style = m_headerStyle;
    cell.text = m_rows.columns[c].caption;
    cell.kind = cell.text.isEmpty() ? CellKind::Blank : CellKind::Text;
  }
}

// `out` may still hold the previous row, as resize() keeps existing cells; every cell is therefore
// set completely here or in ResolveCell. All rows other than data rows are bold.
void SheetLayout::DataRow(int index, QVector<SheetCell>& out) const {
  const ExportRow& row = m_rows.rows[index];
  const bool bold = row.kind != RowKind::Data;
  out.resize(ColumnCount());
  for (int c = 0; c < out.size(); ++c) {
    if (c < row.cells.size())
      ResolveCell(row.cells[c], m_columnStyles[c], bold, out[c]);
    else
      out[c] = SheetCell{CellKind::Blank, 0, QString(), m_columnStyles[c].text[bold]};
  }
}

// Tries number, then date, then text. A value that fails its branch's test, such as NaN, a word
// shown for a code or a date before March 1900, falls through and is written as its display text.
// A number with an empty display text stays a number.
void SheetLayout::ResolveCell(const ExportCell& cell, const ColumnStyles& styles, bool bold,
                              SheetCell& out) const {
  const QVariant& value = cell.value;
  out.number = 0;
  out.text.clear();
  if (IsNumeric(value)) {
    const double number = value.toDouble();
    // A code shown as its description ("已审核") or a summary shown as a word is text.
    const bool shownAsWord = !cell.text.isEmpty() && !HasDigit(cell.text);
    if (std::isfinite(number) && !shownAsWord) {
      out.kind = CellKind::Number;
      out.number = AsStored(number);
      out.style = styles.number[bold];
      return;
    }
  } else if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
    const bool dateOnly = value.typeId() == QMetaType::QDate;
    // Built in UTC, where midnight exists on every day, so a plain date does not depend on local
    // clock changes.
    const QDateTime when = dateOnly ? QDateTime(value.toDate(), QTime(0, 0), Qt::UTC) : value.toDateTime();
    if (when.isValid() && when.date() >= kFirstSerialDate) {
      out.kind = CellKind::Number;
      out.number = dateOnly ? DaySerial(value.toDate()) : DaySerial(when);
      const bool midnight = when.time() == QTime(0, 0);
      out.style = (dateOnly || midnight) ? styles.date[bold] : styles.dateTime[bold];
      return;
    }
  }
  // A string value stands in only when the cell has no display text.
  out.text = cell.text.isEmpty() && value.typeId() == QMetaType::QString ? value.toString() : cell.text;
  out.kind = out.text.isEmpty() ? CellKind::Blank : CellKind::Text;
  out.style = styles.text[bold];
}

}  // namespace plat::exporter
