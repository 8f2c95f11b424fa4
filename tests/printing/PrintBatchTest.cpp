// Printing many bills: one report of all of them in one transaction, and the
// bill query's print and export commands wired to the bill printer.
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QToolButton>

#include "PrintFixture.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "bills/TFrm_SS_SaleQuery1.h"
#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/TfrxReport.h"
#include "printing/BatchPrint.h"
#include "printing/Registration.h"
#include "printing/TFrm_Clt_FrxExport1.h"
#include "settings/SettingsValues.h"
#include "shell/BillPrintService.h"
#include "shell/ShellGlobals.h"

namespace printtest {
namespace {

// Checks that printing several bills gives one prepared report, one log entry per printed bill and
// a raised print count, and that a failure part-way undoes all three. The first tests call
// PrepareSaleBills directly; the later ones go through the bill query and the bill window, which
// need RegisterWindows to connect them to the printer. Dialogs are answered by the onModal handler
// and messages by the prompt recorder, so no test waits for a user. PageCodes walks the prepared
// pages in order and lists a code where it first appears, so a repeated bill shows once.
QStringList PageCodes(const plat::report::TfrxReport& report, const QStringList& codes) {
  QStringList order;
  for (const auto& page : *report.Prepared())
    for (const auto& item : page.items)
      for (const QString& code : codes)
        if (item.text.contains(code) && !order.contains(code)) order << code;
  return order;
}

// Compares the whole text, so an item that merely contains the title is not counted. With one
// title per bill, three bills give 3, and a bill printed twice counts twice.
int TitleLines(const plat::report::TfrxReport& report) {
  int n = 0;
  for (const auto& page : *report.Prepared())
    for (const auto& item : page.items) n += item.text == QStringLiteral("测试公司收入单") ? 1 : 0;
  return n;
}

class BatchTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    // Bill n gets the code SR-0n and the value n * 10, so bill 2 is SR-02 with 20.
    for (int id = 1; id <= 3; ++id) AddBill(id, 0, QStringLiteral("SR-0%1").arg(id), id * 10);
  }
  // The income query with every listed bill ticked.
  std::unique_ptr<bills::TFrm_SS_SaleQuery1> OpenQuery() {
    // Registration comes before the query window, because the bill printer exists only after it.
    printing::RegisterWindows();
    shell::QueryWindowType = 0;
    auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
    // Connected before show(), so that a list which loads quickly is not missed.
    QSignalSpy loaded(query.get(), &bills::DocumentQueryWindow::ListLoaded);
    query->show();
    EXPECT_TRUE(WaitFor([&] { return loaded.count() > 0; }));
    EXPECT_EQ(query->FDM_Master1.RecordCount(), 3);
    for (int row = 0; row < 3; ++row) query->cxGrid1->DataController().SelectRow(row, true);
    return query;
  }
  // Reads the print count from the query's own list and not from the database, so it shows whether
  // the window refreshed. A bill that is not listed gives -1, which cannot be mistaken for a bill
  // printed 0 times.
  int ListCount(bills::TFrm_SS_SaleQuery1& query, int saleId) {
    plat::db::MemTable& t = query.FDM_Master1;
    for (int r = 0; r < t.RecordCount(); ++r)
      if (t.Value(r, t.FieldIndex(QStringLiteral("saleid"))).toInt() == saleId)
        return t.Value(r, t.FieldIndex(QStringLiteral("printqty"))).toInt();
    return -1;
  }
};

TEST_F(BatchTest, OneReportHoldsTheBillsInTheGivenOrderWithOneTitleEach) {
  // The ids are deliberately unsorted: a report or a log ordered by id would give SR-01 first and
  // fail.
  ASSERT_TRUE(printing::PrepareSaleBills({3, 1, 2}, 1, false).ok);
  const plat::report::TfrxReport& report = m_dm->Report;
  EXPECT_EQ(report.PreparedPageCount(), 3);
  EXPECT_EQ(PageCodes(report, {"SR-01", "SR-02", "SR-03"}), (QStringList{"SR-03", "SR-01", "SR-02"}));
  EXPECT_EQ(TitleLines(report), 3);
  EXPECT_EQ(
      DataRows(QStringLiteral("select logid,billid,billcode,opcontent from xt_log order by logid"), "|"),
      (QStringList{"1|3|SR-03|【打印】单据【收入单样式1】", "2|1|SR-01|【打印】单据【收入单样式1】",
                   "3|2|SR-02|【打印】单据【收入单样式1】"}));
  for (int id : {1, 2, 3}) EXPECT_EQ(PrintCount(id), 1);
}

// Repeated ids are not merged. The ids 1, 2, 1 give three pages and three log entries, and bill 1
// is counted twice.
TEST_F(BatchTest, ABillTickedTwiceIsPrintedLoggedAndCountedTwice) {
  ASSERT_TRUE(printing::PrepareSaleBills({1, 2, 1}, 1, false).ok);
  const plat::report::TfrxReport& report = m_dm->Report;
  EXPECT_EQ(report.PreparedPageCount(), 3);
  EXPECT_EQ(TitleLines(report), 3);
  EXPECT_EQ(PrintLogs(),
            (QStringList{"1|SR-01|【打印】单据【收入单样式1】", "2|SR-02|【打印】单据【收入单样式1】",
                         "1|SR-01|【打印】单据【收入单样式1】"}));
  EXPECT_EQ(PrintCount(1), 2);
  EXPECT_EQ(PrintCount(2), 1);
  EXPECT_EQ(PrintCount(3), 0);
}

TEST_F(BatchTest, AFailureAtTheSecondBillPrintsCountsAndLogsNothing) {
  // The trigger makes the count update of bill 2 fail. SQLite's abort undoes just the failing
  // statement, so what was already written for bill 3 disappears only if the transaction around
  // the batch is rolled back.
  ExecData(
      {QStringLiteral("create trigger stop_second before update on ss_sale when new.saleid=2 "
                      "begin select raise(abort,'单据被锁定'); end")});
  const printing::PrintOutcome outcome = printing::PrepareSaleBills({3, 2, 1}, 1, false);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.reason.startsWith(QStringLiteral("单据被锁定"))) << outcome.reason.toStdString();
  EXPECT_EQ(m_dm->Report.PreparedPageCount(), 0);
  EXPECT_TRUE(PrintLogs().isEmpty());
  for (int id : {1, 2, 3}) EXPECT_EQ(PrintCount(id), 0);
}

TEST_F(BatchTest, TheBillQueryPrintsItsTickedBillsInOneReportOrOneJobEach) {
  auto query = OpenQuery();
  // The list shows the newest bill first; printing goes from the last ticked row up.
  EXPECT_EQ(ListCount(*query, 3), 0);
  EXPECT_EQ(query->FDM_Master1.Value(0, query->FDM_Master1.FieldIndex(QStringLiteral("saleid"))).toInt(), 3);
  EXPECT_TRUE(query->SpeedButton19->isEnabled());
  EXPECT_TRUE(query->N11->isEnabled());

  // printfixed: one report of the three, previewed, counted in the grid too.
  settings::PrintFixed = true;
  core::CurrentPrintPreview = true;
  int previewPages = 0;
  // Stands in for the user at the preview: it notes the page count and closes with 0. The bills
  // are counted even so.
  onModal = [&previewPages](QDialog* dialog) {
    if (auto* preview = dynamic_cast<plat::report::PreviewDialog*>(dialog))
      previewPages = preview->PageCount();
    return 0;
  };
  query->PrintSelectedBills(1);
  // The list is refreshed after the print call returns, so the counts are waited for and not read
  // at once.
  ASSERT_TRUE(
      WaitFor([&] { return previewPages == 3 && ListCount(*query, 1) == 1 && ListCount(*query, 3) == 1; }));
  EXPECT_EQ(PageCodes(m_dm->Report, {"SR-01", "SR-02", "SR-03"}), (QStringList{"SR-01", "SR-02", "SR-03"}));

  // One job per bill: a failure part-way names the bills not printed.
  settings::PrintFixed = false;
  ExecData(
      {QStringLiteral("create trigger stop_second before update on ss_sale when new.saleid=2 "
                      "begin select raise(abort,'单据被锁定'); end")});
  Prompts().OnFailure([](const QString&) {});
  // The jobs run in the order 1, 2, 3. Bill 1 goes through and reaches a count of 2, bill 2 hits
  // the trigger, and bill 3 is not tried. The message therefore names SR-02 and SR-03, whose
  // counts stay at 1 from the first run.
  query->PrintSelectedBills(1);
  ASSERT_TRUE(WaitFor([&] { return ListCount(*query, 1) == 2; }));
  ASSERT_EQ(Prompts().Log().size(), 1);
  const QString message = Prompts().Log().first().text;
  EXPECT_TRUE(message.startsWith(QStringLiteral("操作失败：单据被锁定"))) << message.toStdString();
  EXPECT_TRUE(message.endsWith(QStringLiteral("！\r\n以下单据未打印：SR-02、SR-03")))
      << message.toStdString();
  EXPECT_EQ(PrintCount(2), 1);
  EXPECT_EQ(PrintCount(3), 1);
  // The tolerated failure is over, so from here on a failure reported by the prompts fails the
  // test again.
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });

  // Without a printer and without the preview nothing is counted.
  core::CurrentPrintPreview = false;
  settings::PrintFixed = true;
  Prompts().ExpectInfo(QStringLiteral("操作失败：没有可用的打印机，请先安装打印机！"));
  query->PrintSelectedBills(1);
  // Still 2 from the two runs above: the refusal comes before the bill is counted.
  EXPECT_EQ(PrintCount(1), 2);
  EXPECT_TRUE(WaitFor([&] { return query->ActiveWorkers() == 0; }));
}

TEST_F(BatchTest, TheBillQueryExportsItsTickedBillsThroughTheDialog) {
  auto query = OpenQuery();
  // Plays the user inside the export dialog: wait until it has loaded, choose the second style,
  // press the button, and return 1 as the dialog's result. Other dialogs are answered with 0.
  onModal = [](QDialog* dialog) {
    auto* export1 = dynamic_cast<printing::TFrm_Clt_FrxExport1*>(dialog);
    if (export1 == nullptr) return 0;
    QSignalSpy loaded(export1, &printing::TFrm_Clt_FrxExport1::Loaded);
    export1->show();
    EXPECT_TRUE(WaitFor([&] { return loaded.count() > 0; }));
    export1->BoxExportStyle->setCurrentIndex(1);
    export1->BitBtn2Click();
    export1->hide();
    return 1;
  };
  query->N11->trigger();
  const QString folder = AppPath(QStringLiteral("导出打印图片"));
  // Waits for the refreshed list and for the workers to end, so the files are complete when the
  // folder is read.
  ASSERT_TRUE(WaitFor(
      [&] { return ListCount(*query, 1) == 1 && ListCount(*query, 3) == 1 && query->ActiveWorkers() == 0; }));
  const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 3);
  for (const QString& file : files)
    EXPECT_TRUE(file.startsWith(QStringLiteral("1_")) && file.endsWith(QStringLiteral(".pdf")));
  EXPECT_EQ(PrintLogs().size(), 3);
  EXPECT_TRUE(PrintLogs().first().endsWith(QStringLiteral("【导出打印图片】单据【收入单样式1】")));

  // Without the print right of the income query both commands are refused.
  core::CurrentRightLevel = QStringLiteral("其他权限");
  const QString refusal = QStringLiteral(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
      "收入查询中添加【打印】权限！");
  // Two refusals are expected, one for the export command and one for the print button, and they
  // are announced before the commands are triggered.
  Prompts().ExpectInfo(refusal).ExpectInfo(refusal);
  query->N11->trigger();
  query->SpeedButton19->click();
  EXPECT_TRUE(WaitFor([&] { return query->ActiveWorkers() == 0; }));
}

TEST_F(BatchTest, TheBillWindowPrintsASavedBillThroughThePrinter) {
  // The test needs to start without a registered printer, so a registration must not survive from
  // an earlier test in the same process.
  EXPECT_FALSE(bills::TFrm_SS_SaleInfo1::HasBillPrinter());
  printing::RegisterWindows();
  ASSERT_TRUE(bills::TFrm_SS_SaleInfo1::HasBillPrinter());
  core::CurrentPrintPreview = true;
  // Prints one bill by its id without opening a bill window. With the preview on, a single dialog
  // appears, and the bill is logged and counted once.
  bills::TFrm_SS_SaleInfo1::PrintSavedBill(2, 1);
  ASSERT_EQ(m_modals.size(), 1);
  EXPECT_TRUE(m_modals.first().contains(QStringLiteral("PreviewDialog")));
  EXPECT_EQ(PrintLogs(), QStringList{QStringLiteral("2|SR-02|【打印】单据【收入单样式1】")});
  EXPECT_EQ(PrintCount(2), 1);
}

}  // namespace
}  // namespace printtest
