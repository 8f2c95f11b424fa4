/*
 * Writes a SheetGrid as an .xls or .xlsx workbook through a TempTarget, which is committed as the
 * last step, so a failure that throws on the way leaves the commit undone. The .xls path builds
 * the whole book in memory and writes its bytes at once; the .xlsx path lets libxlsxwriter write
 * to the temporary path when the workbook is closed. Row heights and pictures go only into the
 * .xlsx file.
 */
#include "platform/report/SheetWriters.h"

#include <xlsxwriter.h>

#include <QBuffer>
#include <QFile>

#include "platform/base/AppException.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/export/TempTarget.h"

namespace plat::report {

namespace {

constexpr char kSheetName[] = "Sheet1";
// Report units (pixels at 96 dpi) per character of Excel's column width.
constexpr double kUnitsPerCharacter = 7.0;

exporter::Biff8Workbook::HAlign XlsAlign(HAlign a) {
  switch (a) {
    case HAlign::Right:
      return exporter::Biff8Workbook::HAlign::Right;
    case HAlign::Center:
      return exporter::Biff8Workbook::HAlign::Center;
    // Block has no counterpart here and is written as left-aligned.
    default:
      return exporter::Biff8Workbook::HAlign::Left;
  }
}

}  // namespace

void WriteXlsSheet(const SheetGrid& grid, const QString& path) {
  exporter::Biff8Workbook book;
  const int sheet = book.AddSheet(QString::fromLatin1(kSheetName));
  const int boldFont = book.AddFont({QStringLiteral("宋体"), 220, true, false});
  // A column of 140 units becomes 140 / 7 = 20 characters wide.
  for (int c = 0; c < grid.columnWidths.size(); ++c)
    book.SetColumnWidth(sheet, c, grid.columnWidths[c] / kUnitsPerCharacter);
  for (const SheetCell& cell : grid.cells) {
    exporter::Biff8Workbook::Style style;
    style.font = cell.bold ? boldFont : 0;
    style.align = XlsAlign(cell.hAlign);
    style.wrap = cell.wrap;
    const int index = book.AddStyle(style);
    if (cell.numeric)
      book.WriteNumber(sheet, cell.row, cell.column, cell.number, index);
    else
      book.WriteText(sheet, cell.row, cell.column, cell.text, index);
    // A cell that covers a single row and column is left unmerged.
    if (cell.lastRow > cell.row || cell.lastColumn > cell.column)
      book.MergeCells(sheet, cell.row, cell.column, cell.lastRow, cell.lastColumn);
  }
  exporter::TempTarget target(path);
  const QByteArray bytes = book.FileBytes();
  // A short write counts as a failure too, and throws before Commit is reached.
  if (target.Device().write(bytes) != bytes.size())
    throw FileError(exporter::TempTarget::FailureText(path, target.Device().errorString()));
  target.Commit();
}

namespace {

// Frees a workbook that is abandoned because a check threw before it was closed.
struct BookDeleter {
  void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};

// The message carries the path the caller asked for, not the temporary one.
void Check(lxw_error error, const QString& path) {
  if (error != LXW_NO_ERROR)
    throw FileError(exporter::TempTarget::FailureText(path, QString::fromUtf8(lxw_strerror(error))));
}

}  // namespace

void WriteXlsxSheet(const SheetGrid& grid, const QString& path) {
  exporter::TempTarget target(path);
  std::unique_ptr<lxw_workbook, BookDeleter> book(workbook_new(QFile::encodeName(target.Path()).constData()));
  if (!book) throw FileError(exporter::TempTarget::FailureText(path, QStringLiteral("workbook")));
  lxw_worksheet* sheet = workbook_add_worksheet(book.get(), kSheetName);
  for (int c = 0; c < grid.columnWidths.size(); ++c)
    Check(worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c),
                                      uint32_t(qRound(grid.columnWidths[c])), nullptr),
          path);
  // At least one pixel, because libxlsxwriter treats a height of 0 as a hidden row.
  for (int r = 0; r < grid.rowHeights.size(); ++r)
    Check(
        worksheet_set_row_pixels(sheet, lxw_row_t(r), uint32_t(qMax(1, qRound(grid.rowHeights[r]))), nullptr),
        path);
  // Cells that look the same share one format object. The alignment needs two bits (0 to 3), which
  // is why wrap starts at bit 3: a bold, centred, wrapped cell has the key 1 + 4 + 8 = 13.
  QHash<int, lxw_format*> formats;  // bold | align << 1 | wrap << 3
  auto formatFor = [&](const SheetCell& cell) {
    const int key = int(cell.bold) | (int(cell.hAlign) << 1) | (int(cell.wrap) << 3);
    auto it = formats.find(key);
    if (it != formats.end()) return it.value();
    lxw_format* f = workbook_add_format(book.get());
    if (cell.bold) format_set_bold(f);
    if (cell.hAlign == HAlign::Center) format_set_align(f, LXW_ALIGN_CENTER);
    if (cell.hAlign == HAlign::Right) format_set_align(f, LXW_ALIGN_RIGHT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (cell.wrap) format_set_text_wrap(f);
    formats.insert(key, f);
    return f;
  };
  for (const SheetCell& cell : grid.cells) {
    lxw_format* f = formatFor(cell);
    const QByteArray text = cell.text.toUtf8();
    if (cell.lastRow > cell.row || cell.lastColumn > cell.column) {
      // libxlsxwriter's merge call can only write a string, so a numeric cell is merged with empty
      // text and its number is then written over the top left cell in the same format.
      Check(worksheet_merge_range(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column), lxw_row_t(cell.lastRow),
                                  lxw_col_t(cell.lastColumn), cell.numeric ? "" : text.constData(), f),
            path);
      if (cell.numeric)
        Check(worksheet_write_number(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column), cell.number, f),
              path);
    } else if (cell.numeric) {
      Check(worksheet_write_number(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column), cell.number, f), path);
    } else {
      Check(worksheet_write_string(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column), text.constData(), f),
            path);
    }
  }
  std::vector<QByteArray> pngs;  // the library reads the buffers when the workbook closes
  pngs.reserve(grid.pictures.size());
  for (const SheetPicture& pic : grid.pictures) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pic.image.save(&buffer, "PNG");
    pngs.push_back(png);
    lxw_image_options options{};
    // An image 400 pixels wide in a box of 200 units is scaled by 0.5. An image without width or
    // height keeps the factor 1, which avoids dividing by zero.
    options.x_scale = pic.image.width() > 0 ? pic.size.width() / pic.image.width() : 1;
    options.y_scale = pic.image.height() > 0 ? pic.size.height() / pic.image.height() : 1;
    Check(worksheet_insert_image_buffer_opt(sheet, lxw_row_t(pic.row), lxw_col_t(pic.column),
                                            reinterpret_cast<const unsigned char*>(pngs.back().constData()),
                                            size_t(pngs.back().size()), &options),
          path);
  }
  // workbook_close frees the workbook even when it fails, so ownership is released first;
  // otherwise the deleter would free it again. The file must be closed before it is committed.
  Check(workbook_close(book.release()), path);
  target.Commit();
}

}  // namespace plat::report
