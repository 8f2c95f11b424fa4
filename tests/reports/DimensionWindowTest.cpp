// The five statistics by dimension as their user sees them, offscreen over
// the fixture's rows: bands, members with figures, the zero filter, the staff
// role, the counterparty groups, the period behind 刷新 and a row, export.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "DimensionFixture.h"
#include "ReportWindowProbe.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "datamodule/DataModuleStyles.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/PopupEdit.h"
#include "reports/TFrm_RE_SaleDetail3.h"
#include "reports/TFrm_RE_SaleDetail4.h"
#include "reports/TFrm_RE_SaleDetail5.h"
#include "reports/TFrm_RE_SaleDetail6.h"
#include "reports/TFrm_RE_SaleDetail8.h"

namespace statstest {
namespace {

using reports::Dimension;

// Adds the styles the windows need to the fixture's rows, and works out how many members a window
// should list while its zero filter is on.
class DimensionWindows : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    data::InstallDataModuleStyles();
  }

  // Members with any figure in the first load's period (this month up to today).
  int MembersWithFigures(Dimension dimension, reports::StaffRole role) {
    reports::DimensionFilter filter;
    // Must stay equal to the period a window picks on opening, which ends on the fixture's current
    // day. Move that day and this end has to move too.
    filter.period = {true, 1, {QDate(2024, 3, 1), QDate(2024, 3, 5)}};
    filter.staffRole = role;
    int count = 0;
    // Goes by the bill counts, not the amounts: a member with one expense bill counts even if its
    // amount is 0, one without bills does not.
    for (const DimFigures& f : Expected(dimension, filter)) count += (f.sCnt != 0 || f.fCnt != 0) ? 1 : 0;
    return count;
  }
};

TEST_F(DimensionWindows, EachWindowListsItsMembersInBands) {
  struct Case {
    const char* shot;
    // A factory, so that each window is built only when its turn comes and the one before it is
    // gone.
    std::function<reports::DimensionWindow*()> make;
    Dimension dimension;
    QString keyBand;
    QString heading;
  };
  const QVector<Case> cases = {
      {"account", [] { return new reports::TFrm_RE_SaleDetail3; }, Dimension::Account, "收支账户",
       "按记账日期统计"},
      {"item", [] { return new reports::TFrm_RE_SaleDetail4; }, Dimension::BusinessItem, "业务项目",
       "按记账日期统计"},
      {"staff", [] { return new reports::TFrm_RE_SaleDetail5; }, Dimension::Staff, "员工",
       "经办人按记账日期统计"},
      {"department", [] { return new reports::TFrm_RE_SaleDetail6; }, Dimension::Department, "业务部门",
       "按记账日期统计"},
      {"counterparty", [] { return new reports::TFrm_RE_SaleDetail8; }, Dimension::Counterparty, "往来单位",
       "按记账日期统计"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    // Owns the window for one round. Show and Shot work on it, and it is closed before the pointer
    // deletes it.
    std::unique_ptr<reports::DimensionWindow> window(c.make());
    Show(*window);
    const plat::ui::DataGrid& grid = *window->Grid();
    EXPECT_EQ(BandCaptions(grid), (QStringList{c.keyBand, "收入", "支出"}));
    EXPECT_TRUE(grid.Bands()[0].fixedLeft);
    EXPECT_EQ(window->LB_Msg->text(), c.heading);
    EXPECT_TRUE(window->LastError().isEmpty()) << window->LastError().toStdString();
    // The zero filter hides the members without bills in the period ...
    EXPECT_EQ(window->Rows().RecordCount(), MembersWithFigures(c.dimension, reports::StaffRole::Handler));
    Shot(*window, QString("dimension_") + c.shot);
    // ... and shows every member in use when cleared, without a new load.
    QSignalSpy loaded(window.get(), &reports::ReportWindow::LoadFinished);
    window->CB_Filter->click();
    // Needed beside the signal count: a load just started would not have finished yet, so the
    // count alone would still be 0.
    EXPECT_FALSE(window->Loading());
    EXPECT_EQ(window->Rows().RecordCount(), Members(c.dimension, reports::StaffRole::Handler).size());
    EXPECT_EQ(loaded.count(), 0);
    window->close();
  }
}

TEST_F(DimensionWindows, StaffRoleSwitchRelabelsAndCountsByTheOtherColumn) {
  reports::TFrm_RE_SaleDetail5 window;
  Show(window);
  // The click goes inside WaitForLoad because switching the role starts a new load, and the checks
  // below read its result.
  WaitForLoad(window, [&] { window.RadioGroup2->button(0)->click(); });
  EXPECT_EQ(window.Label12->text(), "开单人：");
  EXPECT_EQ(window.LB_Msg->text(), "开单人按记账日期统计");
  EXPECT_EQ(window.LoadedFilter().staffRole, reports::StaffRole::Operator);
  EXPECT_EQ(window.Rows().RecordCount(), MembersWithFigures(Dimension::Staff, reports::StaffRole::Operator));
  // Clears the zero filter, so the count goes from operators with bills to every operator in use.
  window.CB_Filter->click();
  EXPECT_EQ(window.Rows().RecordCount(), Members(Dimension::Staff, reports::StaffRole::Operator).size());
  // The bills behind a row are those the member wrote.
  window.Rows().First();
  // The role must reach the drill condition too, or the opened list would show other bills than
  // the row counts.
  EXPECT_TRUE(window.DrillConditionOf(0).contains("a.op_name='")) << window.DrillConditionOf(0).toStdString();
  window.close();
}

TEST_F(DimensionWindows, CounterpartySubtotalsGroupByType) {
  reports::TFrm_RE_SaleDetail8 window;
  Show(window);
  window.CB_Filter->click();  // every counterparty, one of them without a type
  // The box starts a load of its own, so the grid may be read only after the wait.
  WaitForLoad(window, [&] { window.CheckBox23->click(); });
  const plat::ui::DataGrid& grid = *window.Grid();
  // Index 0 is the first grouping level and -1 stands for a column that is not grouped, as checked
  // again after the second click.
  EXPECT_EQ(grid.Columns()[ColumnOf(grid, "by_companytype")].groupIndex, 0);
  const plat::exporter::DisplayedRows shown = grid.Snapshot(plat::ui::RowScope::All);
  int groups = 0;
  int subtotals = 0;
  for (const plat::exporter::ExportRow& row : shown.rows) {
    if (row.kind == plat::exporter::RowKind::GroupHeader) ++groups;
    // Each group closes with a footer row, so three groups must give three subtotals, the group
    // without a type included.
    if (row.kind == plat::exporter::RowKind::GroupFooter) {
      ++subtotals;
      EXPECT_EQ(row.cells[0].text, "小计");
    }
  }
  EXPECT_EQ(groups, 3);  // 客户, 供应商, none
  EXPECT_EQ(subtotals, 3);
  Shot(window, "dimension_counterparty_groups");
  WaitForLoad(window, [&] { window.CheckBox23->click(); });
  EXPECT_EQ(grid.Columns()[ColumnOf(grid, "by_companytype")].groupIndex, -1);
  window.close();
}

// Follows one window through refresh, statistics and a change of date type. The pickers count only
// once statistics are asked for; until then refresh and the rows keep the loaded period.
TEST_F(DimensionWindows, RefreshAndRowsKeepThePeriodOfTheLastStatistics) {
  reports::TFrm_RE_SaleDetail3 window;
  Show(window);
  window.DateTimePicker1->setDate(QDate(2023, 1, 1));
  WaitForLoad(window, [&] { window.StartStatQuery(); });
  // The picker already says 2023-01-01, yet the refresh still ran from 2024-03-01.
  EXPECT_EQ(window.LoadedFilter().period.span.from, QDate(2024, 3, 1));
  // Row 0 is read next, so an empty list has to end the test here.
  ASSERT_GT(window.Rows().RecordCount(), 0);
  const QString condition = window.DrillConditionOf(0);
  EXPECT_TRUE(condition.contains("a.actdate>='2024-03-01'")) << condition.toStdString();
  // 统计 takes the pickers, and the chosen account narrows the list.
  window.CheckBox6->setChecked(true);
  window.MemberBox->SetText("O'Bank");
  WaitForLoad(window, [&] { window.SpeedButton3Click(); });
  // Without the zero filter the chosen account stays listed even if it had no bills in the period.
  window.CB_Filter->click();
  ASSERT_EQ(window.Rows().RecordCount(), 1);
  EXPECT_EQ(window.Rows().FieldByName("name").Value().toString(), "O'Bank");
  // The quote in the name is doubled for SQL, so O'Bank becomes 'O''Bank'; a single one would end
  // the text early.
  EXPECT_TRUE(window.DrillConditionOf(0).contains("a.jszh_name='O''Bank'"));
  EXPECT_TRUE(window.DrillConditionOf(0).contains("a.actdate>='2023-01-01'"));
  // Another date type runs the statistics at once, over the bill date.
  WaitForLoad(window, [&] { window.RadioGroup1->button(0)->click(); });
  EXPECT_EQ(window.SpdSelDate->text(), "开单日期：");
  EXPECT_EQ(window.LB_Msg->text(), "按开单日期统计");
  // Only the date column changes, from actdate to billdate; the start of the period stays.
  EXPECT_TRUE(window.DrillConditionOf(0).contains("a.billdate>='2023-01-01'"));
  window.close();
}

TEST_F(DimensionWindows, ExportNeedsTheWindowsRightAndWritesTheGrid) {
  reports::TFrm_RE_SaleDetail8 window;
  Show(window);
  // The rights are globals shared by all tests in the program, so they are set back at the end of
  // this one.
  core::CurrentRightLevel = core::kRightLevelOther;
  core::CurrentRightCodes = QStringLiteral("0101802");
  // The answer must be queued before the click, because the prompt comes up during the call.
  Prompts().ExpectInfo(
      QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                     "往来单位统计中添加【导出】权限！"));
  window.SpeedButton2Click();
  // Nothing left pending means the refusal really was shown.
  EXPECT_EQ(Prompts().Pending(), 0);

  // The same click now goes through, as the added code ending in 06 is the export right of this
  // window.
  core::CurrentRightCodes = QStringLiteral("0101802,0101806");
  const QString path = QDir(m_app->Path()).filePath("往来单位.txt");
  // The two prompts are queued in the order they appear: first the file to save to, then the
  // message naming that same path.
  Prompts().ExpectSaveFile({path, 3, true}).ExpectInfo("导出成功！已保存到本机电脑上：" + path);
  window.SpeedButton2Click();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The comma after the name shows that cells are separated by commas in the text file.
  EXPECT_TRUE(text.contains("华东贸易,")) << text.toStdString();
  EXPECT_TRUE(text.contains("合计")) << text.toStdString();
  core::CurrentRightCodes = QString();
  core::CurrentRightLevel = core::kRightLevelAdministrator;
  window.close();
}

}  // namespace
}  // namespace statstest
