/*
 * Turns the displayed rows into an Excel 97-2003 workbook held in memory and hands its bytes to
 * the target's device in one write. The column limit is checked first; SheetLayout then splits the
 * rows over sheets and supplies widths, headers, merges and cell styles. The styles are registered
 * with the workbook before any sheet is filled, because cells refer to them by index.
 */
#include "platform/export/XlsGridWriter.h"

#include "platform/base/AppException.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/export/SheetLayout.h"
#include "platform/export/TempTarget.h"

namespace plat::exporter {

namespace {

// Pixels of the grid to Excel character widths (7-pixel digits, 5 pixels of padding).
double PixelsToCharacters(int pixels) { return pixels <= 12 ? pixels / 12.0 : (pixels - 5) / 7.0; }

void WriteRow(Biff8Workbook& book, int sheet, int row, const QVector<SheetCell>& cells,
              const QVector<int>& xf) {
  for (int c = 0; c < cells.size(); ++c) {
    const SheetCell& cell = cells[c];
    switch (cell.kind) {
      case CellKind::Number:
        book.WriteNumber(sheet, row, c, cell.number, xf[cell.style]);
        break;
      case CellKind::Text:
        book.WriteText(sheet, row, c, cell.text, xf[cell.style]);
        break;
      case CellKind::Blank:
        // A blank in style 0 leaves no record; other styles need one to carry their format.
        if (cell.style != 0) book.WriteBlank(sheet, row, c, xf[cell.style]);
        break;
    }
  }
}

}  // namespace

void XlsGridWriter::Write(const DisplayedRows& rows, TempTarget& target) {
  if (rows.columns.size() > Biff8Workbook::kMaxColumns)
    throw FileError(TempTarget::FailureText(
        target.FinalPath(),
        QStringLiteral("An Excel 97-2003 sheet holds at most %1 columns, the grid has %2.")
            .arg(Biff8Workbook::kMaxColumns)
            .arg(rows.columns.size())));
  SheetLayout layout(rows, Biff8Workbook::kMaxRows);
  Biff8Workbook book;
  Biff8Workbook::Font boldFont;
  boldFont.bold = true;
  const int bold = book.AddFont(boldFont);
  // xf runs parallel to layout.Styles(): entry n is the workbook's index for style n, so the loop
  // must append exactly once per style, in order.
  QVector<int> xf;
  for (const CellStyle& s : layout.Styles()) {
    Biff8Workbook::Style style;
    style.font = s.bold ? bold : 0;
    style.numberFormat = s.numberFormat;
    style.align = s.centered ? Biff8Workbook::HAlign::Center : Biff8Workbook::HAlign::General;
    xf.append(book.AddStyle(style));
  }
  QVector<SheetCell> cells;
  for (int s = 0; s < layout.SheetCount(); ++s) {
    const int sheet = book.AddSheet(layout.SheetName(s));
    for (int c = 0; c < layout.ColumnCount(); ++c)
      book.SetColumnWidth(sheet, c, PixelsToCharacters(layout.ColumnWidth(c)));
    // row counts within the sheet and runs on from the headers into the data, while i counts over
    // the whole layout. With two header rows, data row FirstRow(s) lands in sheet row 2.
    int row = 0;
    for (; row < layout.HeaderRowCount(); ++row) {
      layout.HeaderRow(row, cells);
      WriteRow(book, sheet, row, cells, xf);
    }
    for (const MergeRange& m : layout.HeaderMerges())
      book.MergeCells(sheet, m.firstRow, m.firstColumn, m.lastRow, m.lastColumn);
    for (int i = layout.FirstRow(s); i < layout.RowEnd(s); ++i, ++row) {
      layout.DataRow(i, cells);
      WriteRow(book, sheet, row, cells, xf);
    }
  }
  const QByteArray bytes = book.FileBytes();
  target.Device().write(bytes);
}

}  // namespace plat::exporter
