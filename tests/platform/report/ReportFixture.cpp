/*
 * Builds the data and the template that the report tests share, and runs the outside programs that
 * read exports back. FillBills and BuildBillTemplate meet only through field names and the dataset
 * name frxDBDataset1; the caller joins them with SetDataset before preparing. PageTexts then looks
 * at prepared pages without an export.
 */
#include "ReportFixture.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"

using namespace plat::report;

namespace report_test {

// Row i gets the code prefix plus i + 1 padded to four digits, and the amount 100.5 + i: i = 49
// gives B0050 and 149.5. The values must follow the column order of SetStructure, and OpenLoaded
// comes after the last row.
void FillBills(plat::db::MemTable& table, int rows, const QString& codePrefix) {
  table.SetStructure({{QStringLiteral("单据编号"), plat::db::FieldKind::String},
                      {QStringLiteral("总金额"), plat::db::FieldKind::Float},
                      {QStringLiteral("开单日期"), plat::db::FieldKind::DateTime},
                      {QStringLiteral("摘要"), plat::db::FieldKind::String}});
  for (int i = 0; i < rows; ++i) {
    table.AppendLoadedRow({codePrefix + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), 100.5 + i,
                           QDateTime(QDate(2026, 1, 2), QTime(8, 30)), QStringLiteral("办公用品采购")});
  }
  table.OpenLoaded();
}

namespace {

// Top 2 and height 20 end at 22, inside the bands of height 24.
TfrxMemoView* Memo(TfrxReport& report, TfrxComponent* owner, const QString& name, const QString& text,
                   double left, double width) {
  TfrxMemoView* memo = report.CreateMemo(owner);
  memo->Name = name;
  memo->SetBounds(left, 2, width, 20);
  memo->SetMemoText(text);
  return memo;
}

}  // namespace

void BuildBillTemplate(TfrxReport& report, bool withFunction) {
  // Removes what the report held before, so the template does not pile up on an earlier one.
  report.Clear();
  TfrxPage* page = report.AddPage();
  TfrxBand* title = report.AddBand(page, QStringLiteral("TfrxReportTitle"));
  title->Name = QStringLiteral("ReportTitle1");
  title->Height = 40;
  TfrxMemoView* t = Memo(report, title, QStringLiteral("Title"), QStringLiteral("收支单据"), 0, 300);
  t->Align = Align::Center;
  t->Font.size = 16;
  t->Font.bold = true;
  t->ParentFont = false;
  TfrxBand* header = report.AddBand(page, QStringLiteral("TfrxPageHeader"));
  header->Name = QStringLiteral("PageHeader1");
  header->Height = 24;
  Memo(report, header, QStringLiteral("Head1"), QStringLiteral("单据编号"), 0, 150);
  Memo(report, header, QStringLiteral("Head2"), QStringLiteral("金额"), 150, 150);
  TfrxBand* master = report.AddBand(page, QStringLiteral("TfrxMasterData"));
  master->Name = QStringLiteral("MasterData1");
  master->DataSetName = QStringLiteral("frxDBDataset1");
  master->Height = 24;
  Memo(report, master, QStringLiteral("Code"), QStringLiteral("[<frxDBDataset1.\"单据编号\">]"), 0, 150);
  TfrxMemoView* amount =
      Memo(report, master, QStringLiteral("Amount"), QStringLiteral("[frxDBDataset1.\"总金额\"]"), 150, 150);
  // Formatting affects the shown text only: 100.5 prints as 100.50, while spreadsheet exports
  // still store the number.
  amount->DisplayFormat = {DisplayFormat::Kind::Number, QStringLiteral("#,##0.00")};
  amount->HAlign = HAlign::Right;
  amount->Frame.lines = FrameAll;
  // Needs AmtToCN registered with the report, since preparing a template with an unknown function
  // raises ReportError; hence it is off by default.
  if (withFunction)
    Memo(report, master, QStringLiteral("Words"), QStringLiteral("[AmtToCN(<frxDBDataset1.\"总金额\">)]"),
         300, 300);
  TfrxBand* footer = report.AddBand(page, QStringLiteral("TfrxPageFooter"));
  footer->Name = QStringLiteral("PageFooter1");
  footer->Height = 24;
  Memo(report, footer, QStringLiteral("PageNo"), QStringLiteral("第[Page#]页 共[TotalPages#]页"), 0, 300);
}

QStringList PageTexts(const PreparedPage& page) {
  QStringList texts;
  for (const DisplayItem& item : page.items)
    if (item.kind == DisplayItem::Kind::Text) texts << item.text;
  return texts;
}

QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode) {
  QProcess process;
  process.start(program, args);
  // False means the program could not start or ran past 60 seconds; the exit code is then -1. A
  // program that ends with an error still returns what it printed, so callers who care must pass
  // exitCode.
  if (!process.waitForFinished(60000)) {
    if (exitCode) *exitCode = -1;
    return {};
  }
  if (exitCode) *exitCode = process.exitCode();
  return process.readAllStandardOutput();
}

bool HasTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

}  // namespace report_test
