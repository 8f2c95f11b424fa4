// What the reader takes from a workbook a user brings: only the cells that are
// there, and nothing beyond Excel's own bounds (1,048,576 rows, 16,384
// columns, 32,767 characters a cell, parts held whole that unpack to at most
// 128 MB, no more shared strings than the sheets can name and no more of
// their text than the cells can show, no entity expansion). A workbook beyond them is refused with the
// operator's message instead of being read.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "SheetFiles.h"
#include "platform/base/AppException.h"
#include "platform/sheet/SheetGrid.h"
#include "platform/sheet/SheetSource.h"

namespace sheettest {
namespace {

using plat::sheet::SheetGrid;
using plat::sheet::SheetSource;

class SheetBounds : public ::testing::Test {
 protected:
  QString Write(const char* name, const QByteArray& sheetXml) {
    const QString path = m_dir.filePath(QString::fromUtf8(name));
    WritePackage(path, OneSheetPackage(sheetXml));
    return path;
  }
  // The message a sheet gives when it is selected; "" when it reads.
  static QString SelectFailure(const QString& path) {
    try {
      auto source = SheetSource::Open(path);
      source->SelectSheet(source->SheetNames().value(0));
    } catch (const plat::FileError& e) {
      return e.Message();
    }
    return QString();
  }
  QTemporaryDir m_dir;
};

TEST_F(SheetBounds, ATinyWorkbookWithCellsAtA1AndXfd1048576ReadsSparsely) {
  const QString path =
      Write("corner.xlsx",
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c></row>"
            "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>角</t></is></c></row>");
  EXPECT_LT(QFileInfo(path).size(), 2048);
  auto source = SheetSource::Open(path);
  source->SelectSheet(source->SheetNames().value(0));
  ASSERT_EQ(source->RecordCount(), 1048575);
  const QStringList columns = source->ColumnNames();
  ASSERT_EQ(columns.size(), 16384);
  EXPECT_EQ(columns.first(), QStringLiteral("编号"));
  EXPECT_EQ(columns.last(), QStringLiteral("F16384"));
  EXPECT_EQ(source->CellText(1048574, QStringLiteral("F16384")), QStringLiteral("角"));
  EXPECT_EQ(source->CellText(1048574, QStringLiteral("编号")), QString());
  EXPECT_EQ(source->CellText(500000, QStringLiteral("F16384")), QString());
}

TEST_F(SheetBounds, RowsColumnsAndCellsBeyondExcelsBoundsAreRefused) {
  const QString tooLarge = SheetGrid::TooLargeText();
  const QString longCell = QString(32768, QLatin1Char('x'));
  const struct Case {
    const char* name;
    QByteArray xml;
    QString failure;
  } cases[] = {
      {"row-attribute.xlsx", "<row r=\"1048577\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>", tooLarge},
      {"row-huge.xlsx", "<row r=\"99999999999\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>", tooLarge},
      {"cell-row.xlsx", "<row><c r=\"A1048577\" t=\"inlineStr\"><is><t>x</t></is></c></row>", tooLarge},
      {"cell-column.xlsx", "<row r=\"1\"><c r=\"XFE1\" t=\"inlineStr\"><is><t>x</t></is></c></row>",
       tooLarge},
      {"long-cell.xlsx",
       "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>" + longCell.toUtf8() + "</t></is></c></row>",
       QStringLiteral("工作表的单元格B3超过32767个字符，无法导入！")},
      {"longest-cell.xlsx",
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + longCell.left(32767).toUtf8() +
           "</t></is></c></row>",
       QString()},
      {"last-cell.xlsx", "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectFailure(Write(c.name, c.xml)), c.failure);
  }
}

TEST_F(SheetBounds, ACellOf64MiBIsRefusedAndSoIsAPartBeyond128MBThatMustBeHeldWhole) {
  QByteArray huge = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>";
  huge += QByteArray(64 << 20, 'y');
  huge += "</t></is></c></row>";
  EXPECT_EQ(SelectFailure(Write("cell64.xlsx", huge)),
            QStringLiteral("工作表的单元格A2超过32767个字符，无法导入！"));
  // A cell beyond 128 MB is refused for its length too, not for the size of
  // its part: the scanner refuses it and the part is never held whole.
  huge = "<row r=\"2\"><c r=\"B2\" t=\"str\"><v>";
  huge += QByteArray((128 << 20) + 1, 'y');
  huge += "</v></c></row>";
  EXPECT_EQ(SelectFailure(Write("cell129.xlsx", huge)),
            QStringLiteral("工作表的单元格B2超过32767个字符，无法导入！"));
  huge.clear();

  // Blanks between the rows unpack to more than 128 MB: the scanner reads
  // the part as it is unpacked, so it reads.
  QByteArray padded = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  padded += QByteArray((128 << 20) + 1, ' ');
  padded += "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>";
  const QString path = Write("part.xlsx", padded);
  {
    auto source = SheetSource::Open(path);
    source->SelectSheet(source->SheetNames().value(0));
    EXPECT_EQ(source->RecordCount(), 1);
    EXPECT_EQ(source->CellText(0, QStringLiteral("1")), QStringLiteral("2"));
  }
  // The same with a comment, which only the XML reader reads: that reader
  // holds the part whole, and one beyond 128 MB is refused with advice.
  padded.prepend("<!--x-->");
  EXPECT_EQ(SelectFailure(Write("part-xml.xlsx", padded)),
            QStringLiteral("工作表【数据】超过128MB，且含有须整体读取的内容，无法导入，"
                           "请在Excel中将它拆分为几个较小的工作表后再导入！"));
}

// Shared strings: each keeps what a cell can take and one character more (a
// cell naming it is refused), and the list keeps as many strings as the
// sheets can name (each string once, in the order the cells first name it).
TEST_F(SheetBounds, SharedStringsAreBoundByWhatTheSheetCanUse) {
  const QString longText = QString(40000, QLatin1Char('z'));
  QByteArray shared = "<si><t>编号</t></si><si><t>" + longText.toUtf8() + "</t></si><si><t>尾</t></si>";
  // Far more empty items than the sheet's few cells can name.
  for (int i = 0; i < 400000; ++i) shared += "<si/>";
  const QByteArray sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" "
      "t=\"s\"><v>2</v></c></row>";
  const struct Case {
    const char* name;
    QByteArray sheet;
    QString failure;
  } cases[] = {
      {"strings the sheet names", sheet, QString()},
      {"a cell naming the long string", sheet + "<row r=\"3\"><c r=\"C3\" t=\"s\"><v>1</v></c></row>",
       QStringLiteral("工作表的单元格C3超过32767个字符，无法导入！")},
      {"a cell naming a string past those a sheet can name",
       sheet + "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>300000</v></c></row>",
       QStringLiteral("工作簿内容损坏：共享字符串编号300000不存在")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = m_dir.filePath(QStringLiteral("shared.xlsx"));
    WritePackage(path, OneSheetPackage(c.sheet, shared));
    EXPECT_EQ(SelectFailure(path), c.failure);
    if (c.failure.isEmpty()) {
      auto source = SheetSource::Open(path);
      source->SelectSheet(source->SheetNames().value(0));
      EXPECT_EQ(source->CellText(0, QStringLiteral("编号")), QStringLiteral("尾"));
    }
  }
}

// Nor do they keep more text than the sheets' cells can show, a cell's
// length each: 80 strings of 32,767 characters (2.6 million, in a workbook
// of a few kilobytes) are refused beside a sheet of two cells, as soon as
// they pass what it can show, and read beside a sheet whose 80 cells name
// them; alike when the part is left to the XML reader (a comment in it).
TEST_F(SheetBounds, SharedStringsHoldNoMoreTextThanTheCellsCanShow) {
  QByteArray shared;
  for (int i = 0; i < 80; ++i) {
    shared += "<si><t>" + QByteArray::number(i) + QByteArray(SheetGrid::kMaxCellText - 3, 'y') + "</t></si>";
  }
  const QByteArray twoCells =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" "
      "t=\"s\"><v>1</v></c></row>";
  QByteArray eachNamed;
  for (int i = 0; i < 80; ++i) {
    eachNamed += "<row r=\"" + QByteArray::number(i + 1) + "\"><c r=\"A" + QByteArray::number(i + 1) +
                 "\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c></row>";
  }
  const QString refused = QStringLiteral(
      "工作簿中的xl/sharedStrings.xml所含的文字多于其工作表所能引用的，无法导入，"
      "请在Excel中另存该工作簿后再导入！");
  const struct Case {
    const char* name;
    QByteArray sheet;
    QByteArray comment;
    QString failure;
  } cases[] = {
      {"a sheet of two cells", twoCells, "", refused},
      {"a sheet of two cells, the XML reader", twoCells, "<!-- -->", refused},
      {"a cell for each string", eachNamed, "", QString()},
      {"a cell for each string, the XML reader", eachNamed, "<!-- -->", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = m_dir.filePath(QStringLiteral("text.xlsx"));
    QMap<QString, QByteArray> parts = OneSheetPackage(c.sheet, shared);
    parts[QStringLiteral("xl/sharedStrings.xml")].replace("<si>", c.comment + "<si>");
    WritePackage(path, parts);
    EXPECT_LT(QFileInfo(path).size(), 64 * 1024);
    EXPECT_EQ(SelectFailure(path), c.failure);
    if (c.failure.isEmpty()) {
      auto source = SheetSource::Open(path);
      source->SelectSheet(source->SheetNames().value(0));
      ASSERT_EQ(source->RecordCount(), 79);
      EXPECT_EQ(source->CellText(78, source->ColumnNames().value(0)),
                QStringLiteral("79") + QString(SheetGrid::kMaxCellText - 3, QLatin1Char('y')));
    }
  }
}

TEST_F(SheetBounds, EntitiesADocumentDeclaresAreNeverExpanded) {
  const QString path = m_dir.filePath(QStringLiteral("laughs.xlsx"));
  QMap<QString, QByteArray> parts =
      OneSheetPackage("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol3;</t></is></c></row>");
  QByteArray& sheet = parts[QStringLiteral("xl/worksheets/sheet1.xml")];
  sheet.prepend(
      "<!DOCTYPE worksheet [<!ENTITY lol \"lollollollollollollollollollol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>");
  WritePackage(path, parts);
  EXPECT_TRUE(SelectFailure(path).startsWith(QStringLiteral("工作簿内容损坏")))
      << SelectFailure(path).toStdString();
}

// A row written out of order, each cell twice: every way of reading a cell
// gives its last text, whichever read comes first.
TEST(SheetGridCells, ACellWrittenTwiceReadsItsLastTextEveryWay) {
  for (const bool rowFirst : {false, true}) {
    SCOPED_TRACE(rowFirst);
    SheetGrid grid;
    for (const char* round : {"old", "new"}) {
      for (int c = 39; c >= 0; --c) grid.Set(3, c, QString::fromLatin1(round) + QString::number(c));
    }
    QStringList expected;
    for (int c = 0; c < 40; ++c) expected << QStringLiteral("new") + QString::number(c);
    if (rowFirst) {
      EXPECT_EQ(grid.RowTexts(3), expected);
    }
    for (int c = 0; c < 40; ++c) EXPECT_EQ(grid.Cell(3, c), expected[c]);
    EXPECT_EQ(grid.RowTexts(3), expected);
  }
  // In order but for the last cell, written again at once: still the last text.
  for (const bool rowFirst : {false, true}) {
    SCOPED_TRACE(rowFirst);
    SheetGrid grid;
    grid.Set(3, 0, QStringLiteral("a"));
    grid.Set(3, 1, QStringLiteral("old"));
    grid.Set(3, 1, QStringLiteral("new"));
    if (rowFirst) {
      EXPECT_EQ(grid.RowTexts(3), (QStringList{"a", "new"}));
    }
    EXPECT_EQ(grid.Cell(3, 1), QStringLiteral("new"));
    EXPECT_EQ(grid.RowTexts(3), (QStringList{"a", "new"}));
  }
}

TEST(SheetGridCells, CellsInAnyOrderReadBackByPlace) {
  SheetGrid grid;
  grid.Set(5, 2, QStringLiteral("c"));
  grid.Set(0, 0, QStringLiteral("a"));
  grid.Set(5, 0, QStringLiteral("b"));
  grid.Set(2, 7, QStringLiteral("d"));
  grid.Set(5, 2, QStringLiteral("e"));  // written again: the last text counts
  grid.Set(9, 1, QString());            // an empty text is no value
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.ColumnCount(), 8);
  EXPECT_EQ(grid.RowTexts(5), (QStringList{"b", "", "e", "", "", "", "", ""}));
  EXPECT_EQ(grid.RowTexts(1), QStringList(8, QString()));
  EXPECT_EQ(grid.Cell(2, 7), QStringLiteral("d"));
  EXPECT_EQ(grid.Cell(2, 6), QString());
  // Texts of every kind the grid keeps apart: Latin-1, beyond it, shared.
  grid.SetSharedStrings({QStringLiteral("共享"), QString()});
  grid.Set(7, 3, QStringLiteral("金额\U0001F600"));
  grid.SetShared(7, 1, 0);
  grid.Set(7, 0, QStringLiteral("caf\u00e9"));
  grid.SetShared(7, 2, 1);  // an empty shared string is no value
  grid.Set(7, 1, QStringLiteral("x"));
  grid.SetShared(7, 0, 0);
  EXPECT_EQ(grid.RowTexts(7), (QStringList{"共享", "x", "", "金额\U0001F600", "", "", "", ""}));
  EXPECT_EQ(grid.Cell(5, 2), QStringLiteral("e"));
  EXPECT_EQ(SheetGrid::ColumnLetters(0), QStringLiteral("A"));
  EXPECT_EQ(SheetGrid::ColumnLetters(26), QStringLiteral("AA"));
  EXPECT_EQ(SheetGrid::ColumnLetters(16383), QStringLiteral("XFD"));
}

}  // namespace
}  // namespace sheettest
