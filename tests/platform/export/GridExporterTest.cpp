// The export entry point: extension replacement, the text, HTML and XML
// formats, replacing files and failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "SampleRows.h"
#include "platform/base/AppException.h"
#include "platform/export/GridExporter.h"

using namespace plat::exporter;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a test that only
// looks for absent text also needs a check that the file exists.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The cell texts of every table row of a parsed document; `cellTag` names the cell element.
QVector<QStringList> ParseRows(const QByteArray& bytes, const QString& rowTag, const QString& cellTag,
                               QString* error) {
  // Each row start opens a new list, and later cells go to the last one. A row without `cellTag`
  // cells stays in the result as an empty list, so row indexes count header rows too.
  QVector<QStringList> rows;
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == rowTag) rows.append(QStringList());
    // readElementText moves the reader on to the cell's end tag; IncludeChildElements keeps markup
    // inside a cell from raising an error.
    if (xml.isStartElement() && xml.name() == cellTag && !rows.isEmpty())
      rows.last().append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
  }
  // `*error` is written only on failure, so the caller passes in an empty string and tests it
  // afterwards.
  if (xml.hasError()) *error = xml.errorString();
  return rows;
}

}  // namespace

// Only a dot after the last slash counts as the start of a suffix. The new extension may come with
// or without its dot, and an empty one takes the dot away as well: "a.xlsx" becomes "a".
TEST(ReplaceExtension, LastSuffixOfTheFileNameOnly) {
  struct Case {
    const char* path;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"a.b.xlsx", "xls", "a.b.xls"},
      {"/home/u/x.y/z", "xls", "/home/u/x.y/z.xls"},  // dotted folder, name without extension
      {"/home/u/x.y/z.txt", ".html", "/home/u/x.y/z.html"},
      {"report", "txt", "report.txt"},
      {"a.", "xml", "a.xml"},
      {".profile", "xlsx", ".xlsx"},  // as the runtime's ChangeFileExt does
      {"收支明细账_20261215090507", "xlsx", "收支明细账_20261215090507.xlsx"},
      {"a.xlsx", "", "a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.ext)),
              QString::fromUtf8(c.expected))
        << c.path;
}

// GoogleTest builds a new fixture for each test, so each has its own folder, deleted with the
// fixture; file lists never see another test's output.
class GridExporterTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return m_dir.filePath(name); }
  // Hidden files are listed too, so a leftover temporary file with a dot name would also show up.
  // Names come back sorted, which lets tests compare whole lists.
  QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
  QTemporaryDir m_dir;
};

TEST_F(GridExporterTest, TextIsCommaSeparatedUnquotedCrLfWithBom) {
  const QString written = GridExporter::Write(exporttest::SampleRows(), ExportType::Txt, Path("out.xlsx"));
  EXPECT_EQ(written, Path("out.txt"));
  // Commas inside texts are not quoted: the SR-001 row has six cells but splits into eight pieces,
  // because the company name and "1,234.50" each hold a comma. A band's text stands at its first
  // column, with empty fields for the rest.
  const QByteArray expected =
      "\xEF\xBB\xBF"
      "单据,,金额,,,\r\n"
      "单据编号,往来单位,金额,数量,日期,状态\r\n"
      "类别：工资 (2),,,,,\r\n"
      "SR-001,北京,上海有限公司,1,234.50,3,2026-12-15,已审核\r\n"
      "SR-002,<A&B> \"引号\" 'x',-0.50,,2026-12-15 09:05:07,未审核\r\n"
      "小计,,1,234.00,,,\r\n"
      "合计,,1,234.00,3,,\r\n";
  EXPECT_EQ(ReadAll(written), expected);
  EXPECT_EQ(Files(), QStringList{"out.txt"});  // the typed name is not written
}

TEST_F(GridExporterTest, HtmlEscapesTextAndParses) {
  const QString written = GridExporter::Write(exporttest::SampleRows(), ExportType::Html, Path("out"));
  ASSERT_EQ(written, Path("out.html"));
  const QByteArray bytes = ReadAll(written);
  EXPECT_TRUE(bytes.contains("<meta charset=\"utf-8\"/>"));
  EXPECT_TRUE(bytes.contains("&lt;A&amp;B&gt; &quot;引号&quot; &#39;x&#39;"));
  EXPECT_FALSE(bytes.contains("<A&B>"));
  // The bands cover columns 0 to 3; columns 4 and 5 get an empty cell each, so the row still adds
  // up to six columns (2 + 2 + 1 + 1).
  EXPECT_TRUE(bytes.contains("<th colspan=\"2\">单据</th><th colspan=\"2\">金额</th><th></th><th></th>"));

  QString error;
  // Reading the page with an XML parser also proves that its tags are closed and nested properly.
  const QVector<QStringList> rows = ParseRows(bytes, "tr", "td", &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QVector<QStringList> bodyRows(rows.begin() + 2, rows.end());  // band row and captions hold <th>
  ASSERT_EQ(bodyRows.size(), 5);
  EXPECT_EQ(bodyRows[2],
            (QStringList{"SR-002", "<A&B> \"引号\" 'x'", "-0.50", "", "2026-12-15 09:05:07", "未审核"}));
  EXPECT_EQ(bodyRows[4][0], "合计");
}

TEST_F(GridExporterTest, HtmlBandSpanningBothBandRowsLeavesNoCellUnderIt) {
  DisplayedRows rows = exporttest::SampleRows();
  // The numbers are the first and last column, both included: 0 to 1 gives colspan 2 and 2 to 5
  // gives colspan 4. The flag on the first band becomes its rowspan. The second row must then
  // start directly with column 2, as an empty cell there would push its bands to the right.
  rows.bandRows = {{BandCell{"单据", 0, 1, true}, BandCell{"金额", 2, 5}},
                   {BandCell{"收入", 2, 3}, BandCell{"支出", 4, 5}}};
  const QByteArray bytes = ReadAll(GridExporter::Write(rows, ExportType::Html, Path("bands")));
  EXPECT_TRUE(
      bytes.contains("<tr><th colspan=\"2\" rowspan=\"2\">单据</th><th colspan=\"4\">金额</th></tr>\n"
                     "<tr><th colspan=\"2\">收入</th><th colspan=\"2\">支出</th></tr>"))
      << bytes.toStdString();
}

TEST_F(GridExporterTest, XmlHoldsOneCellPerColumnNamedByCaption) {
  plat::exporter::DisplayedRows sample = exporttest::SampleRows();
  // Row 0 is the group header, so this is the company name of SR-001. XML 1.0 forbids U+0001 even
  // as a character reference; the name is expected back below without it.
  sample.rows[1].cells[1].text += QChar(0x01);  // a control character XML cannot carry
  const QString written = GridExporter::Write(sample, ExportType::Xml, Path("out.txt"));
  ASSERT_EQ(written, Path("out.xml"));
  const QByteArray bytes = ReadAll(written);
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

  QXmlStreamReader xml(bytes);
  QStringList kinds, names;
  QVector<QStringList> rows;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"Grid") {
      EXPECT_EQ(xml.attributes().value("title"), u"收支明细账");
    }
    if (xml.name() == u"Row") {
      kinds << xml.attributes().value("kind").toString();
      rows.append(QStringList());
    }
    if (xml.name() == u"Cell") {
      // Captions are collected from the first row only, the group header, which proves that a row
      // with a single text still writes all six cells.
      if (rows.size() == 1) names << xml.attributes().value("name").toString();
      rows.last() << xml.readElementText();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(kinds, (QStringList{"group", "", "", "groupfooter", "footer"}));
  EXPECT_EQ(names, (QStringList{"单据编号", "往来单位", "金额", "数量", "日期", "状态"}));
  EXPECT_EQ(rows[1], (QStringList{"SR-001", "北京,上海有限公司", "1,234.50", "3", "2026-12-15", "已审核"}));
  EXPECT_EQ(rows[2][1], "<A&B> \"引号\" 'x'");
}

TEST_F(GridExporterTest, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  for (ExportType type :
       {ExportType::Xlsx, ExportType::Xls, ExportType::Txt, ExportType::Html, ExportType::Xml}) {
    const QString target = Path("r." + GridExporter::Extension(type));
    {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      // The old content is larger than any of the exports, so writing over it without truncating
      // would leave a tail of 'x' and the old length.
      old.write(QByteArray(100000, 'x'));
    }
    EXPECT_EQ(GridExporter::Write(exporttest::SampleRows(), type, Path("r.dat")), target);
    const QByteArray bytes = ReadAll(target);
    EXPECT_FALSE(bytes.contains("xxxxxxxxxx")) << target.toStdString();
    EXPECT_LT(bytes.size(), 100000) << target.toStdString();
  }
  // One file per format: neither a temporary file nor the typed "r.dat" may remain. This also
  // proves that the content checks above did not read a missing file.
  EXPECT_EQ(Files().size(), 5) << Files().join(' ').toStdString();
}

TEST_F(GridExporterTest, FailuresRaiseFileErrorAndKeepTheOldFile) {
  // A folder that does not exist.
  try {
    GridExporter::Write(exporttest::SampleRows(), ExportType::Xlsx, Path("missing/out.xlsx"));
    FAIL() << "no exception";
  } catch (const plat::FileError& e) {
    EXPECT_TRUE(e.Message().contains(Path("missing/out.xlsx"))) << e.what();
  }
  // A path whose folder is a file.
  {
    // The inner block closes the file before the export tries to use its path as a folder.
    QFile plain(Path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  }
  EXPECT_THROW(GridExporter::Write(exporttest::SampleRows(), ExportType::Txt, Path("plain/out.txt")),
               plat::FileError);
  // A grid too wide for the legacy format fails after the writing began: the old file stays.
  {
    QFile old(Path("wide.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  // An .xls sheet holds at most 256 columns, so 300 cannot fit.
  EXPECT_THROW(GridExporter::Write(exporttest::ManyRows(2, 300), ExportType::Xls, Path("wide.xls")),
               plat::FileError);
  EXPECT_EQ(ReadAll(Path("wide.xls")), "old");
  // Nothing is left of the failed exports, not even a partial file.
  EXPECT_EQ(Files(), (QStringList{"plain", "wide.xls"}));
}
