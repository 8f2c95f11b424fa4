// Layout rows turned into grid columns, the list select list and the report
// summaries.
#include <gtest/gtest.h>

#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "ui/common/LayoutColumns.h"

namespace {

using plat::db::FieldKind;
using plat::ui::ColumnEditorKind;
using plat::ui::SummaryKind;

// A layout table as the loaders leave it.
void FillLayout(plat::db::MemTable& t, const QList<QVariantList>& rows) {
  // AppendLoadedRow takes values by position, so this order is the order in which Row lists its 18
  // values. A field added, dropped or moved here needs the same change in Row, or later values
  // land in the wrong fields.
  t.SetStructure({{"gridname", FieldKind::String},
                  {"d_colcaption", FieldKind::String},
                  {"m_colcaption", FieldKind::String},
                  {"m_colwidth", FieldKind::Integer},
                  {"m_colno", FieldKind::Integer},
                  {"m_showflag", FieldKind::Integer},
                  {"d_colproperties", FieldKind::Integer},
                  {"s_truecolname", FieldKind::String},
                  {"s_bycolname", FieldKind::String},
                  {"d_readonly", FieldKind::Integer},
                  {"d_coldisplayformat", FieldKind::String},
                  {"d_decimalplaces", FieldKind::Integer},
                  {"d_groupfooter", FieldKind::Integer},
                  {"d_groupfooterkind", FieldKind::Integer},
                  {"d_groupfooterposition", FieldKind::Integer},
                  {"d_footer", FieldKind::Integer},
                  {"d_totalfooterkind", FieldKind::Integer},
                  {"d_totalfooterposition", FieldKind::Integer}});
  // The rows are appended while the table is still closed, and OpenLoaded then opens it with all
  // of them in place, ready for the builder to read.
  for (const QVariantList& r : rows) t.AppendLoadedRow(QVector<QVariant>(r.begin(), r.end()));
  t.OpenLoaded();
}

// caption, width, kind, field, byField, readOnly, code, decimals, groupFooter, kind, pos, footer, kind, pos
QVariantList Row(const char* caption, int width, int kind, const char* field, const char* by, int readOnly,
                 const char* code, int decimals, int gf, int gfKind, int gfPos, int f, int fKind, int fPos) {
  // The caption goes into both d_colcaption and m_colcaption. Each row gets m_colno 0 and
  // m_showflag 1, so the tests tell nothing about ordering by number or hidden columns; the
  // columns they expect come in the order in which the rows were appended.
  return {"收支类别统计", caption, caption,  width, 0,      1,     kind, field, by,
          readOnly,       code,    decimals, gf,    gfKind, gfPos, f,    fKind, fPos};
}

// A non-empty s_bycolname is selected right after the row's own field, so by_companytype brings
// levelcode with it. The empty one of the first row adds neither a name nor a stray comma.
TEST(LayoutColumns, ListSelectFieldsAddsTheSecondField) {
  plat::db::MemTable t;
  FillLayout(t, {Row("单位名称", 200, 0, "name", "", 1, "", 0, 0, 4, 0, 0, 4, 0),
                 Row("类别", 100, 0, "by_companytype", "levelcode", 1, "", 0, 0, 4, 0, 0, 4, 0)});
  // The key is in neither layout row; it comes from the first argument and leads the list.
  EXPECT_EQ(ui::ListSelectFields(QStringLiteral("companyid"), ui::ReadLayoutRows(t)),
            QStringLiteral("companyid,name,by_companytype,levelcode"));
}

// Builds with default options, neither report nor totals asked for. The property numbers choose
// the editor: 3 gives an image combo, 4 a currency column, and the unknown 42 falls back to plain
// text instead of dropping the column.
TEST(LayoutColumns, ListColumnsFromRows) {
  plat::db::MemTable t;
  FillLayout(t, {Row("状态", 60, 3, "billstate", "", 1, "", 0, 0, 4, 0, 0, 4, 0),
                 Row("金额", 110, 4, "t_amt", "", 0, "#.####", 2, 1, 5, 0, 1, 5, 0),
                 Row("怪", 70, 42, "odd", "", 1, "", 0, 0, 4, 0, 0, 4, 0)});
  plat::ui::DataGrid grid;
  ui::BuildGridColumns(grid, t, {});
  EXPECT_FALSE(t.Active()) << "the builder closes the layout";
  const auto& columns = grid.Columns();
  ASSERT_EQ(columns.size(), 3);
  EXPECT_EQ(columns[0].caption, QStringLiteral("状态"));
  EXPECT_EQ(columns[0].width, 60);
  EXPECT_EQ(columns[0].kind, ColumnEditorKind::ImageCombo);
  ASSERT_EQ(columns[0].items.size(), 1);  // the void mark only
  EXPECT_EQ(columns[0].items[0].description, QStringLiteral("已作废"));
  // This row carries the code "#.####", 2 decimals and footer flags, so the empty display format
  // below shows that a plain list ignores the code, not that the code was absent.
  EXPECT_EQ(columns[1].kind, ColumnEditorKind::Currency);
  EXPECT_FALSE(columns[1].readOnly);
  EXPECT_TRUE(columns[1].displayFormat.isEmpty()) << "list columns take no report format";
  EXPECT_EQ(columns[2].kind, ColumnEditorKind::Text);
}

// The report path from layout to totals: the same kind of money row as in the list test now gets a
// display format, and the snapshot of a small data table shows the footer computed from it.
TEST(LayoutColumns, ReportSummariesAndTheTotalLabel) {
  plat::db::MemTable t;
  FillLayout(t, {Row("收支类别", 120, 0, "name", "", 1, "", 0, 0, 4, 0, 0, 4, 0),
                 Row("收入金额", 110, 4, "by_s_t_amt", "收入", 1, "#.####", 2, 1, 5, 1, 1, 5, 0),
                 Row("收入笔数", 80, 0, "by_s_cnt", "收入", 1, "#.#", 0, 1, 1, 0, 1, 5, 0)});
  plat::ui::DataGrid grid;
  ui::LayoutBuild build;
  build.report = true;
  build.groupsRows = true;
  ui::BuildGridColumns(grid, t, build);
  const auto& columns = grid.Columns();
  ASSERT_EQ(columns.size(), 3);
  // The two decimals come from d_decimalplaces, not from the four places in "#.####": code and
  // count together become "#,##0.00".
  EXPECT_EQ(columns[1].decimals, 2);
  EXPECT_EQ(columns[1].displayFormat, QStringLiteral("#,##0.00"));

  // The footer as the snapshot shows it: the first column carries the label.
  plat::db::MemTable data;
  // The field names must equal the s_truecolname values of the layout, since that is what ties a
  // column to its data.
  data.SetStructure(
      {{"name", FieldKind::String}, {"by_s_t_amt", FieldKind::Float}, {"by_s_cnt", FieldKind::Integer}});
  data.AppendLoadedRow({QStringLiteral("工资"), 1200.5, 3});
  data.AppendLoadedRow({QStringLiteral("房租"), 300.0, 1});
  data.OpenLoaded();
  grid.SetDataSet(&data);
  const plat::exporter::DisplayedRows rows = grid.Snapshot(plat::ui::RowScope::All);
  ASSERT_FALSE(rows.rows.isEmpty());
  // The footer is the last row of the snapshot, after the data rows and whatever group rows come
  // with them.
  const plat::exporter::ExportRow& footer = rows.rows.last();
  ASSERT_EQ(footer.kind, plat::exporter::RowKind::Footer);
  // The name column has footer flag 0 and so no sum of its own, which leaves its cell free for the
  // label.
  EXPECT_EQ(footer.cells[0].text, QStringLiteral("合计"));
  // 1200.5 + 300.0 = 1500.5, shown with the column's thousands separator and two decimals. The
  // count beside it is 3 + 1 = 4 and, with 0 decimals, stays a whole number.
  EXPECT_EQ(footer.cells[1].text, QStringLiteral("1,500.50"));
  EXPECT_EQ(footer.cells[2].text, QStringLiteral("4"));
}

// With totals set but not report, a grid gets the report number format and the footer, yet no
// group rows. The money row does ask for a group footer (d_groupfooter is 1), so the row count
// below proves that the flag has no effect here.
TEST(LayoutColumns, QueryGridTotalsWithoutGroupSummaries) {
  plat::db::MemTable t;
  FillLayout(t, {Row("状态", 60, 3, "billstate", "", 1, "", 0, 0, 4, 0, 0, 4, 0),
                 Row("收入金额", 110, 4, "t_amt", "", 1, "#.####", 2, 1, 5, 0, 1, 5, 0)});
  plat::ui::DataGrid grid;
  ui::LayoutBuild build;
  build.totals = true;
  ui::BuildGridColumns(grid, t, build);
  ASSERT_EQ(grid.Columns().size(), 2);
  EXPECT_EQ(grid.Columns()[1].displayFormat, QStringLiteral("#,##0.00"));

  plat::db::MemTable data;
  data.SetStructure({{"billstate", FieldKind::Integer}, {"t_amt", FieldKind::Float}});
  data.AppendLoadedRow({0, 1234.5});
  data.AppendLoadedRow({2, 100200300.05});
  data.OpenLoaded();
  grid.SetDataSet(&data);
  const plat::exporter::DisplayedRows rows = grid.Snapshot(plat::ui::RowScope::All);
  ASSERT_EQ(rows.rows.size(), 3) << "two rows and the footer, no group rows";
  EXPECT_EQ(rows.rows[0].cells[1].text, QStringLiteral("1,234.50"));
  ASSERT_EQ(rows.rows[2].kind, plat::exporter::RowKind::Footer);
  EXPECT_EQ(rows.rows[2].cells[0].text, QStringLiteral("合计"));
  // 1234.5 + 100200300.05 = 100201534.55; the large value also checks that the sum keeps its cents
  // and gets every separator.
  EXPECT_EQ(rows.rows[2].cells[1].text, QStringLiteral("100,201,534.55"));
}

}  // namespace
