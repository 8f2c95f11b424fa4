// Rows a person left blank are no records: a blank row between filled ones,
// a row filled only in columns nobody mapped, and the million empty rows of a
// tiny workbook that names a cell at XFD1048576 are skipped and counted; a
// run can be stopped between rows and says where it stopped.
#include <xlsxwriter.h>

#include <QFile>

#include "ImportFixture.h"

namespace importtest {
namespace {

using namespace tools;

const QStringList kCompanyHeader = {"单位编号", "单位名称", "备注", "说明"};
const QStringList kBillHeader = {"收入金额", "收入类别", "收入账户", "摘要", "说明"};

// A workbook of `rows` with one more cell, far down and far right, at XFD1048576.
void WriteWithFarCell(const QString& path, const SheetRows& rows) {
  lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
  for (int r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < rows[r].size(); ++c) {
      if (!rows[r][c].isEmpty())
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(), nullptr);
    }
  }
  worksheet_write_string(sheet, 1048575, 16383, "x", nullptr);
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("cannot write the workbook");
}

TEST_F(ImportTest, BlankRowsAreSkippedCountedAndNeitherWrittenNorReported) {
  const RunResult bills = RunImport(kImportIncomeBills,
                                    {kBillHeader,
                                     {"10", "服务收入", "现金", "一", ""},
                                     {"", "", "", "", ""},
                                     {"  ", " ", "", "", "只在未映射的列里"},
                                     {"30", "服务收入", "现金", "三", ""}},
                                    {"说明"});
  EXPECT_EQ(bills.imported, (QStringList{"导入成功！第(1)笔收入单！单据编号【SR-20240305-0001】",
                                         "导入成功！第(4)笔收入单！单据编号【SR-20240305-0002】"}));
  EXPECT_EQ(bills.failed, QStringList());
  EXPECT_EQ(bills.summary.blankRows, 2);
  EXPECT_EQ(Rows(QStringLiteral("select t_amt from ss_sale order by saleid")), (QStringList{"10", "30"}));

  const RunResult companies = RunImport(
      kImportCompanies,
      {kCompanyHeader, {"K-01", "甲", "", ""}, {"", "", "", ""}, {"", "", "", "未映射"}, {"", "乙", "", ""}},
      {"说明"});
  EXPECT_EQ(companies.imported, (QStringList{"导入成功！行(2)", "导入成功！行(5)"}));
  EXPECT_EQ(companies.summary.blankRows, 2);
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("2"));
  EXPECT_EQ(ImportSummaryText(kImportCompanies, companies.summary),
            QStringLiteral("导入完成：成功2条，失败0条，跳过空行2行！"));
}

// The far cell makes a sheet of 1,048,575 data rows of which two hold a
// value: nothing is created for the empty ones, and none of them is read.
TEST_F(ImportTest, AFarCellImportsOnlyTheFilledRowsAndCreatesNoNamelessCounterparty) {
  const QString path = Path(QStringLiteral("far.xlsx"));
  WriteWithFarCell(path, {kCompanyHeader, {"K-01", "甲", "", ""}});
  auto sheet = plat::sheet::SheetSource::Open(path);
  sheet->SelectSheet(QStringLiteral("Sheet1"));
  ASSERT_EQ(sheet->RecordCount(), 1048575);
  int steps = 0;
  int rowsToRead = -1;
  ImportContext context;
  PrepareImportContext(context, kImportCompanies, BuildImportMap(kImportCompanies, sheet->ColumnNames()));
  ImportRunHooks hooks;
  hooks.progress = [&](int mode, int count) {
    if (mode == kProgressStart) rowsToRead = count;
    if (mode == kProgressStep) ++steps;
  };
  const ImportRunSummary summary = ImportSheetRows(context, *sheet, hooks);
  EXPECT_EQ(summary.imported, 1);
  EXPECT_TRUE(summary.failureLines.isEmpty());
  EXPECT_EQ(summary.blankRows, 1048574);
  EXPECT_EQ(rowsToRead, 2);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(Rows(QStringLiteral("select tablecode,name from aa_company")), QStringList{"K-01,甲"});

  // The same for bills: no empty bill for the far row.
  const QString bills = Path(QStringLiteral("farbills.xlsx"));
  WriteWithFarCell(bills, {kBillHeader, {"10", "服务收入", "现金", "", ""}});
  auto billSheet = plat::sheet::SheetSource::Open(bills);
  billSheet->SelectSheet(QStringLiteral("Sheet1"));
  const RunResult run = RunImportFrom(kImportIncomeBills, *billSheet,
                                      BuildImportMap(kImportIncomeBills, billSheet->ColumnNames()));
  EXPECT_EQ(run.imported, QStringList{"导入成功！第(1)笔收入单！单据编号【SR-20240305-0001】"});
  EXPECT_EQ(Value(QStringLiteral("select count(*) from ss_sale")), QStringLiteral("1"));
}

// Each row is committed on its own: a stop keeps what was imported and the
// summary names the first row not read.
TEST_F(ImportTest, AStoppedRunKeepsTheRowsDoneAndSaysWhereItStopped) {
  const QString path = Path(QStringLiteral("stop.xlsx"));
  WriteXlsx(path, {kBillHeader,
                   {"10", "服务收入", "现金", "", ""},
                   {"", "", "", "", ""},
                   {"30", "服务收入", "现金", "", ""},
                   {"40", "服务收入", "现金", "", ""}});
  auto sheet = plat::sheet::SheetSource::Open(path);
  sheet->SelectSheet(QStringLiteral("Sheet1"));
  ImportContext context;
  PrepareImportContext(context, kImportIncomeBills, BuildImportMap(kImportIncomeBills, sheet->ColumnNames()));
  int results = 0;
  ImportRunHooks hooks;
  hooks.result = [&](bool, int, const QString&) { ++results; };
  hooks.stopRequested = [&] { return results == 2; };
  const ImportRunSummary summary = ImportSheetRows(context, *sheet, hooks);
  EXPECT_EQ(summary.imported, 2);
  EXPECT_EQ(summary.stoppedAt, 4);
  EXPECT_EQ(summary.blankRows, 1);
  EXPECT_EQ(Rows(QStringLiteral("select t_amt from ss_sale order by saleid")), (QStringList{"10", "30"}));
  EXPECT_EQ(ImportSummaryText(kImportIncomeBills, summary),
            QStringLiteral("导入已停止：第(4)笔收入单及以后的行未导入；成功2条，失败0条，跳过空行1行！"));
}

}  // namespace
}  // namespace importtest
