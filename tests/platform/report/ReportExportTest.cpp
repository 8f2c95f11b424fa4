// Exports read back by real readers: poppler for PDF, Qt's image readers for
// pictures, FreeXL for .xls, the unzipped sheet for .xlsx.
#include <freexl.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "ReportFixture.h"
#include "platform/base/AppException.h"
#include "platform/report/ReportExporter.h"
#include "support/MissingTool.h"

using namespace plat::report;
using report_test::HasTool;
using report_test::RunTool;

namespace {

class ReportExport : public ::testing::Test {
 protected:
  // The dataset name must equal the DataSetName that BuildBillTemplate gives its master band, and
  // it must be registered before PrepareReport. Tests start from two prepared pages holding B0001
  // to B0050, with amounts 100.5 to 149.5.
  void SetUp() override {
    report_test::FillBills(bills, 50);  // two pages
    report_test::BuildBillTemplate(report);
    report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);
    report.PrepareReport();
    ASSERT_EQ(report.PreparedPageCount(), 2);
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // Dialog and progress are switched off so that an export runs unattended. Failures come out as
  // exceptions, which the tests on bad paths and oversized pictures expect through this helper.
  bool Export(ExportKind kind, const QString& path, bool separate = false) {
    ExportFilter filter(kind);
    filter.FileName = path;
    filter.ShowDialog = false;
    filter.ShowProgress = false;
    filter.SeparateFiles = separate;
    return report.Export(filter);
  }

  QTemporaryDir dir;
  // Declared before the report, so it is destroyed after it: the report is given this table's
  // address and reads its rows again at each PrepareReport.
  plat::db::MemTable bills;
  TfrxReport report;
};

TEST_F(ReportExport, PdfHasPagesEmbeddedFontsAndExtractableChineseText) {
  // Only pdftotext is looked up, but pdfinfo and pdffonts, used below, belong to the same
  // poppler-utils package.
  if (!HasTool(QStringLiteral("pdftotext"))) SKIP_OR_FAIL_MISSING_TOOL() << "poppler-utils is not installed";
  const QString pdf = Path(QStringLiteral("bills.pdf"));
  // A file already stands at the target path, so the checks below also show that an export
  // overwrites instead of failing or appending.
  QFile old(pdf);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older file that the export replaces");
  old.close();
  ASSERT_TRUE(Export(ExportKind::Pdf, pdf));
  const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("导出PDF"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+QXA")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("1.6"))) << info.toStdString();
  const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
  for (const char* expected :
       {"收支单据", "单据编号", "B0001", "B0050", "第1页 共2页", "第2页 共2页", "100.50"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {pdf}));
  // pdffonts prints a line of column names and a line of dashes first; mid(2) drops both, leaving
  // one row per font.
  const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
  for (const QString& row : rows) {
    // name type encoding emb sub uni object ID: "emb" is the fourth column from the right end.
    const QStringList cols = row.split(u' ', Qt::SkipEmptyParts);
    // Counting from the right is needed because a type such as "CID TrueType" contains a space and
    // shifts the columns on its left. After "emb" come sub, uni and the two numbers of the object
    // ID, so "emb" sits at size - 5; the size check keeps that index from going negative.
    ASSERT_GE(cols.size(), 7);
    EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << row.toStdString();
  }
}

TEST_F(ReportExport, PicturesStackAllPagesAndDecodeBack) {
  struct Case {
    ExportKind kind;
    const char* file;
    const char* format;
  } cases[] = {
      {ExportKind::Jpeg, "p.jpg", "jpeg"}, {ExportKind::Png, "p.png", "png"},
      {ExportKind::Bmp, "p.bmp", "bmp"},   {ExportKind::Gif, "p.gif", "gif"},
      {ExportKind::Tiff, "p.tif", "tiff"},
  };
  // Pixel size of one A4 page, 210 by 297 mm, at one pixel per report unit. A stacked picture
  // keeps this width and has twice this height for the two pages.
  const QSize page(qRound(210 * kUnitsPerMm), qRound(297 * kUnitsPerMm));
  for (const Case& c : cases) {
    const QString path = Path(QLatin1String(c.file));
    ASSERT_TRUE(Export(c.kind, path)) << c.file;
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.file;
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << c.file << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(page.width(), 2 * page.height())) << c.file;
    // Ink of the second page's rows shows in the lower half.
    bool ink = false;
    // Searches a strip 80 pixels high that starts 120 pixels below the top of the second page.
    // Both loop conditions test ink, so the first pixel darker than mid-grey ends the search; an
    // empty second page would leave it false.
    for (int y = page.height() + 120; y < page.height() + 200 && !ink; ++y)
      for (int x = 40; x < 200 && !ink; ++x) ink = qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(ink) << c.file;
  }
  // With separate files the first page keeps the given name and the second gets its number before
  // the extension: s.png, then s.2.png, each one page in size.
  ASSERT_TRUE(Export(ExportKind::Png, Path(QStringLiteral("s.png")), true));
  EXPECT_EQ(QImage(Path(QStringLiteral("s.png"))).size(), page);
  EXPECT_EQ(QImage(Path(QStringLiteral("s.2.png"))).size(), page);
}

TEST_F(ReportExport, APictureTallerThanTheFormatAllowsFails) {
  // Refills the table the report already points to; the pages change only with the PrepareReport
  // that follows.
  report_test::FillBills(bills, 2600);  // about 62 A4 pages: beyond 65,500 pixels
  report.PrepareReport();
  EXPECT_THROW(Export(ExportKind::Jpeg, Path(QStringLiteral("big.jpg"))), plat::ReportError);
  // The size limit must be noticed before anything is left on disk, so a failed export cannot be
  // taken for a finished picture.
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("big.jpg"))));
}

QString XlsCell(FreeXL_CellValue v) {
  switch (v.type) {
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DOUBLE:
      return QString::number(v.value.double_value);
    case FREEXL_CELL_INT:
      return QString::number(v.value.int_value);
    default:
      return {};
  }
}

TEST_F(ReportExport, XlsCellsReadBackWithFreeXl) {
  const QString path = Path(QStringLiteral("bills.xls"));
  ASSERT_TRUE(Export(ExportKind::Xls, path));
  const void* handle = nullptr;
  ASSERT_EQ(freexl_open(QFile::encodeName(path).constData(), &handle), FREEXL_OK);
  ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
  unsigned int rows = 0;
  unsigned short columns = 0;
  freexl_worksheet_dimensions(handle, &rows, &columns);
  QStringList texts;
  int numbers = 0;
  for (unsigned int r = 0; r < rows; ++r)
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
      // The amounts all end in .5, so they cannot come back as integer cells; the final count must
      // be 50, one per bill, with codes and page numbers stored as text.
      if (v.type == FREEXL_CELL_DOUBLE) ++numbers;
      const QString t = XlsCell(v);
      if (!t.isEmpty()) texts << t;
    }
  freexl_close(handle);
  EXPECT_EQ(texts.count(QStringLiteral("单据编号")), 2);  // one header per page
  EXPECT_TRUE(texts.contains(QStringLiteral("收支单据")));
  EXPECT_TRUE(texts.contains(QStringLiteral("B0050")));
  EXPECT_TRUE(texts.contains(QStringLiteral("149.5")));  // amounts are numbers
  EXPECT_EQ(numbers, 50);
  // Cells are collected row by row, so a smaller index means a higher place on the sheet: the
  // bills keep their order.
  EXPECT_LT(texts.indexOf(QStringLiteral("B0001")), texts.indexOf(QStringLiteral("B0002")));
}

// Reads one entry of a zip archive completely into memory. A missing archive, a missing entry or a
// short read all give an empty array, which then fails the caller's contains checks. The archive
// and the entry are closed on each path that opened them.
QByteArray ZipEntry(const QString& archive, const char* name) {
  int error = 0;
  zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
  if (!zip) return {};
  QByteArray bytes;
  zip_stat_t st;
  if (zip_stat(zip, name, 0, &st) == 0) {
    if (zip_file_t* file = zip_fopen(zip, name, 0)) {
      // st.size is the uncompressed size, which is also the number of bytes zip_fread delivers, so
      // one read fetches the whole entry.
      bytes.resize(qsizetype(st.size));
      if (zip_fread(file, bytes.data(), st.size) != zip_int64_t(st.size)) bytes.clear();
      zip_fclose(file);
    }
  }
  zip_close(zip);
  return bytes;
}

TEST_F(ReportExport, XlsxCellsReadBackFromTheUnzippedSheet) {
  const QString path = Path(QStringLiteral("bills.xlsx"));
  ASSERT_TRUE(Export(ExportKind::Xlsx, path));
  // Text and numbers are checked in different parts: the strings stand in a shared table, while
  // the sheet holds numeric values directly in its <v> elements.
  const QString strings = QString::fromUtf8(ZipEntry(path, "xl/sharedStrings.xml"));
  const QString sheet = QString::fromUtf8(ZipEntry(path, "xl/worksheets/sheet1.xml"));
  for (const char* text : {"收支单据", "单据编号", "B0001", "B0050", "第2页 共2页"})
    EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>149.5</v>"))) << "amounts are numeric cells";
  EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell "))) << "the title spans columns";
}

TEST_F(ReportExport, FailuresRaiseAndLeaveNoFile) {
  EXPECT_THROW(Export(ExportKind::Pdf, Path(QStringLiteral("no/folder/x.pdf"))), plat::FileError);
  EXPECT_THROW(Export(ExportKind::Png, QString()), plat::FileError);
  // This report has no pages and was never prepared. Its target folder exists, so the ReportError
  // comes from the lack of pages and not from the path, unlike the two FileError cases above.
  TfrxReport empty;
  ExportFilter filter(ExportKind::Png);
  filter.FileName = Path(QStringLiteral("empty.png"));
  filter.ShowDialog = false;
  EXPECT_THROW(empty.Export(filter), plat::ReportError);
  EXPECT_FALSE(QFile::exists(filter.FileName));
}

}  // namespace
