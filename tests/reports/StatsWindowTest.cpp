// The statistics windows over fixture rows, offscreen: bands, grouping, the
// rows of the statement, a failing statement, the drill-down list of each
// kind of row, and a window released mid-load.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "ReportWindowProbe.h"
#include "StatsFixture.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "datamodule/DataModuleStyles.h"
#include "platform/dataset/MemTableListener.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/ui/DateSectionKeys.h"
#include "platform/ui/WorkerHost.h"
#include "reports/LedgerWindow.h"
#include "reports/TFrm_RE_SaleDetail1.h"
#include "reports/TFrm_RE_SaleDetail10.h"
#include "reports/TFrm_RE_SaleDetail2.h"
#include "reports/TFrm_RE_SaleDetail7.h"
#include "reports/TFrm_RE_SaleTotal1.h"

namespace statstest {
namespace {

class StatsWindows : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    data::InstallDataModuleStyles();
    Exec({"insert into aa_chargetype (name,typeflag,useflag) values ('其他',0,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('其他',1,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('工资',0,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('房租',1,0)",
          "insert into aa_companytype (companytypeid,name) values (1,'客户')",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
          "(1,'C01','华东贸易',1,0)",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
          "(2,'C02','城南物业',1,0)"});
    AddBills({{0, 0, "2024-03-01", "", "其他", 1200, 1},
              {1, 0, "2024-03-02", "", "其他", 300.5, 2},
              {0, 0, "2024-03-03", "", "工资", 8000, 1, 0, 1},
              {1, 0, "2024-03-04", "", "房租", 2500, 2},
              {0, 2, "2024-03-04", "", "工资", 99, 1},
              {0, 0, "2024-02-20", "", "其他", 500, 1}});
    AddInvoices({{1, 0, 0, "2024-03-02", 9000, 8000, 1}, {2, 1, 0, "2024-03-05", 2500, 0, 2}});
  }
};

TEST_F(StatsWindows, CategoryWindowBandsGroupsAndRows) {
  reports::TFrm_RE_SaleDetail1 window;
  Show(window);
  const plat::ui::DataGrid& grid = *window.Grid();
  EXPECT_EQ(BandCaptions(grid), (QStringList{"收支类别", "收入", "支出"}));
  EXPECT_TRUE(grid.Bands()[0].fixedLeft);
  ASSERT_GE(ColumnOf(grid, "by_typeflag"), 0);
  EXPECT_EQ(grid.Columns()[ColumnOf(grid, "by_typeflag")].groupIndex, 0);
  EXPECT_FALSE(grid.Columns()[ColumnOf(grid, "by_date")].visible);
  // 其他 income, 其他 expense, 工资, 房租 in March (the void and February bills left out).
  EXPECT_EQ(window.Rows().RecordCount(), 4);
  EXPECT_TRUE(window.LastError().isEmpty());
  Shot(window, "category");

  // The day split nests the days under the type.
  QSignalSpy loaded(&window, &reports::ReportWindow::LoadFinished);
  window.CheckBox24->click();
  ASSERT_TRUE(loaded.wait(20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.ActiveWorkers() == 0; }, 5000));
  EXPECT_EQ(grid.Columns()[ColumnOf(grid, "by_date")].groupIndex, 1);
  EXPECT_TRUE(grid.Columns()[ColumnOf(grid, "by_date")].visible);
  EXPECT_EQ(window.Rows().RecordCount(), 4);

  // The bill list of the 其他 expense row covers that row only.
  window.Rows().First();
  while (!window.Rows().Eof() && !(window.Rows().FieldByName("name").Value().toString() == "其他" &&
                                   window.Rows().FieldByName("by_f_cnt").Value().toInt() == 1)) {
    window.Rows().Next();
  }
  ASSERT_FALSE(window.Rows().Eof());
  const int expenseRow = window.Rows().RecNo() - 1;
  window.Rows().First();
  while (!window.Rows().Eof() && window.Rows().FieldByName("name").Value().toString() != "工资")
    window.Rows().Next();
  ASSERT_FALSE(window.Rows().Eof());
  EXPECT_EQ(window.DrillCaptionOf(window.Rows().RecNo() - 1), "收入类别明细表");
  window.Rows().SetRecNo(expenseRow + 1);
  const QString condition = window.DrillConditionOf(window.Rows().RecNo() - 1);
  EXPECT_TRUE(condition.contains("a.billtype=1")) << condition.toStdString();
  EXPECT_TRUE(condition.contains("a.actdate='2024-03-02'")) << condition.toStdString();
  EXPECT_EQ(window.DrillCaptionOf(window.Rows().RecNo() - 1), "支出类别明细表");

  // That bill list loads by itself: no filter tab holding only a 统计 button.
  // It is titled for expenses; its layout is the category list's one.
  reports::TFrm_RE_SaleDetail10 list;
  list.DrillKind = 0;
  list.DrillCondition = condition;
  list.DrillCaption = window.DrillCaptionOf(window.Rows().RecNo() - 1);
  Show(list);
  EXPECT_EQ(list.windowTitle(), "支出类别明细表");
  Shot(list, "drill_expense");
  EXPECT_EQ(list.ReportName, "收入类别明细表");
  EXPECT_EQ(list.Rows().RecordCount(), 1);
  ASSERT_NE(list.findChild<QTabWidget*>(), nullptr);
  EXPECT_FALSE(list.findChild<QTabWidget*>()->isVisibleTo(&list));
  EXPECT_TRUE(window.findChild<QTabWidget*>()->isVisibleTo(&window));
  list.close();
  window.close();
}

TEST_F(StatsWindows, FailingStatementShowsItsMessageAndAnEmptyGrid) {
  reports::TFrm_RE_SaleDetail1 window;
  Show(window);
  ASSERT_GT(window.Rows().RecordCount(), 0);
  Exec({"drop table ss_sale"});
  plat::db::MemTable probe;
  const QString message = reports::RunReportStatement(window.LastStatement(), &probe).error;
  Prompts().ExpectInfo("操作失败：" + message + "！");
  QSignalSpy loaded(&window, &reports::ReportWindow::LoadFinished);
  window.StartStatQuery();
  ASSERT_TRUE(loaded.wait(20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.ActiveWorkers() == 0; }, 5000));
  EXPECT_EQ(window.Rows().RecordCount(), 0);  // no stale figures
  EXPECT_FALSE(window.LastError().isEmpty());
  window.close();
}

TEST_F(StatsWindows, LedgersAndSummaryLoadTheirRows) {
  {
    reports::TFrm_RE_SaleDetail2 ledger;
    Show(ledger);
    EXPECT_EQ(ledger.Rows().RecordCount(), 4);  // valid March bills
    EXPECT_EQ(ledger.Grid()->Columns()[ColumnOf(*ledger.Grid(), "billtype")].groupIndex, 0);
    Shot(ledger, "ledger");
    // Without groups the rows read by the booking date the heading names, not
    // in the order they were saved (the February bill was saved last).
    ledger.DateTimePicker1->setDate(QDate(2024, 2, 1));
    WaitForLoad(ledger, [&] { ledger.SpeedButton3Click(); });
    WaitForLoad(ledger, [&] { ledger.CheckBox23->click(); });
    EXPECT_EQ(ledger.Grid()->Columns()[ColumnOf(*ledger.Grid(), "billtype")].groupIndex, -1);
    QStringList dates;
    for (ledger.Rows().First(); !ledger.Rows().Eof(); ledger.Rows().Next())
      dates << ledger.Rows().FieldByName("actdate").Value().toDate().toString("MM-dd");
    EXPECT_EQ(dates, (QStringList{"02-20", "03-01", "03-02", "03-03", "03-04"}));
    Shot(ledger, "ledger_by_date");
    ledger.close();
  }
  {
    reports::TFrm_RE_SaleDetail7 invoices;
    Show(invoices);
    EXPECT_EQ(invoices.Rows().RecordCount(), 2);
    const plat::ui::GridColumn& type = invoices.Grid()->Columns()[ColumnOf(*invoices.Grid(), "billtype")];
    ASSERT_EQ(type.items.size(), 2);
    EXPECT_EQ(type.items[0].description, "收款发票");
    Shot(invoices, "invoices");
    invoices.close();
  }
  {
    reports::TFrm_RE_SaleTotal1 summary;
    Show(summary);
    EXPECT_EQ(BandCaptions(*summary.Grid()), (QStringList{"往来单位", "期初", "收入", "支出", "本期", "收入",
                                                          "支出", "期末", "收入", "支出"}));
    EXPECT_EQ(summary.Rows().RecordCount(), 2);
    Shot(summary, "summary");
    summary.close();
  }
}

// The period typed whole over each date box (Ctrl+A, then the date) is the
// period the statement reads, its year included: a bill of the year before joins.
TEST_F(StatsWindows, APeriodTypedWholeOverTheDateBoxesIsThePeriodRead) {
  plat::ui::DateSectionKeys::Install(*qApp);
  Exec(
      {"insert into ss_sale (billtype,billstate,actdate,billdate,jsfs_name,t_amt,companyid,useflag,"
       "invoicebillid,billcode) values (0,0,'2023-06-01','2023-06-01','其他',100,1,0,0,'B2023')"});
  reports::TFrm_RE_SaleDetail2 ledger;
  Show(ledger);
  ledger.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ledger));
  for (QDateEdit* box : {ledger.DateTimePicker1, ledger.DateTimePicker2}) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, box == ledger.DateTimePicker1 ? "2023-02-01" : "2024-03-31");
  }
  EXPECT_EQ(ledger.DateTimePicker1->date(), QDate(2023, 2, 1));
  EXPECT_EQ(ledger.DateTimePicker2->date(), QDate(2024, 3, 31));
  WaitForLoad(ledger, [&] { ledger.SpeedButton3Click(); });
  EXPECT_EQ(ledger.Rows().RecordCount(), 6);
  ledger.close();
}

// Beside the filter panel of a window on a 1366x768 screen the ledgers show
// their amounts in the grid's first width: all three of 收支明细账, the
// invoiced and the still open amounts of 发票明细账, without scrolling sideways.
TEST_F(StatsWindows, LedgerAmountsStandInViewOnAWideScreen) {
  reports::TFrm_RE_SaleDetail2 bills;
  reports::TFrm_RE_SaleDetail7 invoices;
  const struct {
    reports::ReportWindow* window;
    QStringList fields;
  } ledgers[] = {{&bills, {"by_s_t_amt", "by_f_t_amt", "by_c_t_amt"}},
                 {&invoices, {"by_s_kp_amt", "by_f_kp_amt", "by_ws_amt", "by_wf_amt", "by_wsf_c_amt"}}};
  for (const auto& ledger : ledgers) {
    SCOPED_TRACE(ledger.window->windowTitle().toStdString());
    WaitForLoad(*ledger.window, [&] {
      ledger.window->resize(1360, 600);
      ledger.window->show();
    });
    QApplication::processEvents();
    const plat::ui::DataGrid& grid = *ledger.window->Grid();
    const QHeaderView* header = grid.MainHeader();
    for (const QString& field : ledger.fields) {
      const int column = grid.Proxy()->ProxyColumnOfField(field);
      ASSERT_GT(column, 0) << field.toStdString();
      EXPECT_GE(header->sectionViewportPosition(column), 0) << field.toStdString();
      EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                header->viewport()->width())
          << field.toStdString();
    }
    ledger.window->close();
  }
}

TEST_F(StatsWindows, DrillDownListOfEachKind) {
  struct Case {
    int kind;
    const char* caption;
    const char* statistics;  // named in the export refusal
    const char* exportRight;
  };
  const Case cases[] = {
      {0, "收入类别明细表", "收支类别统计", "0101506"}, {1, "收支账户明细表", "收支账户统计", "0101606"},
      {2, "员工明细表", "员工统计", "0101706"},         {3, "往来单位明细表", "往来单位统计", "0101806"},
      {4, "部门明细表", "部门统计", "0101906"},         {5, "业务项目明细表", "业务项目统计", "0102006"},
  };
  QStringList allRights;
  for (const Case& c : cases) allRights << c.exportRight;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    reports::TFrm_RE_SaleDetail10 window;
    window.DrillKind = c.kind;
    window.DrillCondition = " and a.billstate=0";
    Show(window);
    EXPECT_EQ(window.windowTitle(), c.caption);
    EXPECT_EQ(window.ReportName, c.caption) << "the layout is stored under the caption";
    const plat::ui::DataGrid& grid = *window.Grid();
    ASSERT_GE(ColumnOf(grid, "billtype"), 0) << "the factory layout has the bill type";

    // 分组小计 groups income and expense bills, each with its subtotal; the
    // first bill is an income, so the expense column met a whole 0 first.
    auto shown = [&grid] {
      QStringList kinds;
      QStringList footer;
      const plat::exporter::DisplayedRows rows = grid.Snapshot(plat::ui::RowScope::All);
      int amount = -1;
      for (int i = 0; i < rows.columns.size(); ++i) {
        if (rows.columns[i].field == "by_f_t_amt") amount = i;
      }
      for (const plat::exporter::ExportRow& row : rows.rows) {
        if (row.kind == plat::exporter::RowKind::GroupFooter) kinds << row.cells[0].text;
        if (row.kind == plat::exporter::RowKind::Footer && amount >= 0) footer << row.cells[amount].text;
      }
      return std::make_pair(kinds, footer);
    };
    EXPECT_TRUE(window.CB_Group->isChecked());
    EXPECT_EQ(grid.Columns()[ColumnOf(grid, "billtype")].groupIndex, 0);
    EXPECT_EQ(window.Rows().RecordCount(), 5) << "the valid bills";
    EXPECT_EQ(shown().first, (QStringList{"小计", "小计"}));
    EXPECT_EQ(shown().second, QStringList{"2,800.50"});
    WaitForLoad(window, [&] { window.CB_Group->click(); });
    EXPECT_EQ(grid.Columns()[ColumnOf(grid, "billtype")].groupIndex, -1);
    EXPECT_TRUE(shown().first.isEmpty());
    EXPECT_EQ(shown().second, QStringList{"2,800.50"});

    // Export needs the export right of the statistics that opened the list.
    QStringList others = allRights;
    others.removeAll(c.exportRight);
    core::CurrentRightLevel = core::kRightLevelOther;
    core::CurrentRightCodes = others.join(",");
    Prompts().ExpectInfo(
        QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->") +
        c.statistics + QStringLiteral("中添加【导出】权限！"));
    window.SpeedButton2Click();
    EXPECT_EQ(Prompts().Pending(), 0);
    core::CurrentRightCodes = QString();
    core::CurrentRightLevel = core::kRightLevelAdministrator;
    window.close();
  }
}

// A ledger shows its first screen of rows at once, by date, with every figure
// of its footers saying it is loading and the export waiting; then every row
// with the totals. A load that fits on the first screen is shown once.
TEST_F(StatsWindows, LedgerShowsItsFirstScreenThenEveryRowWithItsTotals) {
  auto footer = [](const plat::ui::DataGrid& grid) {
    QStringList texts;
    for (const plat::exporter::ExportRow& row : grid.Snapshot(plat::ui::RowScope::All).rows) {
      if (row.kind != plat::exporter::RowKind::Footer) continue;
      for (const auto& cell : row.cells)
        if (!cell.text.isEmpty()) texts << cell.text;
    }
    return texts;
  };
  reports::TFrm_RE_SaleDetail2 ledger;
  ledger.FirstScreenRows = 2;
  struct Seen {
    int shown = 0;
    QStringList dates;
    QStringList footer;
    QString heading;
  } seen;
  QObject::connect(&ledger, &reports::ReportWindow::FirstRowsShown, &ledger, [&] {
    ++seen.shown;
    for (ledger.Rows().First(); !ledger.Rows().Eof(); ledger.Rows().Next())
      seen.dates << ledger.Rows().FieldByName("actdate").Value().toDate().toString("MM-dd");
    seen.footer = footer(*ledger.Grid());
    seen.heading = ledger.LB_Msg->text();
    Shot(ledger, "ledger_first_screen");
    EXPECT_TRUE(ledger.ShowsFirstScreen());
    Prompts().ExpectInfo("数据正在加载，加载完成后才能导出！");
    ledger.SpeedButton2Click();
  });
  Show(ledger);
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.dates, (QStringList{"03-01", "03-02"}));
  EXPECT_FALSE(seen.footer.isEmpty());
  EXPECT_TRUE(seen.footer.contains("加载中......")) << seen.footer.join(" ").toStdString();
  EXPECT_TRUE(seen.heading.contains("正在加载")) << seen.heading.toStdString();
  // Every row, the totals, and the heading of the statistics alone.
  EXPECT_FALSE(ledger.ShowsFirstScreen());
  EXPECT_EQ(ledger.Rows().RecordCount(), 4);
  EXPECT_FALSE(footer(*ledger.Grid()).contains("加载中......"));
  EXPECT_TRUE(footer(*ledger.Grid()).contains("2,800.50")) << footer(*ledger.Grid()).join(" ").toStdString();
  EXPECT_EQ(ledger.LB_Msg->text(), "按记账日期统计");

  ledger.FirstScreenRows = 10;
  WaitForLoad(ledger, [&] { ledger.SpeedButton3Click(); });
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(ledger.Rows().RecordCount(), 4);
  ledger.close();
}

// A window handed to ReleaseWindow while its load runs takes none of its
// rows, whether it was closed first or only released (hidden).
TEST_F(StatsWindows, WindowReleasedMidLoadTakesNoResults) {
  // Watches the window's rows until the table goes with the window.
  struct RowsWatch : plat::db::MemTableListener {
    plat::db::MemTable* table = nullptr;
    int mostRows = 0;
    bool gone = false;
    void TableReset() override { mostRows = std::max(mostRows, table->Active() ? table->RecordCount() : 0); }
    void RowChanged(int) override { ++mostRows; }
    void CursorMoved(int) override {}
    void TableDestroyed() override { gone = true; }
  };
  for (const bool closeFirst : {true, false}) {
    SCOPED_TRACE(closeFirst ? "closed, then released" : "released only");
    auto* window = new reports::TFrm_RE_SaleDetail1;
    RowsWatch watch;
    watch.table = &window->Rows();
    window->Rows().AddListener(&watch);
    QSignalSpy finished(window, &reports::ReportWindow::LoadFinished);
    window->show();  // the load starts
    ASSERT_TRUE(window->Loading());
    if (closeFirst) window->close();
    plat::ui::ReleaseWindow(window);
    // The worker ends on its own and the window goes with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.gone; }, 20000)) << "the window was never deleted";
    EXPECT_EQ(watch.mostRows, 0) << "the released window received rows";
    EXPECT_EQ(finished.count(), 0);
  }
  // The same statement does give rows to a window that stays.
  reports::TFrm_RE_SaleDetail1 kept;
  Show(kept);
  EXPECT_GT(kept.Rows().RecordCount(), 0);
  kept.close();
}

}  // namespace
}  // namespace statstest
