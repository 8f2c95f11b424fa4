// The export command: right and empty tests, the proposed name, the overwrite
// question for the file really written, the messages and the rows written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "UiFixture.h"
#include "core/RightCatalogue.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/sheet/SheetSource.h"
#include "ui/common/GridExport.h"

namespace {

using plat::db::FieldKind;
using plat::ui::SaveChoice;

const QString kSuccess = QStringLiteral("导出成功！已保存到本机电脑上：");
// The code is what the operator must hold; the menu path supplies the place named in the refusal
// text.
const std::optional<ui::ExportRight> kDictionaryRight =
    ui::ExportRight{QStringLiteral("0100106"), core::kRightAdvicePathBaseData};

class GridExportTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The window title becomes the first part of the proposed file name.
    m_window.setWindowTitle(QStringLiteral("系统字典"));
    m_grid = new plat::ui::DataGrid(&m_window);
    auto* layout = new QVBoxLayout(&m_window);
    layout->addWidget(m_grid);
    m_data.SetStructure({{"name", FieldKind::String}, {"amt", FieldKind::Float}});
    m_data.AppendLoadedRow({QStringLiteral("办公费"), 12.5});
    m_data.AppendLoadedRow({QStringLiteral("差旅费"), 30.0});
    m_data.AppendLoadedRow({QStringLiteral("房租"), 800.0});
    m_data.OpenLoaded();
    m_grid->SetDataSet(&m_data);
    m_grid->AddColumn(uitest::TextColumn(QStringLiteral("name"), QStringLiteral("名称"), 120));
    m_grid->AddColumn(uitest::TextColumn(QStringLiteral("amt"), QStringLiteral("金额"), 100));
  }
  void TearDown() override {
    // The grid goes before the members are destroyed. m_window is declared first and so destroyed
    // last; left to it, the grid would outlive m_data, the table it shows.
    delete m_grid;
    UiTest::TearDown();
  }

  QString Path(const QString& name) const { return m_out.filePath(name); }
  // A file that cannot be opened reads as an empty text, so tests that care whether it exists ask
  // QFile as well.
  static QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  void Export(const std::optional<ui::ExportRight>& right = kDictionaryRight) {
    ui::ExportGridToFile(&m_window, m_grid, right, ui::kExportErrorCode);
  }

  QWidget m_window;
  plat::ui::DataGrid* m_grid = nullptr;
  plat::db::MemTable m_data;
  QTemporaryDir m_out;
};

TEST_F(GridExportTest, MissingRightIsRefusedBeforeAnyDialog) {
  // The clerk holds two neighbouring rights but not 0100106. Only the refusal is scripted, so a
  // file dialog would count as an unexpected prompt.
  LogInAsClerk(QStringLiteral("0100103-0100206"));
  Prompts().ExpectInfo(
      QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                     "建议：请联系管理员在基础数据->员工资料->系统字典中添加【导出】权限！"));
  Export();
}

TEST_F(GridExportTest, EmptyGridSaysSoAndAWindowWithoutRightExports) {
  // The clerk has no rights at all. Passing no right skips that test, and the command gets as far
  // as finding the grid empty.
  LogInAsClerk(QString());
  m_data.EmptyDataSet();
  Prompts().ExpectInfo(QStringLiteral("当前无数据！"));
  Export(std::nullopt);
}

TEST_F(GridExportTest, ProposedNameAndACancelledDialog) {
  // A default SaveChoice stands for a cancelled dialog: no message may follow, so the log holds
  // just this one prompt.
  Prompts().ExpectSaveFile(SaveChoice{});
  Export();
  const auto log = Prompts().Log();
  ASSERT_EQ(log.size(), 1);
  // Title, underscore, then date and time without separators: 5 March 2024, 14:07:31 becomes
  // 20240305140731.
  EXPECT_EQ(log[0].text, QStringLiteral("系统字典_20240305140731"));
  EXPECT_EQ(log[0].title, ui::kExportFilter);
}

TEST_F(GridExportTest, TabPageCaptionJoinsTheProposedName) {
  QTabWidget tabs(&m_window);
  auto* page = new QWidget;
  tabs.addTab(page, QStringLiteral("明细"));
  // The caption is found through the grid's parents, so the grid has to sit inside the page.
  m_grid->setParent(page);
  Prompts().ExpectSaveFile(SaveChoice{});
  Export();
  EXPECT_EQ(Prompts().Log().at(0).text, QStringLiteral("系统字典_明细_20240305140731"));
  // The tab widget is local and deletes its pages on leaving the test. The grid is moved back
  // first, or TearDown would delete it a second time.
  m_grid->setParent(&m_window);
}

TEST_F(GridExportTest, WritesTheChosenTypeAndNamesTheFileWritten) {
  struct Case {
    QString typed;
    int filterIndex;
    QString written;
  };
  // The chosen type decides the extension, not the typed one: "d.xlsx" with type 4 is written as
  // d.html. Only the last suffix is replaced, so "e.x.y" with type 5 becomes e.x.xml. Blanks
  // around the name are dropped, and a matching suffix in capitals ends up in small letters.
  const Case cases[] = {
      {Path("a.xlsx"), 1, Path("a.xlsx")},
      {Path("b"), 2, Path("b.xls")},
      {QStringLiteral("  ") + Path("c.TXT") + QStringLiteral("  "), 3, Path("c.txt")},
      {Path("d.xlsx"), 4, Path("d.html")},
      {Path("e.x.y"), 5, Path("e.x.xml")},
  };
  for (const Case& c : cases) {
    Prompts().ExpectSaveFile(SaveChoice{c.typed, c.filterIndex, true}).ExpectInfo(kSuccess + c.written);
    Export();
    EXPECT_TRUE(QFile::exists(c.written)) << c.written.toStdString();
  }
  // The figure 30.0 is written as 30, with a comma between the columns.
  EXPECT_TRUE(Read(Path("c.txt")).contains(QStringLiteral("差旅费,30")));
}

TEST_F(GridExportTest, OverwriteQuestionConcernsTheFileReallyWritten) {
  QFile existing(Path("a.xlsx"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep me");
  existing.close();
  // "a.txt" typed with the Excel 2007 type would replace a.xlsx.
  Prompts()
      .ExpectSaveFile(SaveChoice{Path("a.txt"), 1, true})
      .ExpectQuestion("文件【" + Path("a.xlsx") + "】已存在，是否覆盖？", plat::ui::Answer::No);
  Export();
  // After No the old content must still be there, and nothing may have been written under the
  // typed name either.
  EXPECT_EQ(Read(Path("a.xlsx")), QStringLiteral("keep me"));
  EXPECT_FALSE(QFile::exists(Path("a.txt")));

  Prompts()
      .ExpectSaveFile(SaveChoice{Path("a.txt"), 1, true})
      .ExpectQuestion("文件【" + Path("a.xlsx") + "】已存在，是否覆盖？", plat::ui::Answer::Yes)
      .ExpectInfo(kSuccess + Path("a.xlsx"));
  Export();
  // After Yes the same choice replaces the file, which shows that the answer alone made the
  // difference.
  EXPECT_NE(Read(Path("a.xlsx")), QStringLiteral("keep me"));
}

TEST_F(GridExportTest, FailureIsLoggedWithTheWindowsCode) {
  Prompts()
      .ExpectSaveFile(SaveChoice{Path("no/such/folder/x.xlsx"), 1, true})
      .ExpectInfo(QStringLiteral("导出失败！"));
  ui::ExportGridToFile(&m_window, m_grid, kDictionaryRight, ui::kExportErrorCodeBanded);
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  // The entry carries the code passed by the caller, here that of the banded grids, so the log
  // tells which kind of window failed.
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-03-05 14:07:31] [gridtofile_10001] [0_0_0] ")))
      << log[0].toStdString();
}

TEST_F(GridExportTest, TickBoxGridsExportTheTickedRowsOrAll) {
  // Tick boxes are on but nothing is ticked, which exports all three rows instead of none.
  m_grid->SetCheckBoxSelection(true, true);
  Prompts().ExpectSaveFile(SaveChoice{Path("all.txt"), 3, true}).ExpectInfo(kSuccess + Path("all.txt"));
  Export();
  EXPECT_EQ(Read(Path("all.txt")).count(QStringLiteral("\r\n")), 4);  // caption row + 3 rows

  // Row indexes start at 0, so this ticks the second row, 差旅费. The file then has two line ends:
  // one for the captions and one for that row.
  m_grid->DataController().SelectRow(1, false);
  Prompts().ExpectSaveFile(SaveChoice{Path("one.txt"), 3, true}).ExpectInfo(kSuccess + Path("one.txt"));
  Export();
  const QString one = Read(Path("one.txt"));
  EXPECT_EQ(one.count(QStringLiteral("\r\n")), 2);
  EXPECT_TRUE(one.contains(QStringLiteral("差旅费")));
}

// Three of four bills ticked: the workbook holds those three and a total of
// them as a figure (read back by the workbook reader the import uses), the
// refund flag as the word the grid's tick means, and a voided bill listed but
// not added, as the statistics add.
TEST_F(GridExportTest, TheTotalRowAddsTheRowsWrittenAsAFigure) {
  // Declared before the grid, so the grid is destroyed first and never outlives its data.
  plat::db::MemTable bills;
  bills.SetStructure({{"billcode", FieldKind::String},
                      {"t_amt", FieldKind::Float},
                      {"useflag", FieldKind::Integer},
                      {"billstate", FieldKind::Integer}});
  bills.AppendLoadedRow({QStringLiteral("SR-1"), 1000.0, 0, 0});
  bills.AppendLoadedRow({QStringLiteral("SR-2"), 2000.5, 1, 0});
  bills.AppendLoadedRow({QStringLiteral("SR-3"), 4000.0, 0, 2});
  bills.AppendLoadedRow({QStringLiteral("SR-4"), 8000.0, 0, 0});
  bills.OpenLoaded();
  plat::ui::DataGrid grid(&m_window);
  grid.SetDataSet(&bills);
  grid.BeginUpdate();
  grid.AddColumn(uitest::TextColumn(QStringLiteral("billcode"), QStringLiteral("单据编号"), 120));
  plat::ui::GridColumn amount = uitest::TextColumn(QStringLiteral("t_amt"), QStringLiteral("收入金额"), 100);
  amount.kind = plat::ui::ColumnEditorKind::Currency;
  amount.displayFormat = QStringLiteral("#,##0.00");
  grid.AddColumn(amount);
  plat::ui::GridColumn refund = uitest::TextColumn(QStringLiteral("useflag"), QStringLiteral("退款标志"), 70);
  refund.kind = plat::ui::ColumnEditorKind::CheckBox;
  grid.AddColumn(refund);
  grid.AddFooterSummary(
      {QStringLiteral("billcode"), plat::ui::SummaryKind::Count, false, QStringLiteral("合计")});
  grid.AddFooterSummary(
      {QStringLiteral("t_amt"), plat::ui::SummaryKind::Sum, false, QStringLiteral("#,##0.00")});
  grid.EndUpdate();
  // Only rows with billstate 0 are added up. The footer covers the whole list: 1000 + 2000.5 +
  // 8000 = 11000.5, without the 4000 of SR-3.
  grid.SetSummaryCondition(QStringLiteral("billstate"), 0);
  EXPECT_EQ(grid.Proxy()->FooterText(2), QStringLiteral("11,000.50")) << "the voided bill is not added";
  grid.SetCheckBoxSelection(true, true);
  // SR-4 stays unticked, so its 8000 is in the footer but must be missing from the exported total.
  for (int row : {0, 1, 2}) grid.DataController().SelectRow(row);

  struct Case {
    QString file;
    int type;
  } const cases[] = {{Path("ticked.xlsx"), 1}, {Path("ticked.xls"), 2}};
  // Both workbook types go through the same checks, since the rows and the total have to agree
  // whichever is chosen.
  for (const Case& c : cases) {
    Prompts().ExpectSaveFile(SaveChoice{c.file, c.type, true}).ExpectInfo(kSuccess + c.file);
    ui::ExportGridToFile(&m_window, &grid, std::nullopt);
    const std::unique_ptr<plat::sheet::SheetSource> sheet = plat::sheet::SheetSource::Open(c.file);
    sheet->SelectSheet(sheet->SheetNames().first());
    // The captions are not counted as a record; CellText uses them to find the column.
    ASSERT_EQ(sheet->RecordCount(), 4) << "three bills and the total";
    QStringList rows;
    for (int r = 0; r < 4; ++r) {
      rows << sheet->CellText(r, QStringLiteral("单据编号")) + QLatin1Char('|') +
                  sheet->CellText(r, QStringLiteral("收入金额")) + QLatin1Char('|') +
                  sheet->CellText(r, QStringLiteral("退款标志"));
    }
    // The total is 1000 + 2000.5 = 3000.5; SR-3 is ticked and listed, but its state 2 keeps it
    // out. The amounts read back without separators or padded zeros, so they were stored as
    // numbers and not as display text. The total row has no refund flag, hence the bar at its end.
    EXPECT_EQ(rows, (QStringList{"SR-1|1000|否", "SR-2|2000.5|是", "SR-3|4000|否", "合计|3000.5|"}))
        << c.file.toStdString() << ": " << rows.join(QStringLiteral(" / ")).toStdString();
  }
}

TEST(GridExportRights, DrillDownRightFollowsTheOpeningReport) {
  // The code rises by 100 with each kind: 0 gives 0101506 and 3 gives 0101806. The step from 4 to
  // 5 carries over, from 0101906 to 0102006.
  const std::pair<int, const char*> cases[] = {{0, "0101506"}, {1, "0101606"}, {2, "0101706"},
                                               {3, "0101806"}, {4, "0101906"}, {5, "0102006"}};
  for (const auto& [kind, code] : cases) {
    const std::optional<ui::ExportRight> right = ui::DrillDownExportRight(kind);
    ASSERT_TRUE(right.has_value()) << kind;
    EXPECT_EQ(right->code, QString::fromLatin1(code));
    EXPECT_EQ(right->menuPath, core::kRightAdvicePathStaff);
  }
  EXPECT_EQ(core::RightRefusalText(ui::DrillDownExportRight(3)->code, core::kRightAdvicePathStaff),
            QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料-"
                           ">往来单位统计中添加【导出】权限！"));
  // Both sides of the range 0 to 5 are tried; outside it there is no right to return.
  EXPECT_FALSE(ui::DrillDownExportRight(6).has_value());
  EXPECT_FALSE(ui::DrillDownExportRight(-1).has_value());
}

}  // namespace
