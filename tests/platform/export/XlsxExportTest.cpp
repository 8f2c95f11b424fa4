// The .xlsx output unpacked and read as XML: numbers and dates are typed cells
// with the masks' formats, texts are shared strings, bands are merged, and the
// numbers stay "." decimals under a comma-decimal C locale.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDate>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <clocale>

#include "SampleRows.h"
#include "platform/export/GridExporter.h"
#include "support/MissingTool.h"

using namespace plat::exporter;

namespace {

// Gives an empty array if the archive does not open, the entry is missing or the read comes up
// short. Parsed as XML, that is an error, so a missing sheet ends as a failed Ok().
QByteArray ZipEntry(const QString& archive, const char* name) {
  int error = 0;
  zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
  if (!zip) return {};
  QByteArray bytes;
  zip_stat_t st;
  // The stat gives the unpacked size, so the buffer fits the whole entry and a single read must
  // fill it.
  if (zip_stat(zip, name, 0, &st) == 0) {
    if (zip_file_t* file = zip_fopen(zip, name, 0)) {
      bytes.resize(qsizetype(st.size));
      if (zip_fread(file, bytes.data(), st.size) != zip_int64_t(st.size)) bytes.clear();
      zip_fclose(file);
    }
  }
  zip_close(zip);
  return bytes;
}

struct XlsxCell {
  QString type;    // the t attribute ("" for numbers)
  QString value;   // the <v> text: a number or a shared-string index
  QString format;  // the number format code of its style
};

// Reads one sheet of a workbook: cell reference -> cell, shared strings resolved.
class XlsxSheet {
 public:
  // Strings and styles are read before the sheet, because its cells refer to both by index.
  XlsxSheet(const QString& path, const char* sheet) {
    QStringList strings;
    QXmlStreamReader sst(ZipEntry(path, "xl/sharedStrings.xml"));
    while (!sst.atEnd()) {
      sst.readNext();
      // One string per `si`, so the position in the list is the index cells use. Child elements
      // are included because the text sits in a nested element.
      if (sst.isStartElement() && sst.name() == u"si")
        strings << sst.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // Built-in formats are known by number alone and need no entry in the styles part, so the ones
    // used here are preset; `numFmt` elements add the custom ones.
    QHash<QString, QString> formatCodes{
        {"0", "General"}, {"1", "0"}, {"2", "0.00"}, {"3", "#,##0"}, {"4", "#,##0.00"}};
    QStringList xfFormats;
    QXmlStreamReader styles(ZipEntry(path, "xl/styles.xml"));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
      styles.readNext();
      if (styles.isStartElement() && styles.name() == u"numFmt")
        formatCodes.insert(styles.attributes().value("numFmtId").toString(),
                           styles.attributes().value("formatCode").toString());
      // `xf` elements also occur in `cellStyleXfs`. Counting those would shift the list, as a
      // cell's `s` attribute indexes `cellXfs` only. The flag turns on at the start tag and off at
      // the end tag.
      if (styles.name() == u"cellXfs") inCellXfs = styles.isStartElement();
      if (inCellXfs && styles.isStartElement() && styles.name() == u"xf")
        xfFormats << formatCodes.value(styles.attributes().value("numFmtId").toString());
    }
    QXmlStreamReader xml(ZipEntry(path, sheet));
    QString ref;
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      if (xml.name() == u"c") {
        ref = xml.attributes().value("r").toString();
        // The cell is stored before any `v` is seen, so a cell with a style but no value is kept,
        // with an empty value.
        XlsxCell& cell = m_cells[ref];
        cell.type = xml.attributes().value("t").toString();
        // A missing `s` attribute converts to 0, the default style.
        cell.format = xfFormats.value(xml.attributes().value("s").toInt(), "General");
      } else if (xml.name() == u"v") {
        XlsxCell& cell = m_cells[ref];
        cell.value = xml.readElementText();
        if (cell.type == "s") cell.value = strings.value(cell.value.toInt());
      } else if (xml.name() == u"mergeCell") {
        m_merges << xml.attributes().value("ref").toString();
      }
    }
    // Only the sheet itself is judged here; a string index without an entry shows up as an empty
    // value instead.
    m_ok = !xml.hasError() && !m_cells.isEmpty();
  }
  bool Ok() const { return m_ok; }
  // An absent reference gives a cell with three empty fields.
  XlsxCell At(const QString& ref) const { return m_cells.value(ref); }
  const QStringList& Merges() const { return m_merges; }

 private:
  QHash<QString, XlsxCell> m_cells;
  QStringList m_merges;
  bool m_ok = false;
};

// Day 0 is 1899-12-30 because Excel counts a 29 February 1900 that never was; serials agree from 1
// March 1900 (61) on. 2026-12-15 gives 46371.
double Serial(const QDate& d) { return QDate(1899, 12, 30).daysTo(d); }

}  // namespace

// The band row and the captions take sheet rows 1 and 2, so `rows[i]` is found at row i + 3: the
// SR-001 row, index 1, is row 4.
TEST(XlsxExport, CellsAreTypedWithFormatsAndSharedStrings) {
  QTemporaryDir dir;
  const QString path = GridExporter::Write(exporttest::SampleRows(), ExportType::Xlsx, dir.filePath("a.txt"));
  ASSERT_TRUE(path.endsWith("a.xlsx"));
  EXPECT_TRUE(ZipEntry(path, "xl/workbook.xml").contains("name=\"收支明细账\""));
  XlsxSheet sheet(path, "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet.Ok());

  struct Expect {
    const char* ref;
    const char* type;
    const char* value;
    const char* format;
  } cases[] = {
      {"A1", "s", "单据", "General"},
      {"C1", "s", "金额", "General"},
      {"F2", "s", "状态", "General"},
      {"A3", "s", "类别：工资 (2)", "General"},
      {"B4", "s", "北京,上海有限公司", "General"},
      {"C4", "", "1234.5", "#,##0.00"},
      {"D4", "", "3", "General"},
      {"F4", "s", "已审核", "General"},
      {"B5", "s", "<A&B> \"引号\" 'x'", "General"},
      {"C5", "", "-0.5", "#,##0.00"},
      {"A7", "s", "合计", "General"},
      {"C7", "", "1234", "#,##0.00"},
  };
  for (const Expect& e : cases) {
    const XlsxCell cell = sheet.At(e.ref);
    SCOPED_TRACE(e.ref);
    // A number cell may leave out its type or say "n"; both mean the same.
    EXPECT_TRUE(cell.type == QString::fromUtf8(e.type) || (e.type[0] == 0 && cell.type == "n"))
        << cell.type.toStdString();
    EXPECT_EQ(cell.value, QString::fromUtf8(e.value));
    EXPECT_EQ(cell.format, QString::fromUtf8(e.format));
  }
  EXPECT_EQ(sheet.At("D5").value, "");  // no value, no cell content

  const XlsxCell date = sheet.At("E4");
  EXPECT_TRUE(date.type.isEmpty() || date.type == "n");
  EXPECT_DOUBLE_EQ(date.value.toDouble(), Serial(QDate(2026, 12, 15)));
  // The column has no mask, so the format follows the value: a QDate shows the date alone, a
  // QDateTime the time as well.
  EXPECT_EQ(date.format, "yyyy-mm-dd");
  const XlsxCell dateTime = sheet.At("E5");
  // The time is a fraction of a day: 09:05:07 is 32707 seconds, about 0.37855. The tolerance of
  // 1e-9 days is under a tenth of a millisecond.
  EXPECT_NEAR(dateTime.value.toDouble(), Serial(QDate(2026, 12, 15)) + (9 * 3600 + 5 * 60 + 7) / 86400.0,
              1e-9);
  EXPECT_EQ(dateTime.format, "yyyy-mm-dd hh:mm:ss");

  EXPECT_EQ(sheet.Merges(), (QStringList{"A1:B1", "C1:D1"}));
}

TEST(XlsxExport, ABandWithoutChildBandsMergesDownBothBandRows) {
  plat::exporter::DisplayedRows rows = exporttest::SampleRows();
  rows.bandRows = {{BandCell{"单据", 0, 1, true}, BandCell{"金额", 2, 5}},
                   {BandCell{"收入", 2, 3}, BandCell{"支出", 4, 5}}};
  QTemporaryDir dir;
  XlsxSheet sheet(GridExporter::Write(rows, ExportType::Xlsx, dir.filePath("b")), "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet.Ok());
  // The flagged band merges over rows 1 and 2, the others across their own row only.
  EXPECT_EQ(sheet.Merges(), (QStringList{"A1:B2", "C1:F1", "C2:D2", "E2:F2"}));
  EXPECT_EQ(sheet.At("A1").value, "单据");
  EXPECT_EQ(sheet.At("E2").value, "支出");
  // With two band rows the captions move down to row 3.
  EXPECT_EQ(sheet.At("A3").value, "单据编号");
}

TEST(XlsxExport, ColumnMasksBecomeFormatsOfTheirCells) {
  plat::exporter::DisplayedRows rows = exporttest::SampleRows();
  rows.columns[2].displayFormat = QStringLiteral("#.####");
  rows.columns[4].displayFormat = QStringLiteral("yyyy'年'mm'月'dd'日'");
  QTemporaryDir dir;
  XlsxSheet sheet(GridExporter::Write(rows, ExportType::Xlsx, dir.filePath("m")), "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet.Ok());
  EXPECT_EQ(sheet.At("C4").format, "#.####;\"-\"#.####;\"\"");
  EXPECT_EQ(sheet.At("E4").format, "yyyy\"年\"mm\"月\"dd\"日\"");
  // The mask applies to the whole column: E5 holds a time as well, but gets the same format as the
  // plain date in E4.
  EXPECT_EQ(sheet.At("E5").format, "yyyy\"年\"mm\"月\"dd\"日\"");
  EXPECT_EQ(sheet.At("C7").format, "#.####;\"-\"#.####;\"\"");  // the footer's sum too
}

TEST(XlsxExport, NumbersKeepTheDecimalPointUnderACommaLocale) {
  // Copied into a string, because a later setlocale call may overwrite the buffer that the
  // returned pointer refers to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // The locale's name is spelled differently between systems. A failed call changes nothing, so
  // there is nothing to restore on this path.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
    SKIP_OR_FAIL_MISSING_TOOL() << "no de_DE locale on this machine";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  QTemporaryDir dir;
  const QString path = GridExporter::Write(exporttest::SampleRows(), ExportType::Xlsx, dir.filePath("de"));
  // Restored before the first assertion: a failing ASSERT leaves the test at once and would pass
  // the comma locale on to later tests.
  std::setlocale(LC_NUMERIC, previous.c_str());
  ASSERT_STREQ(probe, "1,5");  // the trap is armed
  XlsxSheet sheet(path, "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet.Ok());
  EXPECT_EQ(sheet.At("C4").value, "1234.5");
  EXPECT_EQ(sheet.At("C5").value, "-0.5");
}

TEST(XlsxExport, SheetNamesAreMadeAcceptable) {
  plat::exporter::DisplayedRows rows = exporttest::SampleRows();
  rows.title = QStringLiteral("收支[明细]:2026/12?*\\统计表-这是一个非常非常非常长的标题名称超过三十一");
  QTemporaryDir dir;
  const QString path = GridExporter::Write(rows, ExportType::Xlsx, dir.filePath("n"));
  const QByteArray workbook = ZipEntry(path, "xl/workbook.xml");
  const QString expected = QStringLiteral("收支_明细__2026_12___统计表-这是一个非常非常非常");
  // Guards the test's own data: the expected name must sit exactly at the limit.
  ASSERT_EQ(expected.size(), 31);
  EXPECT_TRUE(workbook.contains(("name=\"" + expected + "\"").toUtf8())) << workbook.toStdString();
}

// A figure is written as the book holds it, whatever places its text shows:
// amounts shown at no decimals keep their cents, with the format the window
// shows them in, so that a column adds up to its total to the cent. Only the
// noise of a sum goes (4234.559999999999 is 4234.56); the note under the
// footer is text.
TEST(XlsxExport, FiguresAreWrittenAsStoredInTheFormatShown) {
  plat::exporter::DisplayedRows rows = exporttest::SampleRows();
  rows.columns[2].displayFormat = QStringLiteral("#,##0");
  auto cell = [](const QVariant& v, const QString& t) { return ExportCell{v, t}; };
  rows.rows[1].cells[2] = cell(4234.559999999999, QStringLiteral("4,235"));
  // Must come out as plain 0: neither the noise nor its minus sign may survive.
  rows.rows[2].cells[2] = cell(-0.00000000000001, QStringLiteral("0"));
  rows.rows[3].cells[2] = cell(9197.900000000001, QStringLiteral("9,198"));
  // The text has words around the figure, yet the cell is still expected as the number 9251.22,
  // unlike a status code, whose word replaces it.
  rows.rows[4].cells[2] = cell(9251.219999999999, QStringLiteral("合计：9,251元"));
  rows.rows[4].cells[3] = cell(2.5, QStringLiteral("3"));
  // Stored with more places than cents: written with every one of them.
  rows.rows[1].cells[3] = cell(12.345, QStringLiteral("12"));
  rows.rows[2].cells[3] = cell(1234.5678, QStringLiteral("1,235"));
  rows.rows[3].cells[3] = cell(0.125, QStringLiteral("0"));
  // A note has one cell instead of six. As index 5 it lands on sheet row 8.
  rows.rows.append(ExportRow{RowKind::Note, 0, {cell({}, QStringLiteral("合计不含已作废的单据"))}});
  QTemporaryDir dir;
  XlsxSheet sheet(GridExporter::Write(rows, ExportType::Xlsx, dir.filePath("r")), "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet.Ok());
  // Read back, each is the very double of the stored figure.
  const struct {
    const char* ref;
    double value;
    const char* format;
  } cases[] = {{"C4", 4234.56, "#,##0"},     {"C5", 0, "#,##0"},      {"C6", 9197.9, "#,##0"},
               {"C7", 9251.22, "#,##0"},     {"D7", 2.5, "General"},  {"D4", 12.345, "General"},
               {"D5", 1234.5678, "General"}, {"D6", 0.125, "General"}};
  for (const auto& e : cases) {
    SCOPED_TRACE(e.ref);
    EXPECT_TRUE(sheet.At(e.ref).type.isEmpty() || sheet.At(e.ref).type == "n");
    bool number = false;
    // An exact comparison on purpose: a figure written with too few digits would read back as a
    // neighbouring double.
    EXPECT_EQ(sheet.At(e.ref).value.toDouble(&number), e.value) << sheet.At(e.ref).value.toStdString();
    EXPECT_TRUE(number);
    // -0.0 equals 0 as a double, so only the text can reveal the sign.
    EXPECT_FALSE(sheet.At(e.ref).value.startsWith('-')) << "never -0";
    EXPECT_EQ(sheet.At(e.ref).format, e.format);
  }
  EXPECT_EQ(sheet.At("A8").type, "s");
  EXPECT_EQ(sheet.At("A8").value, "合计不含已作废的单据");
}
