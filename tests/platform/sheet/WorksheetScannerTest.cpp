// The worksheet scanner against the XML reader: a table of sheet parts that
// both must read to the same grid (or refuse with the same message), the
// parts the scanner must leave to the XML reader, and each part read through
// a whole package as the import reads it. And numbers stored as they stand
// only where their plain form reads the same.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "SheetFiles.h"
#include "platform/base/AppException.h"
#include "platform/sheet/CellNumberFormat.h"
#include "platform/sheet/CellValues.h"
#include "platform/sheet/SheetSource.h"
#include "platform/sheet/WorksheetScanner.h"
#include "platform/sheet/WorksheetXmlReader.h"

namespace sheettest {
namespace {

using plat::sheet::CellValues;
using plat::sheet::SheetGrid;

// The shared string list the direct reads use: 0 编号, 1 名称, 2 a&b, 3 empty. The empty string stands
// last so that a test can tell a number naming an empty string (no value) from the first number
// past the list (a refusal). Tests count on these numbers, so add new strings with care: a fifth
// one would make number 4 valid.
const QStringList kShared = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("a&b"),
                             QString()};
// The same four strings as kShared, in the same order, for reads through a package. Change both
// together: the expected answer is built from kShared, the package reads this, and a difference
// would show up as a reader's fault.
const QByteArray kSharedXml = "<si><t>编号</t></si><si><t>名称</t></si><si><t>a&amp;b</t></si><si><t/></si>";
// Style 1 shows dates.
const QByteArray kStylesXml = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";

// The flags go by style number and match kStylesXml: style 0 no date, style 1 a date. So 45356
// under s="1" reads as 2024-03-05, and without a style as the number.
CellValues ScanValues() { return CellValues(kShared, {false, true}, false); }

// Ends inside the open sheetData, so a case can use it alone as a part cut short. The x14ac prefix
// has to be declared here because rows carry x14ac:dyDescent, and the scanner leaves a part with
// an undeclared prefix to the XML reader. The dimension A1:E9 does not set the grid's size: cases
// below read as 1x2 or 6x5 under it.
const QByteArray kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
    "<dimension ref=\"A1:E9\"/><sheetData>";
const QByteArray kSheetTail = "</sheetData></worksheet>";

// The rows may hold more than rows, as long as the tail still fits: one case closes sheetData,
// adds an extLst and opens a second sheetData for the tail to close.
QByteArray SheetPart(const QByteArray& rows) { return kSheetHead + rows + kSheetTail; }

// Every filled row of a grid as "row: cell|cell|...", or the message it was refused with.
QStringList DumpGrid(const std::function<SheetGrid()>& read) {
  // Only a FileError becomes a line to compare; an exception of another type leaves this function
  // and fails the test.
  try {
    const SheetGrid grid = read();
    // The size comes first, so that an empty grid still dumps as "0x0" and two grids with the same
    // filled rows but different bounds do not compare equal.
    QStringList lines{QStringLiteral("%1x%2").arg(grid.RowCount()).arg(grid.ColumnCount())};
    // Rows without a value are left out but the others keep their numbers, so a gap shows: rows 0,
    // 4 and 5 of a 6x5 grid give three lines.
    for (const int row : grid.FilledRows())
      lines << QString::number(row) + ": " + grid.RowTexts(row).join('|');
    return lines;
  } catch (const plat::FileError& e) {
    // The scan tests look for this prefix in the first line to see a refusal. A grid's dump starts
    // with its row count, so the two cannot be mixed up.
    return {QStringLiteral("refused: ") + e.Message()};
  }
}

// Gives the answer the scanner is measured against. The name "sheet" ends up in the message for a
// damaged part, so expected refusals quote it.
QStringList ReadByXmlReader(const QByteArray& part) {
  return DumpGrid(
      [&] { return plat::sheet::ReadWorksheetXml(part, QStringLiteral("sheet"), ScanValues(), [] {}); });
}

// The same rows and the same refusal as the XML reader's, through a package.
QStringList ReadThroughPackage(const QString& path, const QByteArray& part) {
  // The sheet is made without rows and then replaced as a whole, so that the part's own
  // declaration, byte order mark and faulty bytes reach the source just as the case wrote them.
  auto parts = OneSheetPackage("", kSharedXml, kStylesXml);
  parts[QStringLiteral("xl/worksheets/sheet1.xml")] = part;
  WritePackage(path, parts);
  // Stands outside the try: a fault in the sheet part is expected when the sheet is selected, and
  // a FileError already on opening would fail the test instead of passing as a refusal.
  auto source = plat::sheet::SheetSource::Open(path);
  try {
    source->SelectSheet(source->SheetNames().value(0));
  } catch (const plat::FileError& e) {
    return {QStringLiteral("refused: ") + e.Message()};
  }
  QStringList lines{source->ColumnNames().join('|')};
  for (const int record : source->FilledRecords()) {
    QStringList cells;
    // Cells are asked for by column name, which works for repeated headers too, since
    // MakeColumnNames numbers the copies apart.
    for (const QString& column : source->ColumnNames()) cells << source->CellText(record, column);
    lines << QString::number(record) + ": " + cells.join('|');
  }
  return lines;
}

// Turns the XML reader's grid into what a source should show for it: grid row 0 becomes the column
// names, and row r becomes record r - 1. The part goes by its path in the package here, because a
// refusal quotes that name and would otherwise differ from the source's.
QStringList ExpectedThroughPackage(const QByteArray& part) {
  try {
    const SheetGrid grid =
        plat::sheet::ReadWorksheetXml(part, QStringLiteral("xl/worksheets/sheet1.xml"), ScanValues(), [] {});
    // A grid without rows has no row 0 to ask for, so the names are then made from an empty
    // header.
    const QStringList columns =
        plat::sheet::MakeColumnNames(grid.RowCount() ? grid.RowTexts(0) : QStringList());
    QStringList lines{columns.join('|')};
    for (const int row : grid.FilledRows()) {
      // Row 0 is already in the names. A grid line "4: 3|||4|5" becomes "3: 3|||4|5", the
      // numbering FilledRecords uses.
      if (row > 0) lines << QString::number(row - 1) + ": " + grid.RowTexts(row).join('|');
    }
    return lines;
  } catch (const plat::FileError& e) {
    return {QStringLiteral("refused: ") + e.Message()};
  }
}

struct ScanCase {
  // Also the key by which TheTableComparesRealReadings finds a case, so a case renamed here must
  // be renamed there.
  const char* name;
  // Bytes and not text, since some cases hold sequences that are not UTF-8 or declare another
  // encoding.
  QByteArray part;
  bool scanned;  // false: left to the XML reader
};

// The true cases are those the scanner must settle itself, and a refusal settles a part too:
// shared string 99 of a list of four, row 1048577 (one past the last, 1048576) and column XFE (one
// past XFD). In the false cases it must neither finish nor refuse, whether the XML reader then
// reads the part, as with CDATA, or refuses it, as with crossed end tags. Keep one oddity to a
// false case, or another one may be what turns the scanner away.
QList<ScanCase> ScanCases() {
  return {
      {"numbers, shared and inline strings, dates, booleans, errors, formulas",
       SheetPart(
           "<row r=\"1\" spans=\"1:5\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
           "<c r=\"B1\" t=\"s\"><v> 1 </v></c><c r=\"C1\" t=\"inlineStr\"><is><t>北京</t></is></c>"
           "<c r=\"D1\" t=\"s\"><v>2</v></c><c r=\"E1\" t=\"s\"><v>3</v></c></row>"
           "<row r=\"2\"><c r=\"A2\"><v>12</v></c><c r=\"B2\"><v>12.50</v></c><c r=\"C2\"><v>1e5</v></c>"
           "<c r=\"D2\"><v>-0</v></c><c r=\"E2\"><v> 7 </v></c></row>"
           "<row r=\"3\"><c r=\"A3\"><v>0.00001</v></c><c r=\"B3\" s=\"1\"><v>45356.25</v></c>"
           "<c r=\"C3\" t=\"b\"><v>1</v></c><c r=\"D3\" t=\"e\"><v>#N/A</v></c>"
           "<c r=\"E3\" t=\"str\"><f t=\"shared\" ref=\"E3:E4\" "
           "si=\"0\">SUM(<v>9</v>A1)</f><v>3</v></c></row>"
           "<row r=\"4\"><c r=\"A4\" t=\"d\"><v>2024-03-05T10:20:00</v></c><c "
           "r=\"B4\"><v>1234567890123456</v>"
           "</c><c r=\"C4\"><v>abc</v></c><c r=\"D4\" s=\"1\"><v>45356</v></c><c "
           "r=\"E4\"><v>-0.5</v></c></row>"),
       true},
      {"entities and character references in texts and attributes",
       SheetPart("<row r=\"1\"><c r=\"&#65;1\" "
                 "t=\"str\"><v>a&amp;b&lt;&gt;&quot;&apos;&#20013;&#x6587;&#x1F600;</v></c>"
                 "<c r=\"B1\" t=\"inlineStr\"><is><t>&#xe9;t&#233;</t></is></c></row>"),
       true},
      {"rich text runs, kept spaces and phonetic runs",
       SheetPart(
           "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"11\"/></rPr><t>单位</t></r>"
           "<r><t xml:space=\"preserve\"> 名称 </t></r><rPh sb=\"0\" eb=\"1\"><t>DANWEI</t></rPh>"
           "<phoneticPr fontId=\"1\"/></is></c></row>"),
       true},
      {"rows and cells without their r attribute",
       SheetPart(
           "<row><c><v>1</v></c><c><v>2</v></c></row><row r=\"5\"><c><v>3</v></c><c r=\"D5\"><v>4</v></c>"
           "<c><v>5</v></c></row><row><c r=\"\"><v>6</v></c></row>"),
       true},
      {"empty values, self-closed cells and rows",
       SheetPart("<row r=\"1\"><c r=\"A1\"/><c r=\"B1\" t=\"b\"/><c r=\"C1\"><v/></c><c r=\"D1\" "
                 "t=\"str\"><v></v></c>"
                 "<c r=\"E1\" t=\"inlineStr\"><is/></c></row><row r=\"2\"/><row r=\"3\"><c r=\"A3\" s=\"1\"/>"
                 "<c r=\"B3\" t=\"s\"><v>3</v></c><c r=\"C3\" t=\"inlineStr\"><is><t/></is></c></row>"),
       true},
      {"single quotes and white space inside tags",
       SheetPart("<row r='1' spans = '1:3' ><c r='A1' t='str' ><v>it's \"x\"</v ></c ><c\n r=\"B1\"\t/>"
                 "<c r='C1'><v>\t7\n</v></c></row>"),
       true},
      {"line breaks between elements and inside a text",
       SheetPart("\r\n<row r=\"1\">\r\n  <c r=\"A1\" t=\"str\"><v>a\nb\tc</v></c>\r\n</row>\r\n"), true},
      {"every element under a declared prefix",
       "<?xml version=\"1.0\"?><x:worksheet "
       "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
       "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>金额</x:t></x:is></x:c></x:row>"
       "<x:row r=\"2\"><x:c r=\"A2\"><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>",
       true},
      {"prefixes declared inside the sheet, after its cells",
       SheetPart(
           "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><extLst><ext uri=\"{78C0D931}\" "
           "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:dataValidations "
           "count=\"0\" xml:lang=\"zh\"/></ext></extLst><sheetData>"),
       true},
      {"a byte order mark and no declaration",
       "\xEF\xBB\xBF<worksheet><sheetData><row><c t=\"str\"><v>一</v></c></row></sheetData></worksheet>",
       true},
      {"a shared string the list lacks", SheetPart("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>"),
       true},
      {"a row beyond the sheet's bounds", SheetPart("<row r=\"1048577\"><c><v>1</v></c></row>"), true},
      {"a cell beyond the sheet's bounds", SheetPart("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), true},
      // Left to the XML reader, which reads them or refuses them as it always did.
      {"a prefix never declared", SheetPart("<x:row r=\"1\"><c r=\"A1\"><v>1</v></c></x:row>"), false},
      {"CDATA", SheetPart("<row r=\"1\"><c r=\"A1\" t=\"str\"><v><![CDATA[1<2 & 3]]></v></c></row>"), false},
      {"a comment", SheetPart("<row r=\"1\"><!-- made by hand --><c r=\"A1\"><v>1</v></c></row>"), false},
      {"a document type",
       "<?xml version=\"1.0\"?><!DOCTYPE worksheet><worksheet><sheetData><row><c><v>1</v></c></row>"
       "</sheetData></worksheet>",
       false},
      {"a processing instruction", SheetPart("<row r=\"1\"><?hint x?><c r=\"A1\"><v>1</v></c></row>"), false},
      {"another encoding declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData><row><c "
       "t=\"str\"><v>\xE9</v></c>"
       "</row></sheetData></worksheet>",
       false},
      {"a carriage return inside a kept text",
       SheetPart("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\r\nb</v></c></row>"), false},
      {"a reference to a line break",
       SheetPart("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a&#10;b</v></c></row>"), false},
      {"an entity the document does not define",
       SheetPart("<row r=\"1\"><c r=\"A1\"><v>&nbsp;</v></c></row>"), false},
      {"an element inside a value", SheetPart("<row r=\"1\"><c r=\"A1\"><v>1<b/>2</v></c></row>"), false},
      {"a cell inside a cell",
       SheetPart("<row r=\"1\"><c r=\"A1\"><c r=\"B1\"><v>1</v></c><v>2</v></c></row>"), false},
      {"an end tag that closes another element", SheetPart("<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>"),
       false},
      {"an attribute written twice", SheetPart("<row r=\"1\"><c r=\"A1\" r=\"B1\"><v>1</v></c></row>"),
       false},
      {"attributes not parted by a space", SheetPart("<row r=\"1\"><c r=\"A1\"t=\"str\"><v>1</v></c></row>"),
       false},
      {"bytes that are not UTF-8", SheetPart("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xC3\x28</v></c></row>"),
       false},
      {"a control character", SheetPart("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\x01</v></c></row>"), false},
      {"a part cut short", kSheetHead + "<row r=\"1\"><c r=\"A1\"><v>1</v>", false},
      {"text after the root element", SheetPart("<row><c><v>1</v></c></row>") + "x", false},
  };
}

// Holds each part to the XML reader's dump twice: first the scanner alone, in blocks of several
// sizes, then the whole way through a package. The second check covers the hand-over, which the
// scanner alone cannot show.
TEST(WorksheetScanner, ReadsEverySheetAsTheXmlReaderDoesOrLeavesItToIt) {
  QTemporaryDir dir;
  for (const ScanCase& c : ScanCases()) {
    SCOPED_TRACE(c.name);
    const QStringList byXml = ReadByXmlReader(c.part);
    // Handed over whole, and in blocks that cut every element, name, text,
    // reference and UTF-8 sequence somewhere.
    for (const qsizetype block : {0, 1, 2, 3, 5, 64}) {
      SCOPED_TRACE(block);
      // Set inside the lambda and read after it. When Scan throws, the assignment is never reached
      // and this stays false, which is why a refusal is looked for in the dump.
      bool scanned = false;
      const QStringList byScanner = DumpGrid([&] {
        SheetGrid grid = ScanValues().NewGrid();
        scanned = plat::sheet::WorksheetScanner(ScanValues(), [] {}).Scan(c.part, grid, block);
        return grid;
      });
      const bool refused = byScanner.value(0).startsWith(QStringLiteral("refused"));
      // Finishing and refusing both count as the scanner's own answer. For a part it must leave
      // alone, a refusal would be as wrong as a reading, since the XML reader has the last word
      // there.
      EXPECT_EQ(scanned || refused, c.scanned);
      // After Scan returned false the grid may hold the rows read up to that point, so it is not
      // compared.
      if (c.scanned) {
        EXPECT_EQ(byScanner, byXml);
      }
    }
    // Runs for the false cases too: there the source has to come to the XML reader's answer
    // although the scanner gave none. The one file name can be used again because the source is
    // gone when ReadThroughPackage returns.
    EXPECT_EQ(ReadThroughPackage(dir.filePath(QStringLiteral("case.xlsx")), c.part),
              ExpectedThroughPackage(c.part));
  }
}

TEST(WorksheetScanner, ReadsSharedStringsAsTheXmlReaderDoesOrLeavesThemToIt) {
  const QByteArray head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"9\" uniqueCount=\"9\">";
  struct StringsCase {
    const char* name;
    QByteArray part;
    bool scanned;
    // Filled in for the false cases too, to pin what a caller gets from the XML reader there: an
    // item inside an item gives the single string "ab", and the "c" after the inner item is
    // dropped.
    QStringList strings;  // as the XML reader reads them
  };
  const QList<StringsCase> cases = {
      {"plain, rich and phonetic runs, kept spaces, references, empty items",
       head + "<si><t>编号</t></si><si><r><rPr><b/></rPr><t>单位</t></r><r><t xml:space=\"preserve\"> 名称 "
              "</t></r>"
              "<rPh sb=\"0\" eb=\"2\"><t>DANWEI</t></rPh><phoneticPr "
              "fontId=\"1\"/></si><si><t>a&amp;b&#x4E2D;</t></si>"
              "<si/><si><t/></si><si><t>x\ny</t></si></sst>",
       true,
       {"编号", "单位 名称 ", "a&b中", "", "", "x\ny"}},
      {"every element under a declared prefix",
       "<x:sst "
       "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:si><x:t>金额</x:t></x:si>"
       "</x:sst>",
       true,
       {"金额"}},
      {"CDATA", head + "<si><t><![CDATA[<b>]]></t></si></sst>", false, {"<b>"}},
      {"an item in an item", head + "<si><t>a</t><si><t>b</t></si><t>c</t></si></sst>", false, {"ab"}},
      {"markup in a text", head + "<si><t>a<b/>c</t></si></sst>", false, {"ac"}},
  };
  for (const StringsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList byXml = plat::sheet::ReadSharedStringsXml(c.part, QStringLiteral("sst"), [] {});
    // The XML reader is held to the strings written out above before it serves as the measure, so
    // that two readers with the same mistake do not pass.
    EXPECT_EQ(byXml, c.strings);
    for (const qsizetype block : {0, 1, 3, 64}) {
      SCOPED_TRACE(block);
      // The scanner fills this list through the reference it was given, so each block size starts
      // with a fresh one; strings left from the round before would add to the count.
      QStringList strings;
      const bool scanned = plat::sheet::WorksheetScanner(strings, [] {}).ScanStrings(c.part, block);
      EXPECT_EQ(scanned, c.scanned);
      // A scan that gave up may have added some strings already, so the list only means something
      // when the scanner finished.
      if (c.scanned) {
        EXPECT_EQ(strings, byXml);
      }
    }
  }
}

// A cell names a shared string by its number: the list's own numbers read,
// any other is refused, by either reader (they share the rule, so each is
// held to the answer, not to the other).
TEST(WorksheetScanner, ASharedStringNumberOutsideTheListIsRefusedByBothReaders) {
  const QString missing = QStringLiteral("refused: 工作簿内容损坏：共享字符串编号%1不存在");
  // The list has four strings, so 3 is the last valid number and 4 the first refused. 2147483648
  // is one more than a 32-bit int holds: the message must quote it as written, not wrapped to a
  // negative number.
  const struct Case {
    QByteArray number;
    QStringList expected;
  } cases[] = {
      {"0", {"1x1", "0: 编号"}},
      {"2", {"1x1", "0: a&b"}},
      {"3", {"0x0"}},  // the last string, empty: no value
      {"4", {missing.arg("4")}},
      {"5", {missing.arg("5")}},
      {"-1", {missing.arg("-1")}},
      {"2147483648", {missing.arg("2147483648")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number.constData());
    const QByteArray part = SheetPart("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" + c.number + "</v></c></row>");
    EXPECT_EQ(ReadByXmlReader(part), c.expected);
    EXPECT_EQ(DumpGrid([&] {
                SheetGrid grid = ScanValues().NewGrid();
                // For a refused number Scan throws before this expectation is looked at, and the
                // dump carries the check. For the others it makes sure that the scanner read the
                // part itself.
                EXPECT_TRUE(plat::sheet::WorksheetScanner(ScanValues(), [] {}).Scan(part, grid, 7));
                return grid;
              }),
              c.expected);
  }
}

// A formula cell is read by the result the workbook holds for it; one the
// workbook holds no result for (programs that write formulas without
// computing them leave <v> out or empty) is marked, never read as an empty
// cell, and its row counts as filled. By both readers and through a package.
TEST(WorksheetScanner, AFormulaWithoutItsResultIsMarkedByBothReaders) {
  // What counts as a result depends on the type. In a cell without t an empty <v> and a missing
  // one both mean that no result is held. In a t="str" cell an empty <v> is a result, the empty
  // text, and only a missing one is marked. Without an <f> nothing is marked.
  const struct Case {
    const char* name;
    QByteArray cell;
    const char* text;
    bool withoutValue;
  } cases[] = {
      {"an empty value", "<c r=\"B2\"><f>1.1*3</f><v></v></c>", "", true},
      {"a self-closed value", "<c r=\"B2\" s=\"0\"><f>1.1*3</f><v/></c>", "", true},
      {"no value at all", "<c r=\"B2\"><f>1.1*3</f></c>", "", true},
      {"no value of a text formula", "<c r=\"B2\" t=\"str\"><f>A2</f></c>", "", true},
      {"a number kept", "<c r=\"B2\"><f>1.1*3</f><v>3.3</v></c>", "3.3", false},
      {"a shared formula's number", "<c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>10.01</v></c>", "10.01", false},
      {"an empty text kept", "<c r=\"B2\" t=\"str\"><f>\"\"</f><v></v></c>", "", false},
      {"an error kept", "<c r=\"B2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>", "#DIV/0!", false},
      {"an empty cell without formula", "<c r=\"B2\"><v></v></c>", "", false},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header 编号 | 名称 (shared strings 0 and 1); the data row holds the cell alone.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row><row r=\"2\">";
    // Plain, the scanner reads it; with a comment, the XML reader does.
    for (const QByteArray& note : {QByteArray(), QByteArray("<!-- x -->")}) {
      SCOPED_TRACE(note.isEmpty() ? "scanner" : "XML reader");
      // The comment goes between the row's start and the cell, so the cell's own bytes are the
      // same for both readers. In the package read below, the same part makes the source use one
      // reader or the other.
      const QByteArray part = SheetPart(rows + note + c.cell + "</row>");
      SheetGrid grid = ScanValues().NewGrid();
      if (note.isEmpty()) {
        // An assertion, not an expectation: had the scanner left the part alone, the checks below
        // would look at an unfinished grid.
        ASSERT_TRUE(plat::sheet::WorksheetScanner(ScanValues(), [] {}).Scan(part, grid, 5));
      } else {
        grid = plat::sheet::ReadWorksheetXml(part, QStringLiteral("sheet"), ScanValues(), [] {});
      }
      // The grid counts from 0, so row 1, column 1 is B2, the place every case's cell names.
      EXPECT_EQ(grid.WithoutValue(1, 1), c.withoutValue);
      EXPECT_EQ(grid.Cell(1, 1), QString::fromUtf8(c.text));

      auto parts = OneSheetPackage("", kSharedXml, kStylesXml);
      parts[QStringLiteral("xl/worksheets/sheet1.xml")] = part;
      const QString path = dir.filePath(QStringLiteral("formula.xlsx"));
      WritePackage(path, parts);
      auto source = plat::sheet::SheetSource::Open(path);
      source->SelectSheet(source->SheetNames().value(0));
      const QString column = QStringLiteral("名称");
      EXPECT_EQ(source->WithoutValue(0, column), c.withoutValue);
      // The data row has no A2 at all. A cell that is not there must not be marked, nor may the
      // mark of B2 spread over its row.
      EXPECT_FALSE(source->WithoutValue(0, QStringLiteral("编号")));
      EXPECT_EQ(source->CellText(0, column), QString::fromUtf8(c.text));
      // Record 0 lies below the header in sheet row 2, and 名称 is the second column.
      EXPECT_EQ(source->CellPlace(0, column), QStringLiteral("B2"));
      // A marked cell fills its row although its text is empty. The two cases with neither mark
      // nor text leave the row unfilled, and the source then has no filled records.
      const bool filled = c.withoutValue || *c.text != 0;
      EXPECT_EQ(source->FilledRecords(), filled ? std::vector<int>{0} : std::vector<int>{});
    }
  }
}

// A workbook that asks for its formulas to be computed when it is opened
// (as libxlsxwriter writes them, each with the result 0) holds no result for
// any of them; once a spreadsheet program saved it, the flag is gone and its
// results are read.
TEST(WorksheetScanner, FormulasOfAWorkbookToBeComputedOnOpeningHoldNoResult) {
  QTemporaryDir dir;
  for (const bool stale : {true, false}) {
    SCOPED_TRACE(stale);
    auto parts = OneSheetPackage(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c "
        "r=\"A2\"><f>1.1*3</f><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>7</v></c></row>",
        kSharedXml, kStylesXml);
    if (stale) {
      // Needs the closing </sheets> in the package's workbook part. Were it not found, replace
      // would change nothing and the stale round would fail at the first check below.
      parts[QStringLiteral("xl/workbook.xml")].replace(
          "</sheets>", "</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/>");
    }
    const QString path = dir.filePath(QStringLiteral("calc.xlsx"));
    WritePackage(path, parts);
    auto source = plat::sheet::SheetSource::Open(path);
    source->SelectSheet(source->SheetNames().value(0));
    const QString column = QStringLiteral("编号");
    // The formula cell holds <v>0</v> in both rounds. With the flag that 0 is no result, so the
    // cell is marked and its text empty; without it the text is "0".
    EXPECT_EQ(source->WithoutValue(0, column), stale);
    EXPECT_EQ(source->CellText(0, column), stale ? QString() : QStringLiteral("0"));
    // The 7 in row 3 has no formula, so the flag must not touch it.
    EXPECT_FALSE(source->WithoutValue(1, column));
    EXPECT_EQ(source->CellText(1, column), QStringLiteral("7"));
  }
}

// A long text is read as it comes: a cell's text is refused at its
// 32,768th character, long before its part ends, and a shared string keeps
// what a cell can take and one character more, its references and UTF-8
// sequences cut by the blocks read alike.
TEST(WorksheetScanner, ALongTextIsReadAsItComes) {
  for (const QByteArray type : {"inlineStr", "str"}) {
    SCOPED_TRACE(type.constData());
    SheetGrid grid = ScanValues().NewGrid();
    plat::sheet::WorksheetScanner scanner(ScanValues(), [] {});
    // Start and Feed are called directly, where other tests use Scan, because this part never
    // ends: the refusal has to come out of a Feed.
    scanner.Start(&grid, 0);
    // Opens cell C4 and stops inside its text, so everything fed afterwards belongs to that text.
    QByteArray head =
        kSheetHead + "<row r=\"4\"><c r=\"C4\" t=\"" + type + "\">" + (type == "str" ? "<v>" : "<is><t>");
    ASSERT_TRUE(scanner.Feed(head.constData(), head.size()));
    // One block is 65,536 characters, already past what a cell can take. The loop offers up to 64
    // of them, 4 MiB; a scanner that only gathered the text would get through all of them and
    // leave the refusal empty.
    const QByteArray block(64 << 10, 'x');
    QString refusal;
    try {
      for (int i = 0; i < 64 && refusal.isEmpty(); ++i) scanner.Feed(block.constData(), block.size());
    } catch (const plat::FileError& e) {
      refusal = e.Message();
    }
    // Row 3 and column 2, counted from 0, are the C4 of the head.
    EXPECT_EQ(refusal, SheetGrid::CellTooLongText(3, 2));
  }
  // A number cell's long value is kept whole, as the XML reader keeps it.
  const QByteArray number =
      SheetPart("<row r=\"1\"><c r=\"A1\"><v>" + QByteArray(3 << 20, '1') + "</v></c></row>");
  // Three MiB of digits in blocks of one MiB, so the value spans several blocks and has to be put
  // together again.
  EXPECT_EQ(DumpGrid([&] {
              SheetGrid grid = ScanValues().NewGrid();
              EXPECT_TRUE(plat::sheet::WorksheetScanner(ScanValues(), [] {}).Scan(number, grid, 1 << 20));
              return grid;
            }),
            ReadByXmlReader(number));

  // One repeat is 23 bytes: sequences of two, three and four bytes, a plain letter and two
  // references. As 23 divides neither block size below, the cuts fall at different places of the
  // repeat.
  QByteArray text;
  while (text.size() < (3 << 20)) text += "é&amp;中\xF0\x9F\x98\x80x&#x4E2D;";
  // Twelve bytes stand before the text. With blocks of 1 << 20 the first cut therefore comes
  // 1,048,564 bytes into it, 17 bytes into a repeat, which is right after the "&#" of the last
  // reference.
  const QByteArray part = "<sst><si><t>" + text + "</t></si><si><t>后</t></si></sst>";
  const QStringList byXml = plat::sheet::ReadSharedStringsXml(part, QStringLiteral("sst"), [] {});
  for (const qsizetype block : {qsizetype(0), qsizetype(1000003), qsizetype(1 << 20)}) {
    SCOPED_TRACE(block);
    QStringList strings;
    EXPECT_TRUE(plat::sheet::WorksheetScanner(strings, [] {}).ScanStrings(part, block));
    ASSERT_EQ(strings.size(), 2);
    // A repeat is 7 UTF-16 units, the emoji taking two. The 32,768 units kept are 4,681 repeats
    // and one é, so the cut does not split a surrogate pair. Changing the repeat may change that.
    EXPECT_EQ(strings[0], byXml[0].left(SheetGrid::kMaxCellText + 1));
    // Shows that the scanner passes over the rest of the first string without losing its place.
    EXPECT_EQ(strings[1], QStringLiteral("后"));
  }
  // Strings past the limit are not read: a fault after them goes unseen.
  QStringList strings;
  plat::sheet::WorksheetScanner limited(strings, [] {});
  limited.SetStringLimit(2);
  // The third string has markup in its text, which makes the scanner give up in the table above,
  // and the closing </sst> is missing as well. With a limit of two neither is reached, so the scan
  // succeeds. The empty <si/> counts as one of the two.
  EXPECT_TRUE(limited.ScanStrings("<sst><si><t>a</t></si><si/><si><t>c<b/></t></si>", 5));
  EXPECT_EQ(strings, (QStringList{"a", ""}));
}

// Random sheets of the usual shapes, written every way the XML allows, now
// and then with something only the XML reader reads: both readers give the
// same grid (or refusal) whatever the blocks the part comes in.
QByteArray RandomSheetPart(QRandomGenerator& random) {
  // Every entry has the same chance, so an entry written twice comes up twice as often: space()
  // gives nothing in two of five draws.
  const auto pick = [&](std::initializer_list<const char*> list) {
    return QByteArray(list.begin()[random.bounded(int(list.size()))]);
  };
  const auto space = [&] { return pick({"", "", " ", "  ", "\n\t"}); };
  // The leading space is fixed, since attributes not parted by one would send the part to the XML
  // reader. The value goes in unescaped, so callers must pass none that holds a quote, & or <.
  const auto attribute = [&](const QByteArray& name, const QByteArray& value) {
    const char quote = random.bounded(2) ? '"' : '\'';
    return " " + name + space() + "=" + space() + quote + value + quote;
  };
  // Entries are already written as XML, so a new one needs its & and < escaped. It must also keep
  // clear of what the scanner leaves alone, such as a carriage return, or far fewer parts get
  // compared.
  const auto text = [&] {
    return pick({"1", "12.50", "-0.25", " 7 ", "1e5", "0.00001", "K&amp;01", "&lt;&gt;&quot;&apos;",
                 "&#20013;&#x6587;", "北京", "\xF0\x9F\x98\x80", "a\tb\nc", "", "45356.25",
                 "2024-03-05T10:20:00", "TRUE", "#N/A"});
  };
  QByteArray rows;
  int row = 0;
  for (int r = 0; r < 8; ++r) {
    // The upper bound is excluded, so the step is 1 or 2: the sheets have gaps between rows, and
    // the written row numbers rise.
    row += random.bounded(1, 3);
    const bool rowRef = random.bounded(4) != 0;
    rows += "<row" + (rowRef ? attribute("r", QByteArray::number(row)) : QByteArray()) +
            (random.bounded(2) ? attribute("x14ac:dyDescent", "0.25") : QByteArray()) + space() + ">";
    int column = 0;
    for (int c = 0; c < 5; ++c) {
      column += random.bounded(1, 3);
      QByteArray cell = "<c";
      // A cell is given its reference only in a row that has one. A row without r is placed after
      // the row before it, which need not be the number counted here, so its cells would name
      // another row.
      if (rowRef && random.bounded(4) != 0) {
        cell += attribute("r", SheetGrid::ColumnLetters(column).toLatin1() + QByteArray::number(row));
      }
      const QByteArray type = pick({"", "", "s", "b", "str", "e", "d", "inlineStr", "n"});
      if (!type.isEmpty()) cell += attribute("t", type);
      // Style 2 is not in the list of two styles; both readers have to treat a number past the end
      // alike.
      if (random.bounded(3) == 0) cell += attribute("s", pick({"0", "1", "2"}));
      if (random.bounded(8) == 0) {
        rows += cell + space() + "/>";
        continue;
      }
      cell += space() + ">";
      if (random.bounded(5) == 0) cell += "<f>SUM(A1:A2)</f>";
      if (type == "inlineStr") {
        cell += "<is><r><rPr><b/></rPr><t>" + text() + "</t></r><r><t xml:space=\"preserve\"> " + text() +
                "</t></r>" + (random.bounded(2) ? "<rPh sb=\"0\" eb=\"1\"><t>PH</t></rPh>" : "") + "</is>";
      } else if (type == "s") {
        // 3 names the empty string, " 1" has a space to be trimmed, and 9 is not in the list: one
        // such cell makes the whole part a refusal, so messages get compared as well as grids.
        cell += "<v>" + pick({"0", "1", "2", "3", " 1", "9"}) + "</v>";
      } else {
        cell += random.bounded(8) == 0 ? QByteArray("<v/>") : "<v>" + text() + "</v>";
      }
      rows += cell + "</c" + space() + ">";
    }
    rows += "</row>";
    // Now and then something the scanner leaves to the XML reader.
    if (random.bounded(40) == 0)
      rows += pick({"<!-- note -->", "<?pi x?>", "<row><c t=\"str\"><v><![CDATA[<x>]]></v></c></row>"});
  }
  return SheetPart(rows);
}

TEST(WorksheetScanner, RandomSheetsReadAsTheXmlReaderReadsThem) {
  // A fixed seed gives one build the same 300 parts on every run, so a failure comes back. A draw
  // added or moved in RandomSheetPart changes the parts that follow it.
  QRandomGenerator random(20261218);
  int scannedParts = 0;
  for (int i = 0; i < 300; ++i) {
    const QByteArray part = RandomSheetPart(random);
    SCOPED_TRACE(part.toStdString());
    const QStringList byXml = ReadByXmlReader(part);
    // Half of the parts are handed over whole, the others in blocks of 1 to 39 bytes.
    const qsizetype block = random.bounded(2) ? 0 : random.bounded(1, 40);
    bool scanned = false;
    const QStringList byScanner = DumpGrid([&] {
      SheetGrid grid = ScanValues().NewGrid();
      scanned = plat::sheet::WorksheetScanner(ScanValues(), [] {}).Scan(part, grid, block);
      return grid;
    });
    // Parts the scanner left alone are not compared; they are only missing from the count checked
    // at the end.
    if (scanned || byScanner.value(0).startsWith(QStringLiteral("refused"))) {
      ++scannedParts;
      EXPECT_EQ(byScanner, byXml);
    }
  }
  // Without this bound a scanner that left every part alone would pass. Eight rows with a chance
  // of 1 in 40 each leave about 82 of 100 parts free of the odd markup, some 245 of 300, so 200
  // gives room.
  EXPECT_GT(scannedParts, 200);  // the scanner read most of them itself
}

// The XML reader's verdicts on a few of the parts above, so that the
// comparison cannot pass on two readers that both read nothing.
TEST(WorksheetScanner, TheTableComparesRealReadings) {
  const QList<ScanCase> cases = ScanCases();
  // An unknown name gives an empty list. No expectation below is empty, so a mistyped or renamed
  // case fails.
  auto find = [&](const char* name) {
    for (const ScanCase& c : cases) {
      if (qstrcmp(c.name, name) == 0) return ReadByXmlReader(c.part);
    }
    return QStringList();
  };
  // The formula cell reads 3: the <v>9</v> inside its <f> is not its value. A quarter of a day in
  // 45356.25 becomes 06:00:00, and the number of 16 digits is shown with 15. The first row ends in
  // a bar because E1 names the empty shared string.
  EXPECT_EQ(find("numbers, shared and inline strings, dates, booleans, errors, formulas"),
            (QStringList{"4x5", "0: 编号|名称|北京|a&b|", "1: 12|12.5|100000|0|7",
                         "2: 1E-5|2024-03-05 06:00:00|TRUE|#N/A|3",
                         "3: 2024-03-05 10:20:00|1.23456789012346E15|abc|2024-03-05|-0.5"}));
  // The first cell's r is written "&#65;1", so finding its text in the first column shows that
  // references in attributes are resolved.
  EXPECT_EQ(find("entities and character references in texts and attributes"),
            (QStringList{"1x2", QStringLiteral("0: a&b<>\"'中文\U0001F600|été")}));
  // The kept spaces around 名称 survive, and the phonetic run DANWEI is no part of the text.
  EXPECT_EQ(find("rich text runs, kept spaces and phonetic runs"), (QStringList{"1x1", "0: 单位 名称 "}));
  // A row without r follows the one before it: 1, then the written 5, then 6. Cells do the same,
  // so the one after D5 lands in E5, and an empty r counts as none, which puts the 6 in A6.
  EXPECT_EQ(find("rows and cells without their r attribute"),
            (QStringList{"6x5", "0: 1|2|||", "4: 3|||4|5", "5: 6||||"}));
  // Only the boolean without a value has a text, FALSE in B1. The other empty cells do not widen
  // the grid, nor do the later rows lengthen it, hence 1x2.
  EXPECT_EQ(find("empty values, self-closed cells and rows"), (QStringList{"1x2", "0: |FALSE"}));
  EXPECT_EQ(find("CDATA"), (QStringList{"1x1", "0: 1<2 & 3"}));
  EXPECT_EQ(find("a shared string the list lacks"),
            QStringList{QStringLiteral("refused: 工作簿内容损坏：共享字符串编号99不存在")});
  // Only the start is compared: the text after the part's name is not pinned here.
  EXPECT_TRUE(find("an end tag that closes another element")
                  .value(0)
                  .startsWith(QStringLiteral("refused: 工作簿内容损坏（sheet）")));
}

// A number written in plain form is stored as written; any other is stored
// as the plain form of the number it reads as, so both ways agree.
TEST(CellValuesNumbers, NumbersAreStoredAsThePlainFormOfTheirValue) {
  // Pairs around the limit of 15 digits stand here on purpose: 123456789012345 can stay as
  // written, while one digit more cannot. The others are forms a number may take, such as "1." and
  // "+5", and texts that look like one, such as "1,5" and "1.2.3".
  QStringList texts{"0",
                    "-0",
                    "00",
                    "0.5",
                    "-0.5",
                    "0.0001",
                    "0.00001",
                    "1.50",
                    "1.",
                    ".5",
                    "+5",
                    "1e5",
                    "1E-5",
                    "12.5e1",
                    " 7",
                    "123456789012345",
                    "1234567890123456",
                    "0.123456789012345",
                    "0.1234567890123456",
                    "99999999999999.9",
                    "-123456789012345",
                    "1,5",
                    "0x10",
                    "inf",
                    "nan",
                    "--1",
                    "1.2.3"};
  // Unlike the random sheets, these differ from run to run, so the expectation below prints the
  // text that failed; it can then be added to the list above.
  auto* random = QRandomGenerator::global();
  for (int i = 0; i < 20000; ++i) {
    QString text = random->bounded(4) == 0 ? QStringLiteral("-") : QString();
    // Gives 1 to 17 digits, on both sides of the 15 that can be kept, and often with leading
    // zeros.
    const int whole = random->bounded(1, 18);
    for (int d = 0; d < whole; ++d) text += QChar(u'0' + random->bounded(10));
    if (random->bounded(2) == 0) {
      text += u'.';
      const int fraction = random->bounded(1, 18);
      for (int d = 0; d < fraction; ++d)
        text += QChar(u'0' + (random->bounded(3) == 0 ? 0 : random->bounded(10)));
    }
    texts << text;
  }
  const CellValues values = ScanValues();
  for (const QString& text : texts) {
    SheetGrid grid = values.NewGrid();
    values.Store(grid, 0, 0, u"", text, 0);
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    // The text is trimmed for the conversion only: " 7" is stored as "7", but a text that is no
    // number, such as "1,5", must stay exactly as it was written.
    EXPECT_EQ(grid.Cell(0, 0), ok ? plat::sheet::NumberText(number) : text) << text.toStdString();
  }
}

}  // namespace
}  // namespace sheettest
