/*
 * Builds in memory the grids that the export tests write: a small fixed one with every row kind
 * but the note, and a generated one of any size. Each cell pairs a stored value with its displayed
 * text, and the two differ on purpose in places, so a test can tell which of them a format writes.
 * Tests change the returned grid and check results by row and column index, so a row or column
 * moved here shifts their expectations.
 */
#include "SampleRows.h"

#include <QDate>
#include <QDateTime>

namespace exporttest {

using namespace plat::exporter;

DisplayedRows SampleRows() {
  DisplayedRows rows;
  rows.title = QStringLiteral("收支明细账");
  // Columns 0 to 1 and 2 to 3 have a band; 4 and 5 have none, which tests the gap.
  rows.bandRows = {{BandCell{QStringLiteral("单据"), 0, 1}, BandCell{QStringLiteral("金额"), 2, 3}}};
  // Only the amount has a mask; the date column leaves its format to be chosen from the value.
  rows.columns = {
      ExportColumn{QStringLiteral("billcode"), QStringLiteral("单据编号"), 120, QString(), 0},
      ExportColumn{QStringLiteral("company"), QStringLiteral("往来单位"), 160, QString(), 0},
      ExportColumn{QStringLiteral("amount"), QStringLiteral("金额"), 90, QStringLiteral("#,##0.00"), 2},
      ExportColumn{QStringLiteral("qty"), QStringLiteral("数量"), 60, QString(), 0},
      ExportColumn{QStringLiteral("billdate"), QStringLiteral("日期"), 100, QString(), 0},
      ExportColumn{QStringLiteral("billstate"), QStringLiteral("状态"), 60, QString(), 0},
  };
  // An empty variant with a text makes a caption cell, such as a group title or "小计".
  auto cell = [](const QVariant& v, const QString& t) { return ExportCell{v, t}; };
  const ExportCell none;
  // Each row lists six cells, one per column, with `none` filling the gaps. The status holds 1 or
  // 0 but shows a word.
  rows.rows = {
      ExportRow{RowKind::GroupHeader,
                0,
                {cell({}, QStringLiteral("类别：工资 (2)")), none, none, none, none, none}},
      ExportRow{RowKind::Data,
                0,
                {cell(QStringLiteral("SR-001"), QStringLiteral("SR-001")),
                 cell(QStringLiteral("北京,上海有限公司"), QStringLiteral("北京,上海有限公司")),
                 cell(1234.5, QStringLiteral("1,234.50")), cell(qint64(3), QStringLiteral("3")),
                 cell(QDate(2026, 12, 15), QStringLiteral("2026-12-15")),
                 cell(qint64(1), QStringLiteral("已审核"))}},
      ExportRow{RowKind::Data,
                0,
                {cell(QStringLiteral("SR-002"), QStringLiteral("SR-002")),
                 cell(QStringLiteral("<A&B> \"引号\" 'x'"), QStringLiteral("<A&B> \"引号\" 'x'")),
                 cell(-0.5, QStringLiteral("-0.50")), none,
                 cell(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)), QStringLiteral("2026-12-15 09:05:07")),
                 cell(qint64(0), QStringLiteral("未审核"))}},
      ExportRow{RowKind::GroupFooter,
                0,
                {cell({}, QStringLiteral("小计")), none, cell(1234.0, QStringLiteral("1,234.00")), none, none,
                 none}},
      ExportRow{RowKind::Footer,
                0,
                {cell({}, QStringLiteral("合计")), none, cell(1234.0, QStringLiteral("1,234.00")),
                 cell(qint64(3), QStringLiteral("3")), none, none}},
  };
  return rows;
}

DisplayedRows ManyRows(int count, int columns) {
  DisplayedRows rows;
  rows.title = QStringLiteral("大表");
  // Odd columns get the mask "0.00", matching the two decimals of their texts. There are no bands,
  // so the captions are the only header row.
  for (int c = 0; c < columns; ++c)
    rows.columns.append(ExportColumn{QStringLiteral("f%1").arg(c), QStringLiteral("列%1").arg(c), 80,
                                     c % 2 ? QStringLiteral("0.00") : QString(), 0});
  rows.rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    ExportRow row;
    for (int c = 0; c < columns; ++c) {
      if (c % 2 == 0) {
        const QString text = QStringLiteral("r%1c%2").arg(i).arg(c);
        row.cells.append(ExportCell{text, text});
      } else {
        // The divisor must be a double: row 2, column 3 gives 2.03, where an integer division
        // would give 2.
        const double v = i + c / 100.0;
        row.cells.append(ExportCell{v, QString::number(v, 'f', 2)});
      }
    }
    rows.rows.append(row);
  }
  return rows;
}

}  // namespace exporttest
