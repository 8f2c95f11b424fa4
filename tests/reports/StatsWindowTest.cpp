// The statistics windows over fixture rows, offscreen: bands, grouping, the
// rows of the statement, a failing statement, and a window closed mid-load.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "StatsFixture.h"
#include "report_WindowProbe.h"
#include "data/DataModuleStyles.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/WorkerHost.h"
#include "reports/TFrm_RE_SaleDetail1.h"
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
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values (1,'C01','华东贸易',1,0)",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values (2,'C02','城南物业',1,0)"});
    AddBills({{0, 0, "2024-03-01", "", "其他", 1200, 1},
              {1, 0, "2024-03-02", "", "其他", 300.5, 2},
              {0, 0, "2024-03-03", "", "工资", 8000, 1, 0, 1},
              {1, 0, "2024-03-04", "", "房租", 2500, 2},
              {0, 2, "2024-03-04", "", "工资", 99, 1},
              {0, 0, "2024-02-20", "", "其他", 500, 1}});
    AddInvoices({{1, 0, 0, "2024-03-02", 9000, 8000, 1}, {2, 1, 0, "2024-03-05", 2500, 0, 2}});
  }
};

}  // namespace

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
  const QString condition = window.DrillConditionOf(window.Rows().RecNo() - 1);
  EXPECT_TRUE(condition.contains("a.billtype=1")) << condition.toStdString();
  EXPECT_TRUE(condition.contains("a.actdate='2024-03-02'")) << condition.toStdString();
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
    EXPECT_EQ(BandCaptions(*summary.Grid()),
              (QStringList{"往来单位", "期初", "收入", "支出", "本期", "收入", "支出", "期末", "收入", "支出"}));
    EXPECT_EQ(summary.Rows().RecordCount(), 2);
    Shot(summary, "summary");
    summary.close();
  }
}

TEST_F(StatsWindows, WindowReleasedMidLoadTakesNoResults) {
  auto* window = new reports::TFrm_RE_SaleDetail1;
  window->show();  // the load starts
  window->close();
  plat::ui::ReleaseWindow(window);
  // The worker ends on its own and the window goes with it; nothing may touch it meanwhile.
  QTest::qWait(1500);
}

}  // namespace statstest
