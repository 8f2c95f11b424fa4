// Reading worksheets of real workbooks: packages shaped as LibreOffice and
// hand-edited files shape them, libxlsxwriter workbooks, BIFF8 workbooks of
// our own writer through FreeXL, and the files the reader must refuse.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SheetFiles.h"
#include "platform/base/AppException.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/sheet/SheetSource.h"

namespace sheettest {
namespace {

using plat::sheet::SheetSource;

// Every data row of the selected sheet, cells joined by "|".
QStringList AllRows(const SheetSource& source) {
  // The header row is not among the records. Empty cells still get their separator, so a blank row
  // of five columns gives "||||". Cells are looked up by column name, which works here because the
  // reader gives repeated headers different names.
  QStringList rows;
  for (int r = 0; r < source.RecordCount(); ++r) {
    QStringList cells;
    for (const QString& column : source.ColumnNames()) cells << source.CellText(r, column);
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

// GoogleTest makes a new fixture for each test, so each one has its own folder, which is deleted
// with its files when the fixture goes.
class SheetReader : public ::testing::Test {
 protected:
  QString Path(const char* name) { return m_dir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir m_dir;
};

TEST_F(SheetReader, ReadsAHandMadePackageWithSharedRichInlineAndSparseCells) {
  // Cells refer to these by position from 0. Text 1 is split into two runs that must be joined,
  // ends in a preserved space that the column name is expected to lose, and has a phonetic reading
  // (DANWEI) that must not get into the text.
  const QByteArray shared =
      "<si><t>编号</t></si>"
      "<si><r><rPr><b/></rPr><t>单位</t></r><r><t xml:space=\"preserve\">名称 </t></r>"
      "<rPh sb=\"0\" eb=\"2\"><t>DANWEI</t></rPh></si>"
      "<si><t>K'01</t></si>";
  // A cell's s attribute is an index into cellXfs: 1 is the built-in date format 14, 2 a custom
  // date with quoted literals, 3 a number format whose quoted m is plain text. Taking that m for a
  // month would turn 1234.5 into a date.
  const QByteArray styles =
      "<numFmts count=\"2\"><numFmt numFmtId=\"164\" "
      "formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;m&quot;\"/></numFmts>"
      "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf "
      "numFmtId=\"165\"/>"
      "</cellXfs>";
  // The gaps are deliberate: D1 has no header although D2 has a value, and row 3 is missing
  // altogether.
  const QByteArray sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" "
      "t=\"inlineStr\"><is><t>日期</t></is></c><c r=\"E1\" t=\"inlineStr\"><is><t>金额</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" "
      "t=\"inlineStr\"><is><r><t>北京</t></r><r><t>公司"
      "</t></r></is></c><c r=\"C2\" s=\"1\"><v>45356</v></c><c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" "
      "s=\"3\"><v>1234.5</v></c></row>"
      "<row r=\"4\"><c r=\"C4\" s=\"2\"><v>45356.25</v></c><c r=\"E4\" t=\"e\"><v>#DIV/0!</v></c></row>"
      "<row r=\"5\"><c r=\"A5\" s=\"1\"/></row>";  // a styled but empty cell ends nothing
  const QString path = Path("rich.xlsx");
  WritePackage(path, OneSheetPackage(sheet, shared, styles));

  auto source = SheetSource::Open(path);
  EXPECT_EQ(source->SheetNames(), QStringList{QStringLiteral("数据")});
  source->SelectSheet(QStringLiteral("数据"));
  // The column without a header is named after its position, so the fourth becomes F4.
  EXPECT_EQ(source->ColumnNames(),
            (QStringList{QStringLiteral("编号"), QStringLiteral("单位名称"), QStringLiteral("日期"),
                         QStringLiteral("F4"), QStringLiteral("金额")}));
  // The records are rows 2, 3 and 4. The missing row 3 counts as a blank record because row 4
  // follows it; row 5 holds nothing but a styled empty cell and adds none.
  ASSERT_EQ(source->RecordCount(), 3);
  EXPECT_EQ(source->CellText(0, QStringLiteral("编号")), QStringLiteral("K'01"));
  EXPECT_EQ(source->CellText(0, QStringLiteral("单位名称")), QStringLiteral("北京公司"));
  EXPECT_EQ(source->CellText(0, QStringLiteral("日期")), QStringLiteral("2024-03-05"));
  EXPECT_EQ(source->CellText(0, QStringLiteral("F4")), QStringLiteral("TRUE"));
  EXPECT_EQ(source->CellText(0, QStringLiteral("金额")), QStringLiteral("1234.5"));
  EXPECT_EQ(AllRows(*source).at(1), QStringLiteral("||||"));
  // Day 45356 is 2024-03-05 and the fraction .25 is six hours. The time is given although the
  // cell's own format shows the date alone.
  EXPECT_EQ(source->CellText(2, QStringLiteral("日期")), QStringLiteral("2024-03-05 06:00:00"));
  EXPECT_EQ(source->CellText(2, QStringLiteral("金额")), QStringLiteral("#DIV/0!"));
  // An unknown column or sheet is an error, not an empty text.
  EXPECT_THROW(source->CellText(0, QStringLiteral("备注")), plat::FileError);
  EXPECT_THROW(source->SelectSheet(QStringLiteral("Sheet9")), plat::FileError);
}

TEST_F(SheetReader, Reads1904DatesAndSheetsInWorkbookOrderWithAbsoluteTargets) {
  // These rows and cells carry no r attribute, so their positions follow from their order. In the
  // 1904 date system day 43894 is day 43894 + 1462 = 45356 of the 1900 system, which is
  // 2024-03-05.
  QMap<QString, QByteArray> parts = OneSheetPackage(
      "<row><c t=\"inlineStr\"><is><t>日期</t></is></c></row><row><c s=\"1\"><v>43894</v></c></row>", {},
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>", true);
  // Inserting under an existing key replaces the helper's part. This one writes date1904 as "true"
  // instead of "1", binds the relationships namespace to the prefix x instead of r, and lists the
  // sheet with the higher sheetId first.
  parts.insert(
      QStringLiteral("xl/workbook.xml"),
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:x=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr "
      "date1904=\"true\"/><sheets><sheet name=\"后\" sheetId=\"2\" x:id=\"rId9\"/><sheet name=\"前\" "
      "sheetId=\"1\" x:id=\"rId1\"/></sheets></workbook>");
  // One target starts with a slash and counts from the package root; the other is relative to the
  // folder of workbook.xml. Both must lead to their sheet.
  parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"http://x/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId9\" Type=\"http://x/worksheet\" Target=\"worksheets/other.xml\"/>"
               "<Relationship Id=\"rId3\" Type=\"http://x/styles\" Target=\"styles.xml\"/></Relationships>");
  parts.insert(QStringLiteral("xl/worksheets/other.xml"),
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/>"
               "</worksheet>");
  const QString path = Path("epoch.xlsx");
  WritePackage(path, parts);

  auto source = SheetSource::Open(path);
  EXPECT_EQ(source->SheetNames(), (QStringList{QStringLiteral("后"), QStringLiteral("前")}));
  source->SelectSheet(QStringLiteral("后"));
  // A sheet without rows can be selected and is simply empty. The same source then switches to the
  // other sheet.
  EXPECT_TRUE(source->ColumnNames().isEmpty());
  EXPECT_EQ(source->RecordCount(), 0);
  source->SelectSheet(QStringLiteral("前"));
  EXPECT_EQ(AllRows(*source), QStringList{QStringLiteral("2024-03-05")});
}

TEST_F(SheetReader, ReadsLibxlsxwriterWorkbooksWithSharedAndInlineStrings) {
  for (const bool constantMemory : {false, true}) {  // constant memory writes inline strings
    SCOPED_TRACE(constantMemory);
    const QString path = Path(constantMemory ? "inline.xlsx" : "shared.xlsx");
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = nullptr;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "收入单");
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy/mm/dd hh:mm");
    lxw_format* builtIn = workbook_add_format(book);
    // Format 14 is built in and has no format string in the file, so the reader must know from the
    // number that it is a date.
    format_set_num_format_index(builtIn, 14);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    // Cells are written row by row from the top: in constant memory mode libxlsxwriter flushes a
    // row once a later one begins, and it cannot be written to afterwards.
    worksheet_write_string(sheet, 0, 0, "开单日期", nullptr);
    worksheet_write_string(sheet, 0, 1, "收入金额", nullptr);
    worksheet_write_string(sheet, 0, 2, "记账日期", nullptr);
    worksheet_write_string(sheet, 0, 3, "收入金额", nullptr);
    lxw_datetime when = {2024, 3, 5, 9, 30, 0};
    worksheet_write_datetime(sheet, 1, 0, &when, dateFormat);
    worksheet_write_number(sheet, 1, 1, 1234567.891, money);
    worksheet_write_number(sheet, 1, 2, 45356, builtIn);
    // As a double this sum is 0.30000000000000004; the text expected back is 0.3.
    worksheet_write_number(sheet, 1, 3, 0.1 + 0.2, nullptr);
    // Two spaces are content: they must come back untrimmed, and they make this row a record.
    worksheet_write_string(sheet, 2, 1, "  ", nullptr);
    // Closing writes the file and frees the workbook, so it has to come before the reader opens
    // the path.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    auto source = SheetSource::Open(path);
    source->SelectSheet(QStringLiteral("收入单"));
    // The second 收入金额 gets a 1 appended; otherwise a lookup by name could not tell the two columns
    // apart.
    EXPECT_EQ(source->ColumnNames(), (QStringList{QStringLiteral("开单日期"), QStringLiteral("收入金额"),
                                                  QStringLiteral("记账日期"), QStringLiteral("收入金额1")}));
    // Values come back in one fixed form, not as the cell shows them: the date loses its slashes
    // and gains seconds, and the amount keeps its third decimal and has no thousands separators.
    EXPECT_EQ(AllRows(*source), (QStringList{QStringLiteral("2024-03-05 09:30:00|1234567.891|2024-03-05|0.3"),
                                             QStringLiteral("|  ||")}));
  }
}

TEST_F(SheetReader, ReadsBiff8WorkbooksOfOurOwnWriter) {
  plat::exporter::Biff8Workbook book;
  const int plain = book.AddStyle({});
  plat::exporter::Biff8Workbook::Style dateStyle;
  dateStyle.numberFormat = QStringLiteral("yyyy-mm-dd");
  const int date = book.AddStyle(dateStyle);
  // This sheet stays empty, yet it must appear in the list of names, ahead of the filled one.
  book.AddSheet(QStringLiteral("空表"));
  const int sheet = book.AddSheet(QStringLiteral("往来单位"));
  book.WriteText(sheet, 0, 0, QStringLiteral("单位编号"), plain);
  book.WriteText(sheet, 0, 1, QStringLiteral("单位名称"), plain);
  book.WriteText(sheet, 0, 2, QStringLiteral("开单日期"), plain);
  book.WriteText(sheet, 0, 3, QStringLiteral("金额"), plain);
  book.WriteText(sheet, 1, 0, QStringLiteral("K-01"), plain);
  book.WriteText(sheet, 1, 1, QStringLiteral("上海“新”公司's"), plain);
  book.WriteNumber(sheet, 1, 2, 45356, date);
  book.WriteNumber(sheet, 1, 3, -50.25, plain);
  // Row 2 is skipped, so it must come back as a blank record between the two filled ones.
  book.WriteNumber(sheet, 3, 3, 7, plain);
  const QString path = Path("book.xls");
  WriteBytes(path, book.FileBytes());

  auto source = SheetSource::Open(path);
  EXPECT_EQ(source->SheetNames(), (QStringList{QStringLiteral("空表"), QStringLiteral("往来单位")}));
  source->SelectSheet(QStringLiteral("往来单位"));
  EXPECT_EQ(AllRows(*source), (QStringList{QStringLiteral("K-01|上海“新”公司's|2024-03-05|-50.25"),
                                           QStringLiteral("|||"), QStringLiteral("|||7")}));
}

// A text too long for one record is continued in the records after it; the
// reader gives the whole text back or refuses the workbook, never a garbled one.
TEST_F(SheetReader, LongBiff8TextsComeBackWholeOrTheWorkbookIsRefused) {
  struct Case {
    int length;
    bool read;  // FreeXL reads it whole; otherwise the workbook must be refused
  };
  // FreeXL reads a text continued once (4,000 characters and more) but not one
  // continued over three or more records.
  for (const Case& c :
       {Case{100, true}, Case{5000, true}, Case{9000, false}, Case{20000, false}, Case{30000, false}}) {
    const int length = c.length;
    SCOPED_TRACE(length);
    QString text;
    // 汉 does not fit in one byte, so the text is stored with two bytes per character. A BIFF8
    // record holds at most 8224 bytes of data: 5000 characters take 10,000 bytes and spread over
    // two records, 9000 take 18,000 and need three.
    for (int i = 0; i < length; ++i) text += QChar(i % 2 == 0 ? u'汉' : u'a');
    plat::exporter::Biff8Workbook book;
    const int plain = book.AddStyle({});
    const int sheet = book.AddSheet(QStringLiteral("长文本"));
    book.WriteText(sheet, 0, 0, QStringLiteral("备注"), plain);
    book.WriteText(sheet, 1, 0, text, plain);
    // A text after the long one shows whether the reader found the right place to go on.
    book.WriteText(sheet, 2, 0, QStringLiteral("之后"), plain);
    const QString path = Path("long.xls");
    WriteBytes(path, book.FileBytes());
    // The refusal may come from Open or from SelectSheet, so both stand inside the try. Each
    // branch checks c.read, so a text that is read against expectation fails the test just as an
    // unexpected refusal does.
    try {
      auto source = SheetSource::Open(path);
      source->SelectSheet(QStringLiteral("长文本"));
      EXPECT_TRUE(c.read);
      EXPECT_TRUE(source->CellText(0, QStringLiteral("备注")) == text);  // no print of a long text
      EXPECT_EQ(source->CellText(1, QStringLiteral("备注")), QStringLiteral("之后"));
    } catch (const plat::FileError& e) {
      EXPECT_FALSE(c.read) << e.what();
      // The refusal must name the sheet, which is called 长文本.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("长文本"))) << e.what();
    }
  }
}

TEST_F(SheetReader, RefusesFilesItCannotRead) {
  // An encrypted Office package is an OLE2 container with an EncryptedPackage stream.
  QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // The signature and these zeros fill the 512-byte header, so the stream name starts the next
  // sector. It is UTF-16, and its length of 32 is given because the first zero byte would
  // otherwise end the literal. The file has no usable directory or chains: the signature and the
  // name have to be enough to recognise it.
  encrypted += QByteArray(504, '\0');
  encrypted += QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  encrypted += QByteArray(512, '\0');
  WriteBytes(Path("locked.xlsx"), encrypted);

  QMap<QString, QByteArray> binary;
  binary.insert(QStringLiteral("xl/workbook.bin"), QByteArray(16, '\x01'));
  WritePackage(Path("binary.xlsb"), binary);
  WriteBytes(Path("text.xls"), "单位编号,单位名称\n");
  // The ZIP signature followed by junk must be reported as unreadable, unlike the plain text
  // above, which is no workbook at all.
  WriteBytes(Path("broken.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'));
  // The c element is never closed. The ZIP and the other parts are well formed, so the damage lies
  // in the sheet part alone.
  QMap<QString, QByteArray> badXml = OneSheetPackage("<row><c><v>1</v></row>");
  WritePackage(Path("badxml.xlsx"), badXml);

  struct Case {
    const char* file;
    const char* message;
  };
  // Each message differs, so a file refused for the wrong reason fails too. No file is written for
  // missing.xlsx.
  const Case cases[] = {
      {"locked.xlsx", "工作簿已加密"},  {"binary.xlsb", "不支持二进制格式的工作簿"},
      {"text.xls", "不是Excel工作簿"},  {"broken.xlsx", "无法读取工作簿"},
      {"missing.xlsx", "无法打开文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      SheetSource::Open(Path(c.file));
      // Reached when Open returns instead of throwing. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "opened";
    } catch (const plat::FileError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
    }
  }
  // Open must succeed here, as the sheet's XML is not parsed until the sheet is selected; the
  // error belongs to SelectSheet.
  auto source = SheetSource::Open(Path("badxml.xlsx"));
  EXPECT_THROW(source->SelectSheet(QStringLiteral("数据")), plat::FileError);
}

}  // namespace
}  // namespace sheettest
