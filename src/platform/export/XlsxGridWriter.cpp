/*
 * Builds an .xlsx workbook with libxlsxwriter, which writes it to the target's path by name. Write
 * checks the column limit, switches the thread to C number formatting and runs a Writer. Writer
 * creates the formats first, then fills one sheet after another from SheetLayout, and the closing
 * call at the end produces the file. A library error on the way becomes a FileError that names the
 * final path, and an unfinished workbook is freed.
 */
#include "platform/export/XlsxGridWriter.h"

#include <locale.h>
#include <xlsxwriter.h>

#include <QFile>
#include <memory>

#include "platform/base/AppException.h"
#include "platform/export/SheetLayout.h"
#include "platform/export/TempTarget.h"

namespace plat::exporter {

namespace {

// Excel's limit for the text of one cell; libxlsxwriter refuses a longer string, so Utf8 cuts it
// first.
constexpr int kMaxText = 32767;

// libxlsxwriter prints doubles with snprintf("%.16G"), which follows LC_NUMERIC:
// under a comma-decimal locale it would write "1,5" into the XML. The C numeric
// locale is switched on for this thread only while the workbook is built.
class CNumericLocale {
 public:
  CNumericLocale() {
    locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (base) {
      m_locale = newlocale(LC_NUMERIC_MASK, "C", base);
      // newlocale takes base over only when it succeeds; after a failure the copy is still ours to
      // free.
      if (!m_locale) freelocale(base);
    }
    if (m_locale) m_previous = uselocale(m_locale);
  }
  ~CNumericLocale() {
    if (!m_locale) return;
    // The thread must leave the locale before it is freed.
    uselocale(m_previous);
    freelocale(m_locale);
  }
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t m_locale = nullptr;
  locale_t m_previous = nullptr;
};

// Frees a workbook that an exception left unclosed; no file is written from it.
struct WorkbookDeleter {
  void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};

class Writer {
 public:
  Writer(const DisplayedRows& rows, TempTarget& target)
      : m_layout(rows, XlsxGridWriter::kMaxRows), m_target(target) {}

  void Run() {
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;  // keeps the shared string table
    m_book.reset(workbook_new_opt(QFile::encodeName(m_target.Path()).constData(), &options));
    if (!m_book) Fail(QStringLiteral("The workbook could not be created."));
    for (const CellStyle& s : m_layout.Styles()) {
      // The plain style is the workbook's default: no format object, which also
      // spares the library a hash lookup per cell (it does not cache the index of
      // a format equal to one it already knows).
      if (s == CellStyle{}) {
        m_formats.append(nullptr);
        continue;
      }
      lxw_format* format = workbook_add_format(m_book.get());
      if (!s.numberFormat.isEmpty()) format_set_num_format(format, s.numberFormat.toUtf8().constData());
      if (s.bold) format_set_bold(format);
      if (s.centered) {
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
      }
      m_formats.append(format);
    }
    QVector<SheetCell> cells;
    for (int s = 0; s < m_layout.SheetCount(); ++s) {
      lxw_worksheet* sheet = workbook_add_worksheet(m_book.get(), m_layout.SheetName(s).toUtf8().constData());
      if (!sheet) Fail(QStringLiteral("The sheet could not be added."));
      // A negative width would wrap to a huge unsigned value, so it is raised to 0.
      for (int c = 0; c < m_layout.ColumnCount(); ++c)
        Check(worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c),
                                          uint32_t(qMax(0, m_layout.ColumnWidth(c))), nullptr));
      int row = 0;
      for (; row < m_layout.HeaderRowCount(); ++row) {
        m_layout.HeaderRow(row, cells);
        WriteRow(sheet, row, cells);
      }
      // The library writes the merged text itself and fills the rest of the range with blanks, so
      // merges follow the header rows and fetch the first cell again. It refuses a range of a
      // single cell, which Check would turn into a FileError.
      for (const MergeRange& m : m_layout.HeaderMerges()) {
        m_layout.HeaderRow(m.firstRow, cells);
        const SheetCell& first = cells[m.firstColumn];
        Check(worksheet_merge_range(sheet, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn),
                                    lxw_row_t(m.lastRow), lxw_col_t(m.lastColumn), Utf8(first.text),
                                    m_formats[first.style]));
      }
      for (int i = m_layout.FirstRow(s); i < m_layout.RowEnd(s); ++i, ++row) {
        m_layout.DataRow(i, cells);
        WriteRow(sheet, row, cells);
      }
    }
    // release() comes first because closing frees the workbook: if Fail throws, the deleter must
    // not free it again.
    const lxw_error closed = workbook_close(m_book.release());  // frees the workbook in every case
    if (closed != LXW_NO_ERROR) Fail(QString::fromUtf8(lxw_strerror(closed)));
  }

 private:
  // The pointer leads into m_utf8 and lasts only until the next call, so one library call can take
  // only one such text. Of 40,000 UTF-16 units the first 32,767 are kept.
  const char* Utf8(const QString& text) {
    m_utf8 = (text.size() > kMaxText ? text.left(kMaxText) : text).toUtf8();
    return m_utf8.constData();
  }

  void WriteRow(lxw_worksheet* sheet, int row, const QVector<SheetCell>& cells) {
    for (int c = 0; c < cells.size(); ++c) {
      const SheetCell& cell = cells[c];
      if (cell.kind == CellKind::Number)
        Check(
            worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(c), cell.number, m_formats[cell.style]));
      else if (cell.kind == CellKind::Text)
        Check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c), Utf8(cell.text),
                                     m_formats[cell.style]));
      else if (cell.style != 0)
        Check(worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(c), m_formats[cell.style]));
    }
  }

  void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) Fail(QString::fromUtf8(lxw_strerror(error)));
  }
  [[noreturn]] void Fail(const QString& reason) {
    throw FileError(TempTarget::FailureText(m_target.FinalPath(), reason));
  }

  SheetLayout m_layout;
  TempTarget& m_target;
  std::unique_ptr<lxw_workbook, WorkbookDeleter> m_book;
  // Parallel to the layout's styles, null for the plain one; the formats belong to m_book and end
  // with it.
  QVector<lxw_format*> m_formats;
  QByteArray m_utf8;
};

}  // namespace

void XlsxGridWriter::Write(const DisplayedRows& rows, TempTarget& target) {
  if (rows.columns.size() > kMaxColumns)
    throw FileError(TempTarget::FailureText(
        target.FinalPath(), QStringLiteral("A sheet holds at most %1 columns.").arg(kMaxColumns)));
  // Must outlive the Writer: cell numbers are turned into XML only when Run closes the workbook.
  CNumericLocale cNumeric;
  Writer(rows, target).Run();
}

}  // namespace plat::exporter
