// Renders a banded, grouped grid with footer, indicator and ticked rows into
// a PNG (argument 1) for a look by eye: run under a real X server. With
// "--auto-height" (argument 2) long remarks wrap and their rows grow, and the
// popup menu is saved beside it (<name>-menu.png).
#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <clocale>

#include "platform/dataset/MemTable.h"
#include "platform/grid/BandBuilder.h"
#include "platform/grid/CellFontColor.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridPopupMenu.h"
#include "platform/grid/GridStyles.h"

using namespace plat::ui;
using plat::db::FieldKind;

// The grid is filled and laid out first, but the picture is taken from a timer callback inside
// app.exec(). A window that was just shown has not been painted yet, so the event loop must run
// for a while before the grab.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // On Unix the QApplication constructor takes over the system locale, so LC_NUMERIC is set back
  // to "C" after it. Set earlier, it would be overwritten, and C functions could then read or
  // write a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grid.png");
  // The switch is looked for in the second argument alone, so an output path must come before it.
  const bool autoHeight = argc > 2 && QByteArray(argv[2]) == "--auto-height";

  // Declared before the grid, which is handed its address, so the table is destroyed after the
  // grid.
  plat::db::MemTable table;
  table.SetStructure({{"billid", FieldKind::Integer},
                      {"typename", FieldKind::String},
                      {"actdate", FieldKind::Date},
                      {"company", FieldKind::String},
                      {"s_amt", FieldKind::Float},
                      {"f_amt", FieldKind::Float},
                      {"billstate", FieldKind::Integer},
                      {"memo", FieldKind::String}});
  const char* types[] = {"工资收入", "房租支出", "办公用品"};
  const char* companies[] = {"北京华联", "阿里巴巴", "中国银行", "上海电力"};
  // Type runs with i % 3 and company with i % 4. For i = 3 the row is an income of 1230.5 with an
  // expense of 0 and, as 3 % 7 == 3, state 2; i = 10 and 17 get state 2 as well. The day 1 + i %
  // 20 stays within 1 to 20, so each date exists.
  for (int i = 0; i < 24; ++i)
    table.AppendLoadedRow({i + 1, QString::fromUtf8(types[i % 3]), QDate(2024, 5, 1 + i % 20),
                           QString::fromUtf8(companies[i % 4]), (i % 3 == 0) ? 1200.5 + i * 10 : 0.0,
                           (i % 3 == 0) ? 0.0 : 88.2 + i, i % 7 == 3 ? 2 : i % 2,
                           autoHeight && i % 4 == 1
                               ? QStringLiteral("备注 %1：本月房租已由出纳代付，待报销后冲账").arg(i)
                               : QStringLiteral("备注 %1").arg(i)});
  table.OpenLoaded();

  DataGrid grid;
  grid.setWindowTitle(QStringLiteral("收支类别统计"));
  ApplyGridStyles(grid);
  grid.BeginUpdate();
  grid.SetDataSet(&table);
  grid.SetKeyFieldNames(QStringLiteral("billid"));
  grid.SetCheckBoxSelection(true, true);
  BandBuilder bands(grid);
  const int fixed = bands.Top({}, {QStringLiteral("收支类别"), -1, true, styles::kBand1});
  const int income = bands.Top(QStringLiteral("收入"), {QStringLiteral("收入"), -1, false, styles::kBand2});
  const int other = bands.Top(QStringLiteral("other"), {QStringLiteral("支出"), -1, false, styles::kBand4});
  // Returns the new column's index, which is needed below to reach the grouping column again.
  auto add = [&](const char* field, const char* caption, int width, int band, ColumnEditorKind kind,
                 const QString& format = {}) {
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.band = band;
    c.kind = kind;
    c.displayFormat = format;
    // Only state 2 has a caption, so the cells of states 0 and 1 stay empty.
    if (c.field == QLatin1String("billstate")) c.items = {{2, QStringLiteral("已作废"), -1}};
    return grid.AddColumn(c);
  };
  add("billid", "编号", 60, fixed, ColumnEditorKind::Text);
  add("company", "往来单位", 110, fixed, ColumnEditorKind::Text);
  const int type = add("typename", "收支类别", 90, fixed, ColumnEditorKind::Text);
  add("actdate", "日期", 95, income, ColumnEditorKind::Date);
  add("s_amt", "收入金额", 110, income, ColumnEditorKind::Currency, QStringLiteral("#,##0.00"));
  add("f_amt", "支出金额", 110, other, ColumnEditorKind::Currency, QStringLiteral("#,##0.00"));
  add("billstate", "状态", 70, other, ColumnEditorKind::ImageCombo);
  add("memo", "备注", 140, other, ColumnEditorKind::Text);
  // Level 0 makes this the outermost, and here the only, grouping column.
  grid.Column(type).groupIndex = 0;
  // The true flag places this sum on the group row itself; the two items after it pass false and
  // land in the group's footer row.
  grid.AddGroupSummary({QStringLiteral("s_amt"), SummaryKind::Sum, true, QStringLiteral("#,##0.00")});
  grid.AddGroupSummary({QStringLiteral("f_amt"), SummaryKind::Sum, false, QStringLiteral("#,##0.00")});
  // The format holds no digit placeholder, so the label is shown alone, without the count.
  grid.AddGroupSummary({QStringLiteral("billid"), SummaryKind::Count, false, QStringLiteral("小计")});
  grid.AddFooterSummary({QStringLiteral("billid"), SummaryKind::Count, false, QStringLiteral("合计")});
  grid.AddFooterSummary({QStringLiteral("s_amt"), SummaryKind::Sum, false, QStringLiteral("#,##0.00")});
  grid.AddFooterSummary({QStringLiteral("f_amt"), SummaryKind::Sum, false, QStringLiteral("#,##0.00")});
  // The void test comes first, so a row of state 2 turns grey and struck out in every cell,
  // amounts included. Colour scheme 2 reaches the amounts of the other rows only.
  grid.CustomDrawCell = [](const CellContext& cell, CellStyle& style) {
    if (cell.rowValue(QStringLiteral("billstate")).toInt() == 2) {
      style.textColor = VoidGrey();
      style.strikeOut = true;
    } else if (cell.field == QLatin1String("s_amt") || cell.field == QLatin1String("f_amt")) {
      ApplyCellFontColor(style, 2, cell.value.toString());
    }
  };
  grid.EndUpdate();
  if (autoHeight) {
    grid.SetCellAutoHeight(true);
    grid.PopupMenu()->AddSeparator();
    // The command does nothing when chosen; it is there to be seen in the menu picture.
    grid.PopupMenu()->AddCommand(QStringLiteral("导出数据"), [] {});
  }
  // Groups start closed in the grouping model, and a closed group shows none of its data rows.
  grid.FullExpand();
  grid.FocusFirstRow();
  for (int row : {2, 4, 5}) grid.DataController().SelectRow(row);
  grid.resize(1000, 620);
  grid.show();
  // The lambda captures locals of main by reference, which holds because they live until exec()
  // has returned.
  QTimer::singleShot(300, [&] {
    grid.grab().save(out);
    if (autoHeight) {
      // popup() returns at once, unlike exec(), so the inner timer can be started and grab the
      // menu while it is open.
      grid.PopupMenu()->popup(grid.mapToGlobal(QPoint(200, 200)));
      QTimer::singleShot(200, [&] {
        // replace() edits the string in place and out is const, hence the copy: grid.png gives
        // grid-menu.png.
        grid.PopupMenu()->grab().save(
            QString(out).replace(QStringLiteral(".png"), QStringLiteral("-menu.png")));
        app.quit();
      });
      // Leaves before the quit below, which would end the event loop before the inner timer fires.
      return;
    }
    app.quit();
  });
  return app.exec();
}
