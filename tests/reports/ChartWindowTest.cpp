// 收支月度图 offscreen over fixture rows: twelve labelled months in both
// charts with the sums of the chosen year, date type and counterparty, one
// drawing per pass, the current year always chosen, and a failing pass.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "DimensionFixture.h"
#include "ReportWindowProbe.h"
#include "datamodule/DataModuleStyles.h"
#include "platform/base/Clock.h"
#include "platform/chart/SeriesChart.h"
#include "platform/dataset/MemTable.h"
#include "platform/rtl/Delphi.h"
#include "platform/ui/PopupEdit.h"
#include "reports/TFrm_RE_SaleDetail9.h"
#include "ui/common/CellFormats.h"

namespace statstest {
namespace {

class ChartWindow : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    data::InstallDataModuleStyles();
  }
  void Show(reports::TFrm_RE_SaleDetail9& window) {
    QSignalSpy loaded(&window, &reports::TFrm_RE_SaleDetail9::LoadFinished);
    window.resize(ShotSize({1280, 640}));
    window.show();
    ASSERT_TRUE(loaded.wait(20000));
    // The worker ends just after its last step; the window must outlive it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ActiveWorkers() == 0; }, 5000));
  }
  void Wait(reports::TFrm_RE_SaleDetail9& window, const std::function<void()>& action) {
    QSignalSpy loaded(&window, &reports::TFrm_RE_SaleDetail9::LoadFinished);
    action();
    ASSERT_TRUE(loaded.wait(20000));
    // The worker ends just after its last step; the window must outlive it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ActiveWorkers() == 0; }, 5000));
  }

  // The month sums of the fixture's bills, summed here.
  std::array<reports::MonthFigures, 12> Sums(int year, int dateType, int company) const {
    std::array<reports::MonthFigures, 12> months{};
    for (const DimBill& b : bills) {
      const QDate d = QDate::fromString(dateType == 0 ? b.bill : b.act, "yyyy-MM-dd");
      if (b.state != 0 || !d.isValid() || d.year() != year || (company != 0 && b.company != company))
        continue;
      (b.type == 0 ? months[d.month() - 1].income : months[d.month() - 1].expense) += b.amount;
      months[d.month() - 1].balance += b.type == 0 ? b.amount : -b.amount;
    }
    return months;
  }

  static void ExpectPoints(const reports::TFrm_RE_SaleDetail9& window,
                           const std::array<reports::MonthFigures, 12>& sums) {
    for (const plat::chart::SeriesChart* chart : {window.Chart3, window.Chart4}) {
      ASSERT_EQ(chart->PointCount(), 12);
      ASSERT_EQ(chart->DrawnPointCount(), 12);
      for (int m = 0; m < 12; ++m) {
        SCOPED_TRACE(m + 1);
        EXPECT_EQ(chart->Label(m), reports::MonthCaption(m + 1));
        EXPECT_NEAR(chart->Value(0, m), sums[m].income, 1e-9);
        EXPECT_NEAR(chart->Value(1, m), sums[m].expense, 1e-9);
        EXPECT_NEAR(chart->Value(2, m), sums[m].balance, 1e-9);
      }
    }
  }
};

TEST_F(ChartWindow, ShowsTheYearsMonthsInBothCharts) {
  reports::TFrm_RE_SaleDetail9 window;
  Show(window);
  EXPECT_EQ(window.ComboBox1->currentText(), "2024");
  ExpectPoints(window, Sums(2024, 1, 0));
  for (const plat::chart::SeriesChart* chart : {window.Chart3, window.Chart4}) {
    EXPECT_EQ(chart->Title(), "收入总额、支出总额、收支差额统计图");
    EXPECT_EQ(chart->TitleColor(), QColor(Qt::red));
    EXPECT_TRUE(chart->TitleFont().bold());
    EXPECT_EQ(chart->SeriesTitle(0), "收入总额");
    EXPECT_EQ(chart->SeriesTitle(1), "支出总额");
    EXPECT_EQ(chart->SeriesTitle(2), "收支差额");
    EXPECT_EQ(chart->MarkCount(), 36);  // every value shown as a mark
    EXPECT_EQ(chart->DrawCount(), 2);   // the empty chart, then once for the pass
    // Marks and the value axis read as the grids show amounts ("2,350.50", not "2350.5").
    const QString format = ui::GetNumberFormat(ui::kNumberAmount);
    for (int s = 0; s < 3; ++s) {
      for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(chart->MarkTexts().value(s * 12 + m), plat::rtl::FormatFloat(format, chart->Value(s, m)));
      }
    }
    for (const QString& text : chart->AxisTexts()) {
      EXPECT_EQ(text, plat::rtl::FormatFloat(format, plat::rtl::StrToFloat(QString(text).remove(','))));
    }
  }
  // 支出总额 and 收支差额 keep their colours from the bars to the lines.
  EXPECT_EQ(window.Chart3->DrawnColors(), window.Chart4->DrawnColors());
  const QString folder = qEnvironmentVariable("STATS_SHOTS");
  if (!folder.isEmpty()) {
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath("chart_bars.png"));
    window.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath("chart_lines.png"));
  }
  // Another pass replaces the points: never more than twelve.
  Wait(window, [&] { window.StartStatQuery(); });
  ExpectPoints(window, Sums(2024, 1, 0));
  EXPECT_EQ(window.Chart3->DrawCount(), 3);
  window.close();
}

TEST_F(ChartWindow, CounterpartyAndDateTypeOfTheLastStatistics) {
  reports::TFrm_RE_SaleDetail9 window;
  Show(window);
  window.CheckBox6->setChecked(true);
  window.Box_Company->SetText("华东贸易");
  window.Box_Company->SetTag(1);
  Wait(window, [&] { window.SpeedButton3Click(); });
  ExpectPoints(window, Sums(2024, 1, 1));
  Wait(window, [&] { window.RadioGroup1->button(0)->click(); });
  ExpectPoints(window, Sums(2024, 0, 1));
  // 刷新 takes the year shown and keeps the counterparty of the last 统计.
  window.CheckBox6->setChecked(false);
  window.ComboBox1->setCurrentText("2023");
  Wait(window, [&] { window.StartStatQuery(); });
  EXPECT_EQ(window.LastFilter().year, 2023);
  EXPECT_TRUE(window.LastFilter().companyOn);
  ExpectPoints(window, Sums(2023, 0, 1));
  window.close();
}

TEST_F(ChartWindow, CurrentYearOutsideTheListIsOfferedAndChosen) {
  plat::Clock::SetFixed(QDateTime(QDate(2031, 6, 20), QTime(9, 0)));
  AddDimBills({{0, 0, "2031-06-02", "2031-06-02", 480, "现金", "", "", "", "", 1}});
  reports::TFrm_RE_SaleDetail9 window;
  Show(window);
  EXPECT_EQ(window.ComboBox1->currentText(), "2031");
  EXPECT_NEAR(window.Chart3->Value(0, 5), 480, 1e-9);
  window.close();
}

TEST_F(ChartWindow, FailingPassShowsItsMessageAndNoPoints) {
  reports::TFrm_RE_SaleDetail9 window;
  Show(window);
  Exec({"drop table ss_sale"});
  plat::db::MemTable probe;
  const QString message =
      reports::RunReportStatement(reports::MonthStatement(window.LastFilter()), &probe).error;
  Prompts().ExpectInfo("操作失败：" + message + "！");
  Wait(window, [&] { window.StartStatQuery(); });
  EXPECT_EQ(window.Chart3->PointCount(), 0);
  EXPECT_EQ(window.Chart4->DrawnPointCount(), 0);
  EXPECT_FALSE(window.LastError().isEmpty());
  window.close();
}

}  // namespace
}  // namespace statstest
