/*
 * Collects fonts, formats, styles and sheets in memory and serializes them as one BIFF8 stream.
 * Cell writes encode their records at once into a buffer per row, while texts go to the shared
 * string table and leave only their index in the cell. A font, style or sheet therefore has to be
 * added before the calls that use its index. WorkbookStream() then puts the globals first and the
 * sheets after them, and FileBytes() wraps the result in a compound file.
 */
#include "platform/export/Biff8Workbook.h"

#include <QtEndian>

#include "platform/base/AppException.h"
#include "platform/export/Biff8Records.h"
#include "platform/export/CompoundFile.h"

namespace plat::exporter {

namespace {

constexpr int kFirstCustomFormat = 164;
// GlobalsStream() writes this many XF records ahead of the added styles, so the first added style
// is XF 16. The two must change together.
constexpr int kFixedXfCount = 16;  // 15 style XFs and the default cell XF
constexpr int kDefaultCellXf = 15;
// A full record has a body of 2 + 1026 * 8 = 8210 bytes, within the 8224 limit.
constexpr int kMergesPerRecord = 1026;

void PutBof(Biff8Records& r, quint16 substreamType) {
  r.Begin(Biff8Records::kBof);
  r.Put16(0x0600);  // BIFF8
  r.Put16(substreamType);
  r.Put16(0x0DBB);  // build
  r.Put16(0x07CC);  // year
  r.Put32(0);
  r.Put32(0x00000006);  // lowest version that saved the file
  r.End();
}

void PutXf(Biff8Records& r, quint16 font, quint16 format, quint16 flags, quint8 alignment,
           quint16 usedAttributes) {
  r.Begin(Biff8Records::kXf);
  r.Put16(font);
  r.Put16(format);
  r.Put16(flags);
  r.Put8(alignment);
  r.Put8(0);  // rotation
  r.Put16(usedAttributes);
  r.Put32(0);  // no borders
  r.Put32(0);
  r.Put16(0x20C0);  // pattern colours: system foreground and background
  r.End();
}

void PutFont(Biff8Records& r, const Biff8Workbook::Font& font) {
  // One character at or above U+0100 is enough to choose the Chinese character set.
  bool latin = true;
  for (QChar c : font.name) latin = latin && c.unicode() < 0x100;
  r.Begin(Biff8Records::kFont);
  r.Put16(quint16(font.heightTwips));
  r.Put16(font.italic ? 0x0002 : 0);
  r.Put16(0x7FFF);  // automatic colour
  r.Put16(font.bold ? 700 : 400);
  r.Put16(0);                // no super- or subscript
  r.Put8(0);                 // no underline
  r.Put8(0);                 // family
  r.Put8(latin ? 0 : 0x86);  // GB2312 character set for Chinese font names
  r.Put8(0);
  r.PutShortString(font.name.left(255));
  r.End();
}

// The length limit also keeps the name within the one-byte count that PutShortString() writes.
bool ValidSheetName(const QString& name) {
  if (name.isEmpty() || name.size() > Biff8Workbook::kMaxSheetNameLength) return false;
  for (QChar c : name)
    if (QStringLiteral("[]:*?/\\").contains(c)) return false;
  return true;
}

}  // namespace

// The default font takes slot 0, so a Style with font 0 is valid before any AddFont() call.
Biff8Workbook::Biff8Workbook() { m_fonts.append(Font{}); }

// Equal fonts are not merged: each call adds a FONT record. The first added font makes the list
// two long and returns 2 + 3 = 5, which matches the four copies of the default font that
// GlobalsStream() writes ahead of it.
int Biff8Workbook::AddFont(const Font& font) {
  m_fonts.append(font);
  // Font index 4 does not exist in BIFF: the fifth FONT record is index 5.
  return m_fonts.size() + 3;
}

int Biff8Workbook::AddStyle(const Style& style) {
  for (int i = 0; i < m_styles.size(); ++i) {
    const Style& s = m_styles[i];
    if (s.font == style.font && s.numberFormat == style.numberFormat && s.align == style.align &&
        s.wrap == style.wrap)
      return kFixedXfCount + i;
  }
  // Format 0 stands for General. Custom codes are shared between styles: the first distinct one
  // becomes 164, the next 165, and GlobalsStream() numbers its FORMAT records the same way.
  quint16 format = 0;
  if (!style.numberFormat.isEmpty()) {
    int at = m_formats.indexOf(style.numberFormat);
    if (at < 0) {
      at = m_formats.size();
      m_formats.append(style.numberFormat);
    }
    format = quint16(kFirstCustomFormat + at);
  }
  // Both lists grow together, because GlobalsStream() reads a style and its format index at the
  // same position.
  m_styles.append(style);
  m_styleFormat.append(format);
  return kFixedXfCount + m_styles.size() - 1;
}

int Biff8Workbook::AddSheet(const QString& name) {
  if (!ValidSheetName(name)) throw FileError(QStringLiteral("Invalid sheet name: %1").arg(name));
  // Case is ignored, so "Data" and "data" count as the same name.
  for (const Sheet& s : m_sheets)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0)
      throw FileError(QStringLiteral("Duplicate sheet name: %1").arg(name));
  Sheet sheet;
  sheet.name = name;
  m_sheets.push_back(std::move(sheet));
  return int(m_sheets.size()) - 1;
}

void Biff8Workbook::SetColumnWidth(int sheet, int column, double characters) {
  Sheet& s = m_sheets.at(sheet);
  if (column < 0 || column >= kMaxColumns)
    throw FileError(QStringLiteral("Column %1 outside the sheet").arg(column));
  if (s.columnWidths.size() <= column) s.columnWidths.resize(column + 1);
  // The bound keeps the cast from wrapping: 10.5 characters become 2688, and 256 or more end at
  // 65535. A width of 0 is stored as 0 and so reads as the default width, not as a hidden column.
  s.columnWidths[column] = quint16(qBound(0.0, characters * 256.0, 65535.0));
}

// Writes the record header and the row, column and style fields shared by the cell records, then
// returns the row's buffer for the value. `bodySize` includes those 6 bytes, so the caller must
// append exactly bodySize - 6 more: 8 for a number, 4 for a string index, none for a blank. The
// reference must be used before another cell is written, since growing the row list can move the
// buffers.
QByteArray& Biff8Workbook::CellRecord(int sheet, int row, int column, quint16 type, int style, int bodySize) {
  Sheet& s = m_sheets.at(sheet);
  if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
    throw FileError(QStringLiteral("Cell (%1, %2) outside the 65536 x 256 sheet").arg(row).arg(column));
  // Rows skipped on the way stay empty and add no bytes to the sheet stream.
  if (s.rows.size() <= size_t(row)) s.rows.resize(row + 1);
  if (s.firstRow < 0 || row < s.firstRow) s.firstRow = row;
  s.lastRow = qMax(s.lastRow, row);
  if (s.firstColumn < 0 || column < s.firstColumn) s.firstColumn = column;
  s.lastColumn = qMax(s.lastColumn, column);
  QByteArray& out = s.rows[row];
  Biff8Records r(out);
  r.Put16(type);
  r.Put16(quint16(bodySize));
  r.Put16(quint16(row));
  r.Put16(quint16(column));
  r.Put16(quint16(style));
  return out;
}

void Biff8Workbook::WriteNumber(int sheet, int row, int column, double value, int style) {
  QByteArray& out = CellRecord(sheet, row, column, Biff8Records::kNumber, style, 14);
  Biff8Records(out).PutDouble(value);
}

void Biff8Workbook::WriteText(int sheet, int row, int column, const QString& text, int style) {
  // An empty text keeps its cell style this way and takes no entry in the shared string table.
  if (text.isEmpty()) return WriteBlank(sheet, row, column, style);
  QString cut = text;
  // If the last character to be kept is the first half of a surrogate pair, the cut moves one
  // back, to 32766, so no half pair is left at the end.
  if (cut.size() > kMaxTextLength)
    cut.truncate(text[kMaxTextLength - 1].isHighSurrogate() ? kMaxTextLength - 1 : kMaxTextLength);
  QByteArray& out = CellRecord(sheet, row, column, Biff8Records::kLabelSst, style, 10);
  Biff8Records(out).Put32(m_sst.Add(cut));
}

void Biff8Workbook::WriteBlank(int sheet, int row, int column, int style) {
  CellRecord(sheet, row, column, Biff8Records::kBlank, style, 6);
}

void Biff8Workbook::MergeCells(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn) {
  // These checks also ensure that the four values fit the 16-bit fields of Merge.
  if (firstRow < 0 || lastRow >= kMaxRows || firstColumn < 0 || lastColumn >= kMaxColumns ||
      lastRow < firstRow || lastColumn < firstColumn)
    throw FileError(QStringLiteral("Merged area outside the sheet"));
  m_sheets.at(sheet).merges.append(
      Merge{quint16(firstRow), quint16(lastRow), quint16(firstColumn), quint16(lastColumn)});
}

QByteArray Biff8Workbook::SheetStream(const Sheet& sheet, bool first) const {
  // Only a reservation; the buffer still grows if the column records need more.
  qsizetype size = 256 + sheet.merges.size() * 8;
  for (const QByteArray& row : sheet.rows) size += row.size();
  QByteArray out;
  out.reserve(size);
  Biff8Records r(out);
  PutBof(r, 0x0010);
  r.Begin(Biff8Records::kDefColWidth);
  r.Put16(8);
  r.End();
  for (int c = 0; c < sheet.columnWidths.size(); ++c) {
    if (sheet.columnWidths[c] == 0) continue;
    r.Begin(Biff8Records::kColInfo);
    r.Put16(quint16(c));
    r.Put16(quint16(c));
    r.Put16(sheet.columnWidths[c]);
    r.Put16(kDefaultCellXf);
    r.Put16(0);
    r.Put16(0);
    r.End();
  }
  r.Begin(Biff8Records::kDimensions);
  const bool empty = sheet.firstRow < 0;
  // The ends are stored one past the last used index: rows 2 to 5 give 2 and 6. The rows need 32
  // bits because a last row of 65535 gives 65536.
  r.Put32(empty ? 0 : quint32(sheet.firstRow));
  r.Put32(empty ? 0 : quint32(sheet.lastRow + 1));
  r.Put16(empty ? 0 : quint16(sheet.firstColumn));
  r.Put16(empty ? 0 : quint16(sheet.lastColumn + 1));
  r.Put16(0);
  r.End();
  // Joining by row index puts the rows in ascending order whatever order they were written in;
  // within a row the order of the Write calls remains.
  for (const QByteArray& row : sheet.rows) out += row;
  r.Begin(Biff8Records::kWindow2);
  r.Put16(first ? 0x06B6 : 0x00B6);  // grid, headers, zeros, outline; the first sheet selected
  r.Put16(0);
  r.Put16(0);
  r.Put16(0x0040);
  r.Put16(0);
  r.Put16(0);
  r.Put16(0);
  r.Put32(0);
  r.End();
  // For example, 2000 merged areas become one record of 1026 and one of 974.
  for (int at = 0; at < sheet.merges.size(); at += kMergesPerRecord) {
    const int count = qMin(kMergesPerRecord, int(sheet.merges.size()) - at);
    r.Begin(Biff8Records::kMergedCells);
    r.Put16(quint16(count));
    for (int i = at; i < at + count; ++i) {
      const Merge& m = sheet.merges[i];
      r.Put16(m.firstRow);
      r.Put16(m.lastRow);
      r.Put16(m.firstColumn);
      r.Put16(m.lastColumn);
    }
    r.End();
  }
  r.Empty(Biff8Records::kEof);
  return out;
}

// `sheetOffsets` holds one stream position per sheet and sets the number of BOUNDSHEET records, so
// its length must match the sheets that follow.
QByteArray Biff8Workbook::GlobalsStream(const QVector<quint32>& sheetOffsets) const {
  QByteArray out;
  Biff8Records r(out);
  PutBof(r, 0x0005);
  r.Begin(Biff8Records::kCodePage);
  r.Put16(1200);  // UTF-16
  r.End();
  r.Begin(Biff8Records::kWindow1);
  for (quint16 v : {0x0168, 0x010E, 0x3A5C, 0x23BE, 0x0038, 0, 0, 1, 0x0258}) r.Put16(v);
  r.End();
  r.Begin(Biff8Records::kDateMode);
  r.Put16(0);  // 1900 date system
  r.End();
  for (int i = 0; i < 4; ++i) PutFont(r, m_fonts[0]);
  for (int i = 1; i < m_fonts.size(); ++i) PutFont(r, m_fonts[i]);
  for (int i = 0; i < m_formats.size(); ++i) {
    r.Begin(Biff8Records::kFormat);
    r.Put16(quint16(kFirstCustomFormat + i));
    r.PutString(m_formats[i]);
    r.End();
  }
  // Fonts 1 and 2 here are copies of the default font written above, not added fonts.
  static const quint16 styleFonts[15] = {0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) PutXf(r, styleFonts[i], 0, 0xFFF5, 0x20, i == 0 ? 0 : 0xF400);
  PutXf(r, 0, 0, 0x0001, 0x20, 0);
  for (int i = 0; i < m_styles.size(); ++i) {
    const Style& s = m_styles[i];
    // Centred with wrapping gives 0x20 | 0x02 | 0x08 = 0x2A.
    const quint8 alignment = quint8(0x20 | int(s.align) | (s.wrap ? 0x08 : 0));
    PutXf(r, quint16(s.font), m_styleFormat[i], 0x0001, alignment, 0xFC00);
  }
  r.Begin(Biff8Records::kStyle);
  r.Put16(0x8000);  // built-in style "Normal" on XF 0
  r.Put8(0);
  r.Put8(0xFF);
  r.End();
  for (int i = 0; i < sheetOffsets.size(); ++i) {
    r.Begin(Biff8Records::kBoundSheet);
    r.Put32(sheetOffsets[i]);
    r.Put8(0);  // visible
    r.Put8(0);  // worksheet
    // Without added sheets there is still one offset, for the blank sheet that WorkbookStream()
    // supplies, and no m_sheets entry to name it.
    r.PutShortString(m_sheets.empty() ? QStringLiteral("Sheet1") : m_sheets[i].name);
    r.End();
  }
  // The offset is 0 because the globals open the workbook stream, so positions in this buffer are
  // already stream positions.
  m_sst.Write(r, 0);
  r.Empty(Biff8Records::kEof);
  return out;
}

QByteArray Biff8Workbook::WorkbookStream() const {
  QVector<QByteArray> sheets;
  // Excel does not open a workbook without a sheet, so an empty one gets a blank sheet.
  if (m_sheets.empty()) {
    Sheet blank;
    sheets.append(SheetStream(blank, true));
  }
  for (size_t i = 0; i < m_sheets.size(); ++i) sheets.append(SheetStream(m_sheets[i], i == 0));
  // The globals' size does not depend on the offsets they hold: measure, then fill in.
  QVector<quint32> offsets(sheets.size(), 0);
  // With globals of 2000 bytes and sheets of 300 and 500, the offsets become 2000 and 2300.
  quint32 at = quint32(GlobalsStream(offsets).size());
  for (int i = 0; i < sheets.size(); ++i) {
    offsets[i] = at;
    at += quint32(sheets[i].size());
  }
  QByteArray stream = GlobalsStream(offsets);
  for (const QByteArray& s : sheets) stream += s;
  return stream;
}

QByteArray Biff8Workbook::FileBytes() const {
  return CompoundFile::Build(QStringLiteral("Workbook"), WorkbookStream());
}

}  // namespace plat::exporter
