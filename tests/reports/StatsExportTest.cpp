// Statistics exported with their subtotals, read back from the workbook: every
// figure of the data, 小计 and 合计 rows is a number a spreadsheet can add,
// the amount to the cent whatever places the grid shows; and the drill-down lists keep their
// amounts in view on the screens the program runs on.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>
#include <optional>

#include "ReportWindowProbe.h"
#include "StatsFixture.h"
#include "datamodule/DataModuleStyles.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/sheet/SheetSource.h"
#include "reports/TFrm_RE_SaleDetail10.h"
#include "reports/TFrm_RE_SaleDetail8.h"
#include "reports/TFrm_RE_SaleTotal1.h"
#include "ui/common/DisplaySettings.h"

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

  // Exports the window's grid as a workbook through its 导出 button (file type
  // 1 .xlsx, 2 .xls).
  QString Export(reports::ReportWindow& window, const QString& name, int type = 1) {
    const QString path = QDir(m_app->Path()).filePath(name + (type == 2 ? ".xls" : ".xlsx"));
    Prompts().ExpectSaveFile({path, type, true}).ExpectInfo("导出成功！已保存到本机电脑上：" + path);
    window.SpeedButton2Click();
    EXPECT_EQ(Prompts().Pending(), 0);
    return path;
  }

  // Every cell the grid shows as a figure with cents ("9,197.90") is, in the
  // workbook, that number ("9197.9"); returns the kinds of rows checked.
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

// With amounts shown without decimals the workbook still holds the cents: each
// figure of a data row is the stored amount, each 小计 the sum of its group's
// cells and the 合计 the sum of every data cell, to the cent, as read back
// from the file (.xlsx and .xls).
TEST_F(StatsExport, AmountsShownWithoutDecimalsAddUpInTheWorkbook) {
  // 华东贸易's income is 0.70 (shown 1) beside 江北商行's 9,197.70 (shown
  // 9,198): figures rounded as shown add to 9,199 under a 小计 of 9,198.
  AddBills({{0, 0, "2024-03-05", "", "其他", 0.4, 1}});
  struct WholeAmounts {
    WholeAmounts() {
      ui::SetDisplaySettingsSource([] {
        ui::DisplaySettings shown;
        shown.amountDecimals = 0;
        return shown;
      });
    }
    ~WholeAmounts() { ui::SetDisplaySettingsSource({}); }
  } wholeAmounts;
  for (int type : {1, 2}) {
    SCOPED_TRACE(type == 1 ? "xlsx" : "xls");
    reports::TFrm_RE_SaleDetail8 window;
    Show(window);
    WaitForLoad(window, [&] { window.CheckBox23->click(); });
    ASSERT_TRUE(window.CheckBox23->isChecked());
    const plat::exporter::DisplayedRows shown = window.Grid()->Snapshot(plat::ui::RowScope::All);
    const QString path = Export(window, QStringLiteral("往来单位统计%1").arg(type), type);
    std::unique_ptr<plat::sheet::SheetSource> sheet = plat::sheet::SheetSource::Open(path);
    sheet->SelectSheet(sheet->SheetNames().value(0));
    const QStringList columns = sheet->ColumnNames();
    const int offset = int(shown.bandRows.size());
    auto written = [&](int row, int column) {
      bool number = false;
      const double value = sheet->CellText(row + offset, columns[column]).toDouble(&number);
      return number ? std::optional<double>(value) : std::nullopt;
    };
    auto cents = [](double value) { return qRound64(value * 100); };
    using plat::exporter::RowKind;
    int amountColumns = 0;
    bool centsKept = false;
    for (int c = 0; c < shown.columns.size() && c < columns.size(); ++c) {
      if (!shown.columns[c].displayFormat.contains(QLatin1Char('#'))) continue;
      ++amountColumns;
      double group = 0;
      double total = 0;
      int groupStart = -1;
      int subtotals = 0;
      for (int r = 0; r < shown.rows.size(); ++r) {
        const plat::exporter::ExportRow& row = shown.rows[r];
        const std::optional<double> value = written(r, c);
        const QString where = QStringLiteral("row %1 column %2").arg(r).arg(shown.columns[c].field);
        if (row.kind == RowKind::Data) {
          ASSERT_TRUE(value.has_value()) << where.toStdString();
          EXPECT_EQ(*value, row.cells[c].value.toDouble()) << where.toStdString() << ": the stored amount";
          EXPECT_FALSE(row.cells[c].text.contains(QLatin1Char('.')))
              << where.toStdString() << ": shown whole";
          centsKept = centsKept || cents(*value) % 100 != 0;
          group += *value;
          total += *value;
        } else if (row.kind == RowKind::GroupHeader) {
          group = 0;
          groupStart = r;
        } else if (row.kind == RowKind::GroupFooter && value) {
          EXPECT_EQ(cents(*value), cents(group)) << where.toStdString() << ": the 小计";
          ++subtotals;
        } else if (row.kind == RowKind::Footer) {
          ASSERT_TRUE(value.has_value()) << where.toStdString();
          EXPECT_EQ(cents(*value), cents(total)) << where.toStdString() << ": the 合计";
        }
        // A subtotal in the group's own row covers the rows up to the next group or the footer.
        const bool groupEnds = r + 1 == shown.rows.size() || shown.rows[r + 1].kind == RowKind::GroupHeader ||
                               shown.rows[r + 1].kind == RowKind::Footer;
        if (groupEnds && groupStart >= 0) {
          if (const std::optional<double> head = written(groupStart, c)) {
            EXPECT_EQ(cents(*head), cents(group)) << "group row " << groupStart << ": the 小计";
            ++subtotals;
          }
          groupStart = -1;
        }
      }
      EXPECT_GT(subtotals, 0) << shown.columns[c].field.toStdString();
    }
    EXPECT_GT(amountColumns, 0);
    EXPECT_TRUE(centsKept) << "a figure shown whole keeps its cents in the file";
    window.close();
  }
}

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
