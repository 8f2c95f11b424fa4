// The legacy .xls output read back by FreeXL, an independent reader of the
// format: sheet names, cell types, Chinese text, numbers, dates, the shared
// string table across CONTINUE records, sheets continued past 65,536 rows and
// compound files large enough to need DIFAT sectors.
#include <freexl.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SampleRows.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/export/GridExporter.h"

using namespace plat::exporter;

namespace {

struct Cell {
  int type = FREEXL_CELL_NULL;
  QString text;
  double number = 0;
  bool IsNumber() const { return type == FREEXL_CELL_INT || type == FREEXL_CELL_DOUBLE; }
  bool IsText() const { return type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT; }
};

class FreeXl {
 public:
  explicit FreeXl(const QString& path) {
    m_status = freexl_open(QFile::encodeName(path).constData(), &m_handle);
  }
  ~FreeXl() {
    if (m_handle) freexl_close(m_handle);
  }
  int Status() const { return m_status; }
  unsigned Info(unsigned short what) const {
    unsigned value = 0;
    freexl_get_info(m_handle, what, &value);
    return value;
  }
  QString SheetName(int index) const {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(m_handle, index, &name) != FREEXL_OK) return {};
    return QString::fromUtf8(name);
  }
  // Selects the sheet and returns rows x columns.
  QPair<unsigned, unsigned> Select(int index) {
    freexl_select_active_worksheet(m_handle, index);
    unsigned rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(m_handle, &rows, &columns);
    return {rows, columns};
  }
  Cell At(unsigned row, unsigned short column) const {
    FreeXL_CellValue v;
    Cell cell;
    if (freexl_get_cell_value(m_handle, row, column, &v) != FREEXL_OK) {
      cell.type = -1;
      return cell;
    }
    cell.type = v.type;
    if (v.type == FREEXL_CELL_INT) cell.number = v.value.int_value;
    if (v.type == FREEXL_CELL_DOUBLE) cell.number = v.value.double_value;
    if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_DATE ||
        v.type == FREEXL_CELL_DATETIME || v.type == FREEXL_CELL_TIME)
      cell.text = QString::fromUtf8(v.value.text_value);
    return cell;
  }

 private:
  const void* m_handle = nullptr;
  int m_status = FREEXL_OK;
};

}  // namespace

TEST(XlsExport, SampleCellsReadBackTyped) {
  QTemporaryDir dir;
  const QString path =
      GridExporter::Write(exporttest::SampleRows(), ExportType::Xls, dir.filePath("收支.xlsx"));
  ASSERT_TRUE(path.endsWith("收支.xls"));
  FreeXl book(path);
  ASSERT_EQ(book.Status(), FREEXL_OK);
  EXPECT_EQ(book.Info(FREEXL_BIFF_VERSION), unsigned(FREEXL_BIFF_VER_8));
  EXPECT_EQ(book.Info(FREEXL_BIFF_CODEPAGE), unsigned(FREEXL_BIFF_UTF16LE));
  EXPECT_EQ(book.Info(FREEXL_BIFF_SHEET_COUNT), 1u);
  EXPECT_EQ(book.SheetName(0), "收支明细账");
  const auto dims = book.Select(0);
  EXPECT_EQ(dims.first, 7u);  // band row, captions, five rows
  EXPECT_EQ(dims.second, 6u);

  struct Expect {
    int row, column;
    enum { Text, Number, Date, DateTime, Null } kind;
    const char* text;
    double number;
  } cases[] = {
      {0, 0, Expect::Text, "单据", 0},
      {0, 2, Expect::Text, "金额", 0},
      {0, 4, Expect::Null, "", 0},
      {1, 5, Expect::Text, "状态", 0},
      {2, 0, Expect::Text, "类别：工资 (2)", 0},
      {3, 1, Expect::Text, "北京,上海有限公司", 0},
      {3, 2, Expect::Number, "", 1234.5},
      {3, 3, Expect::Number, "", 3},
      {3, 4, Expect::Date, "2026-12-15", 0},
      {3, 5, Expect::Text, "已审核", 0},  // a code shown as a word stays the word
      {4, 1, Expect::Text, "<A&B> \"引号\" 'x'", 0},
      {4, 2, Expect::Number, "", -0.5},
      {4, 3, Expect::Null, "", 0},
      {4, 4, Expect::DateTime, "2026-12-15 09:05:07", 0},
      {5, 0, Expect::Text, "小计", 0},
      {6, 2, Expect::Number, "", 1234},
  };
  for (const Expect& e : cases) {
    const Cell cell = book.At(e.row, e.column);
    SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.column);
    switch (e.kind) {
      case Expect::Text:
        EXPECT_TRUE(cell.IsText()) << cell.type;
        EXPECT_EQ(cell.text, QString::fromUtf8(e.text));
        break;
      case Expect::Number:
        EXPECT_TRUE(cell.IsNumber()) << cell.type;
        EXPECT_DOUBLE_EQ(cell.number, e.number);
        break;
      case Expect::Date:
        EXPECT_EQ(cell.type, FREEXL_CELL_DATE);
        EXPECT_EQ(cell.text, QString::fromUtf8(e.text));
        break;
      case Expect::DateTime:
        EXPECT_EQ(cell.type, FREEXL_CELL_DATETIME);
        EXPECT_EQ(cell.text, QString::fromUtf8(e.text));
        break;
      case Expect::Null:
        EXPECT_EQ(cell.type, FREEXL_CELL_NULL);
        break;
    }
  }
}

TEST(XlsExport, LongSharedStringsSpanContinueRecords) {
  // 3,000 unique strings (far beyond one 8,224-byte record, so strings are cut
  // between records) and one text of 4,500 Chinese characters (9,000 bytes),
  // more than one record holds. (FreeXL 1.0.6 reads a string continued once; one
  // spanning three records it cannot read, though the file is right.)
  DisplayedRows rows;
  rows.columns = {ExportColumn{"t", "文本", 100, QString(), 0}};
  QString longText;
  for (int i = 0; i < 4500; ++i) longText += QChar(0x4E00 + i % 500);
  for (int i = 0; i < 3000; ++i) {
    const QString text = i == 1500 ? longText : QStringLiteral("第%1行-说明").arg(i);
    rows.rows.append(ExportRow{RowKind::Data, 0, {ExportCell{text, text}}});
  }
  QTemporaryDir dir;
  const QString path = GridExporter::Write(rows, ExportType::Xls, dir.filePath("sst"));
  FreeXl book(path);
  ASSERT_EQ(book.Status(), FREEXL_OK);
  EXPECT_EQ(book.Info(FREEXL_BIFF_STRING_COUNT), 3001u);  // the caption too
  EXPECT_EQ(book.SheetName(0), "Sheet1");                 // no title
  book.Select(0);
  for (int i : {0, 1, 700, 1499, 1500, 1501, 2999}) {
    const Cell cell = book.At(1 + i, 0);
    EXPECT_EQ(cell.text, i == 1500 ? longText : QStringLiteral("第%1行-说明").arg(i)) << i;
  }
}

TEST(XlsExport, RowsPastTheLimitContinueOnNewSheetsWithHeaders) {
  // 70,000 rows of ten columns: a second sheet, and a stream of more than 7 MB,
  // whose FAT needs more sectors than the header lists (DIFAT).
  const int count = 70000;
  const DisplayedRows rows = exporttest::ManyRows(count, 10);
  QTemporaryDir dir;
  const QString path = GridExporter::Write(rows, ExportType::Xls, dir.filePath("big.xls"));
  EXPECT_GT(QFileInfo(path).size(), 109 * 128 * 512);
  FreeXl book(path);
  ASSERT_EQ(book.Status(), FREEXL_OK);
  ASSERT_EQ(book.Info(FREEXL_BIFF_SHEET_COUNT), 2u);
  EXPECT_EQ(book.SheetName(1), "大表 (2)");
  const int firstSheetRows = Biff8Workbook::kMaxRows - 1;  // one caption row
  auto dims = book.Select(0);
  EXPECT_EQ(dims.first, unsigned(Biff8Workbook::kMaxRows));
  EXPECT_EQ(book.At(0, 0).text, "列0");
  EXPECT_EQ(book.At(firstSheetRows, 0).text, QStringLiteral("r%1c0").arg(firstSheetRows - 1));
  dims = book.Select(1);
  EXPECT_EQ(dims.first, unsigned(count - firstSheetRows + 1));
  EXPECT_EQ(book.At(0, 9).text, "列9");
  EXPECT_EQ(book.At(1, 0).text, QStringLiteral("r%1c0").arg(firstSheetRows));
  EXPECT_DOUBLE_EQ(book.At(1, 1).number, firstSheetRows + 0.01);
  EXPECT_EQ(book.At(dims.first - 1, 8).text, QStringLiteral("r%1c8").arg(count - 1));
}
