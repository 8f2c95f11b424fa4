// Sheets whose shape, not their size, once decided how long a read took: rows
// (and the cells of a row) written bottom up, a header of one text over every
// column, a sheet list that names one sheet again and again. Each reads as
// the same sheet written the usual way does, or the list is refused for
// what is wrong with it (the time goes to bench_readers).
// And a read asked to stop ends with the source as it was.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

#include "SheetFiles.h"
#include "platform/base/AppException.h"
#include "platform/sheet/SheetSource.h"

namespace sheettest {
namespace {

using plat::sheet::SheetSource;

// A sheet of `rows` data rows below the header 编号 | 名称 | 金额, every row
// written from the last to the first and every row's cells right to left.
QByteArray BottomUpSheet(int rows) {
  QByteArray xml;
  xml.reserve(qsizetype(rows) * 120);
  for (int r = rows + 1; r >= 1; --r) {
    const QByteArray n = QByteArray::number(r);
    xml += "<row r=\"" + n + "\">";
    if (r == 1) {
      xml +=
          "<c r=\"C1\" t=\"inlineStr\"><is><t>金额</t></is></c><c r=\"B1\" "
          "t=\"inlineStr\"><is><t>名称</t></is></c>"
          "<c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c>";
    } else {
      xml += "<c r=\"C" + n + "\"><v>" + n + ".5</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>单位" + n +
             "</t></is></c><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>K" + n + "</t></is></c>";
    }
    xml += "</row>";
  }
  return xml;
}

class SheetShapes : public ::testing::Test {
 protected:
  QString Path(const char* name) { return m_dir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir m_dir;
};

TEST_F(SheetShapes, RowsAndCellsWrittenBottomUpReadAsInOrder) {
  constexpr int kRows = 100000;
  const QString path = Path("bottom-up.xlsx");
  WritePackage(path, OneSheetPackage(BottomUpSheet(kRows)));
  auto source = SheetSource::Open(path);
  source->SelectSheet(source->SheetNames().value(0));
  EXPECT_EQ(source->ColumnNames(), (QStringList{"编号", "名称", "金额"}));
  ASSERT_EQ(source->RecordCount(), kRows);
  const std::vector<int> filled = source->FilledRecords();
  ASSERT_EQ(filled.size(), size_t(kRows));
  EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end()));
  EXPECT_EQ(filled.front(), 0);
  EXPECT_EQ(filled.back(), kRows - 1);
  for (const int record : {0, 1, 4999, kRows - 1}) {
    const QString n = QString::number(record + 2);
    EXPECT_EQ(source->CellText(record, QStringLiteral("编号")), QStringLiteral("K") + n);
    EXPECT_EQ(source->CellText(record, QStringLiteral("名称")), QStringLiteral("单位") + n);
    EXPECT_EQ(source->CellText(record, QStringLiteral("金额")), n + QStringLiteral(".5"));
  }
}

TEST_F(SheetShapes, OneTextOverEveryColumnNamesEachCopyOnce) {
  QByteArray xml = "<row r=\"1\">";
  for (int c = 0; c < 16384; ++c) xml += "<c t=\"inlineStr\"><is><t>金额</t></is></c>";
  xml += "</row><row r=\"2\"><c r=\"XFD2\"><v>7</v></c></row>";
  const QString path = Path("one-text.xlsx");
  WritePackage(path, OneSheetPackage(xml));
  auto source = SheetSource::Open(path);
  source->SelectSheet(source->SheetNames().value(0));
  const QStringList columns = source->ColumnNames();
  ASSERT_EQ(columns.size(), 16384);
  EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()).size(), 16384);
  EXPECT_EQ(columns[0], QStringLiteral("金额"));
  EXPECT_EQ(columns[1], QStringLiteral("金额1"));
  EXPECT_EQ(columns[16383], QStringLiteral("金额16383"));
  EXPECT_EQ(source->CellText(0, QStringLiteral("金额16383")), QStringLiteral("7"));
}

// A name met again takes the first number not taken, whoever took it.
TEST(SheetColumnNames, RepeatedNamesTakeTheFirstFreeNumber) {
  const struct Case {
    QStringList header, names;
  } cases[] = {
      {{"a", "a", "a"}, {"a", "a1", "a2"}},
      {{"a", "a", "a1", "a"}, {"a", "a1", "a11", "a2"}},
      {{"b1", "b", "b", "b"}, {"b1", "b", "b2", "b3"}},
      {{"", "F1", " x ", "x"}, {"F1", "F11", "x", "x1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(plat::sheet::MakeColumnNames(c.header), c.names);
  }
}

// Excel gives every sheet records of its own. A list whose entries share a
// sheet is refused from one reading of the stream, before FreeXL (which
// would read the sheet once for every entry, and hold it as often) sees it.
TEST_F(SheetShapes, ASheetListNamingOneSheetOftenIsRefusedFromOneReading) {
  const QString damaged =
      QStringLiteral("工作簿已损坏，无法导入：工作表【数据】的数据与另一个工作表的数据重叠");
  const struct Case {
    int names;
    QString failure;
  } cases[] = {{1, QString()}, {2, damaged}, {20000, damaged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    const QString path = Path("named.xls");
    WriteBytes(path, OneSheetNamedOften(c.names, 20000));
    QString failure;
    try {
      auto source = SheetSource::Open(path);
      source->SelectSheet(QStringLiteral("数据"));
      EXPECT_EQ(source->ColumnNames(), (QStringList{"编号", "金额"}));
      EXPECT_EQ(source->RecordCount(), 20000);
      EXPECT_EQ(source->CellText(19999, QStringLiteral("金额")), QStringLiteral("40000"));
    } catch (const plat::FileError& e) {
      failure = e.Message();
    }
    EXPECT_EQ(failure, c.failure);
  }
}

// The check is asked while the file is read; once it answers true the read
// ends with AbortMarker, and a sheet selected before stays selected.
TEST_F(SheetShapes, AReadAskedToStopEndsAndLeavesTheSourceAsItWas) {
  const QString xlsx = Path("rows.xlsx");
  WritePackage(xlsx, OneSheetPackage(BottomUpSheet(5000)));
  const QString xls = Path("rows.xls");
  WriteBytes(xls, OneSheetNamedOften(1, 5000));
  for (const QString& path : {xlsx, xls}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_THROW(SheetSource::Open(path, [] { return true; }), plat::AbortMarker);

    int asked = 0;
    auto source = SheetSource::Open(path, [&asked] { return ++asked < 0; });
    EXPECT_GT(asked, 0);
    const QString sheet = source->SheetNames().value(0);
    source->SelectSheet(sheet);
    const QStringList columns = source->ColumnNames();
    asked = 0;
    EXPECT_THROW(source->SelectSheet(sheet, [&asked] { return ++asked > 3; }), plat::AbortMarker);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(source->SelectedSheet(), sheet);
    EXPECT_EQ(source->ColumnNames(), columns);
    EXPECT_EQ(source->RecordCount(), 5000);
  }
}

}  // namespace
}  // namespace sheettest
