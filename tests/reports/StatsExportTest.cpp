// Statistics exported with their subtotals, read back from the workbook: every
// figure of the data, 小计 and 合计 rows is a number a spreadsheet can add,
// rounded to the cents the grid shows; and the drill-down lists keep their
// amounts in view on the screens the program runs on.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>

#include "ReportWindowProbe.h"
#include "StatsFixture.h"
#include "data/DataModuleStyles.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/sheet/SheetSource.h"
#include "reports/TFrm_RE_SaleDetail10.h"
#include "reports/TFrm_RE_SaleTotal1.h"

namespace statstest {
namespace {

class StatsExport : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    data::InstallDataModuleStyles();
    Exec({"insert into aa_chargetype (name,typeflag,useflag) values ('其他',0,0)",
          "insert into aa_chargetype (name,typeflag,useflag) values ('房租',1,0)",
          "insert into aa_companytype (companytypeid,name) values (1,'客户')",
          "insert into aa_companytype (companytypeid,name) values (2,'供应商')",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
          "(1,'C01','华东贸易',1,0)",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
          "(2,'C02','城南物业',2,0)",
          "insert into aa_company (companyid,tablecode,name,companytypeid,useflag) values "
          "(3,'C03','江北商行',1,0)"});
    // Cents whose sums a double does not hold exactly (0.1 + 0.2, 4234.36 + 0.2).
    AddBills({{0, 0, "2024-03-01", "", "其他", 0.1, 1},
              {0, 0, "2024-03-02", "", "其他", 0.2, 1},
              {1, 0, "2024-03-02", "", "房租", 4234.36, 2},
              {1, 0, "2024-03-03", "", "房租", 0.2, 2},
              {0, 0, "2024-03-04", "", "其他", 9197.7, 3},
              {1, 0, "2024-03-04", "", "房租", 0.1, 3},
              {0, 2, "2024-03-04", "", "其他", 99, 1}});
  }

  // Exports the window's grid as a workbook through its 导出 button.
  QString Export(reports::ReportWindow& window, const QString& name) {
    const QString path = QDir(m_app->Path()).filePath(name + ".xlsx");
    Prompts().ExpectSaveFile({path, 1, true}).ExpectInfo("导出成功！已保存到本机电脑上：" + path);
    window.SpeedButton2Click();
    EXPECT_EQ(Prompts().Pending(), 0);
    return path;
  }

  // Every cell the grid shows as a figure ("9,197.90") is, in the workbook, a
  // number ("9197.9") rounded as shown; returns the kinds of rows checked.
  static QSet<plat::exporter::RowKind> ExpectFiguresAsNumbers(const plat::ui::DataGrid& grid,
                                                              const QString& path) {
    using plat::exporter::RowKind;
    const plat::exporter::DisplayedRows shown = grid.Snapshot(plat::ui::RowScope::All);
    std::unique_ptr<plat::sheet::SheetSource> sheet = plat::sheet::SheetSource::Open(path);
    sheet->SelectSheet(sheet->SheetNames().value(0));
    const QStringList columns = sheet->ColumnNames();
    const int offset = int(shown.bandRows.size());  // the band rows above the captions
    static const QRegularExpression figure(QStringLiteral("^-?\\d{1,3}(,\\d{3})*\\.\\d\\d$"));
    QSet<RowKind> checked;
    for (int r = 0; r < shown.rows.size(); ++r) {
      for (int c = 0; c < shown.columns.size() && c < columns.size(); ++c) {
        const QString text = shown.rows[r].cells[c].text;
        if (!figure.match(text).hasMatch()) continue;
        // A number cell reads back in plain form ("9197.9"), a text cell as
        // shown ("9,197.90"); its value is the very double the text stands for.
        const QString written = sheet->CellText(r + offset, columns[c]);
        bool number = false;
        const double value = written.toDouble(&number);
        EXPECT_TRUE(number && value == QString(text).remove(',').toDouble())
            << "row " << r << " (" << int(shown.rows[r].kind) << ") column "
            << shown.columns[c].field.toStdString() << " shows " << text.toStdString() << ", written "
            << written.toStdString();
        checked << shown.rows[r].kind;
      }
    }
    return checked;
  }
};

TEST_F(StatsExport, SummaryWithSubtotalsWritesEveryFigureAsTheNumberShown) {
  reports::TFrm_RE_SaleTotal1 window;
  Show(window);
  WaitForLoad(window, [&] { window.CheckBox23->click(); });
  ASSERT_TRUE(window.CheckBox23->isChecked());
  const QSet<plat::exporter::RowKind> kinds =
      ExpectFiguresAsNumbers(*window.Grid(), Export(window, QStringLiteral("记账汇总统计")));
  EXPECT_TRUE(kinds.contains(plat::exporter::RowKind::Data));
  EXPECT_TRUE(kinds.contains(plat::exporter::RowKind::GroupFooter) ||
              kinds.contains(plat::exporter::RowKind::GroupHeader))
      << "the subtotals";
  EXPECT_TRUE(kinds.contains(plat::exporter::RowKind::Footer));
  window.close();
}

TEST_F(StatsExport, DrillDownListWithSubtotalsWritesEveryFigureAsTheNumberShown) {
  reports::TFrm_RE_SaleDetail10 window;
  window.DrillKind = 3;
  window.DrillCondition = " and a.billstate=0";
  Show(window);
  ASSERT_TRUE(window.CB_Group->isChecked());
  const QSet<plat::exporter::RowKind> kinds =
      ExpectFiguresAsNumbers(*window.Grid(), Export(window, QStringLiteral("往来单位明细表")));
  EXPECT_TRUE(kinds.contains(plat::exporter::RowKind::Data));
  EXPECT_TRUE(kinds.contains(plat::exporter::RowKind::GroupFooter) ||
              kinds.contains(plat::exporter::RowKind::GroupHeader));
  EXPECT_TRUE(kinds.contains(plat::exporter::RowKind::Footer));
  window.close();
}

// The list a statistics row opens takes three quarters of the screen (at
// least 835 x 500): its three amounts are in view at once, grouped or not.
TEST_F(StatsExport, DrillDownAmountsAreInViewOnSmallScreens) {
  for (const QSize& size : {QSize(1023, 576), QSize(835, 500)}) {
    for (bool grouped : {true, false}) {
      SCOPED_TRACE(
          QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(grouped).toStdString());
      reports::TFrm_RE_SaleDetail10 window;
      window.DrillKind = 0;
      window.DrillCondition = " and a.billstate=0";
      WaitForLoad(window, [&] {
        window.resize(size);
        window.show();
      });
      if (!grouped) WaitForLoad(window, [&] { window.CB_Group->click(); });
      QApplication::processEvents();
      const plat::ui::DataGrid& grid = *window.Grid();
      const plat::ui::BandHeaderView* header = grid.MainHeader();
      for (const char* field : {"by_s_t_amt", "by_f_t_amt", "by_c_t_amt"}) {
        const int column = grid.Proxy()->ProxyColumnOfField(field);
        ASSERT_GT(column, 0) << field;
        EXPECT_GE(header->sectionViewportPosition(column), 0) << field;
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                  header->viewport()->width())
            << field;
      }
      Shot(window, QStringLiteral("drilldown_%1x%2_%3").arg(size.width()).arg(size.height()).arg(grouped));
      window.close();
    }
  }
}

}  // namespace
}  // namespace statstest
