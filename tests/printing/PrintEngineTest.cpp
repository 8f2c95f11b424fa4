// The bill print engine on the factory print styles: what a print, a preview,
// an export and the designer write to the database, the printed PDF, and
// every failure counting and logging nothing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "PrintFixture.h"
#include "app/AppPaths.h"
#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/dataset/MemTable.h"
#include "platform/report/DesignerDialog.h"
#include "platform/report/ExportFilter.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/TfrxReport.h"
#include "printing/BillPrintEngine.h"
#include "printing/Registration.h"
#include "records/CapitalAmount.h"
#include "support/MissingTool.h"

namespace printtest {
namespace {

using printing::PrintSaleBill;

// The text comes from the report's prepared pages in memory, one line per text item, so no PDF
// tool is needed; items of other kinds are skipped. The report must have been prepared before the
// call.
QString PreparedText(const plat::report::TfrxReport& report) {
  QStringList texts;
  for (const auto& page : *report.Prepared())
    for (const auto& item : page.items)
      if (item.kind == plat::report::DisplayItem::Kind::Text) texts << item.text;
  return texts.join(QLatin1Char('\n'));
}

class EngineTest : public PrintTest {};

TEST_F(EngineTest, FactoryStylesPrintBothBillKindsIntoAReadablePdf) {
  struct Case {
    int saleId, kind, style;
    const char* code;
    double amount;
    const char* shown;
    const char* title;
    const char* log;
  };
  // Each row pairs a bill with a style of its own kind: kind 0 with style 1, kind 1 with style 2.
  // The shown text is the amount as the template formats it, so 1234.5 has to come out as
  // ¥1,234.50.
  const Case cases[] = {
      {1, 0, 1, "SR-20240305-0001", 1234.5, "¥1,234.50", "测试公司收入单",
       "【导出打印图片】单据【收入单样式1】"},
      {2, 1, 2, "ZC-20240305-0001", 86000.07, "¥86,000.07", "测试公司支出单",
       "【导出打印图片】单据【支出单样式1】"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    AddBill(c.saleId, c.kind, QString::fromUtf8(c.code), c.amount);
    // Export mode, the last argument, gets through although no printer exists. The prepared pages
    // stay in the data module's report, and the PDF filter below takes them from there.
    ASSERT_TRUE(PrintSaleBill(0, c.saleId, nullptr, 0, c.style, true).ok);
    plat::report::ExportFilter pdf(plat::report::ExportKind::Pdf);
    pdf.ShowDialog = false;
    pdf.ShowProgress = false;
    pdf.FileName = AppPath(QStringLiteral("bill%1.pdf").arg(c.saleId));
    ASSERT_TRUE(m_dm->Report.Export(pdf));
    EXPECT_EQ(PrintCount(c.saleId), 1);
    // The id is filled in first, giving "1|%2|%3"; the two-string arg then replaces both remaining
    // places in one pass, so a percent sign in a bill code could not be taken for a placeholder.
    EXPECT_EQ(
        PrintLogs().last(),
        QStringLiteral("%1|%2|%3").arg(c.saleId).arg(QString::fromUtf8(c.code), QString::fromUtf8(c.log)));
    const QString text = PdfText(pdf.FileName);
    // Count and log are checked before this point, so they are covered even where the PDF text
    // cannot be read.
    if (text.isEmpty()) SKIP_OR_FAIL_MISSING_TOOL() << "pdftotext is not installed";
    for (const QString& expected :
         {QString::fromUtf8(c.code), QString::fromUtf8(c.title), records::FormatCapitalAmount(c.amount),
          QStringLiteral("华东商贸"), QString::fromUtf8(c.shown)})
      EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
  }
}

TEST_F(EngineTest, AFirstStartCopiesTheFactoryTemplatesIntoTheDataFolder) {
  printing::RegisterWindows();
  QTemporaryDir fresh;
  // The data folder is only a path inside the temporary folder and does not exist yet, which is
  // the state of a first start.
  const QString folder = fresh.filePath(QStringLiteral("data"));
  ASSERT_TRUE(app::SeedIfEmpty(testsupport::FactoryDir(), folder));
  for (const char* file : {"Print/ss_sale_s1.fr3", "Print/ss_sale_f1.fr3", "Print_bak/Sample_Sale_S.fr3",
                           "Print_bak/Sample_Sale_F.fr3"})
    EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(file))) << file;
  // DataRows joins the columns with commas. Flag 0 marks the income style and 1 the expense style,
  // and the PrintFile values are the bare names of the two templates looked for under Print above.
  EXPECT_EQ(
      DataRows(QStringLiteral("select printcfgid,stylename,PrintFile,flag,defaultstyle from pr_printcfg")),
      (QStringList{QStringLiteral("1,收入单样式1,ss_sale_s1.fr3,0,1"),
                   QStringLiteral("2,支出单样式1,ss_sale_f1.fr3,1,1")}));
}

TEST_F(EngineTest, EachModeCountsAndLogsOnlyARealPrint) {
  AddBill(1, 0, QStringLiteral("SR-01"), 100);
  struct Case {
    const char* name;
    int design, saleId;
    bool preview, exportMode;
    const char* modal;  // the window run, "" none
    int count;
    const char* log;
  };
  // The rows share bill 1 and build on each other: the count stays 0 through the designer and the
  // style preview, then goes to 1 and 2. Moving a row changes the expected numbers. The style
  // preview passes sale id 0, and that keeps it uncounted even with export mode on.
  const Case cases[] = {
      {"designer", 1, 1, false, false, "DesignerDialog", 0, ""},
      {"style preview", 0, 0, true, true, "PreviewDialog", 0, ""},
      {"preview", 0, 1, true, false, "PreviewDialog", 1, "1|SR-01|【打印】单据【收入单样式1】"},
      {"export", 0, 1, true, true, "", 2, "1|SR-01|【导出打印图片】单据【收入单样式1】"},
  };
  QStringList seen;
  onModal = [&seen](QDialog* dialog) {
    if (dynamic_cast<plat::report::DesignerDialog*>(dialog)) seen << QStringLiteral("DesignerDialog");
    if (dynamic_cast<plat::report::PreviewDialog*>(dialog)) seen << QStringLiteral("PreviewDialog");
    return 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    core::CurrentPrintPreview = c.preview;
    ASSERT_TRUE(PrintSaleBill(c.design, c.saleId, nullptr, 0, 1, c.exportMode).ok);
    // A second window in the same run would give two names joined by a comma and fail here, so
    // this also checks that at most one was opened.
    EXPECT_EQ(seen.join(','), QString::fromUtf8(c.modal));
    EXPECT_EQ(PrintCount(1), c.count);
    // With no log row the null string compares equal to the empty text in the table, because Qt
    // treats null and empty strings as equal.
    EXPECT_EQ(PrintLogs().isEmpty() ? QString() : PrintLogs().last(), QString::fromUtf8(c.log));
  }
  // The style preview shows the titled template without a bill.
  ASSERT_TRUE(PrintSaleBill(0, 0, nullptr, 0, 1, false).ok);
  // CurrentPrintPreview is still true from the last case, so this print ran as a preview and
  // needed no printer.
  EXPECT_TRUE(PreparedText(m_dm->Report).contains(QStringLiteral("测试公司收入单")));
  // The export before it had put SR-01 into the same report; its absence shows that the old pages
  // were replaced.
  EXPECT_FALSE(PreparedText(m_dm->Report).contains(QStringLiteral("SR-01")));
}

TEST_F(EngineTest, AFailedPrintCountsAndLogsNothingAndSaysWhy) {
  AddBill(1, 0, QStringLiteral("SR-01"), 100);
  struct Case {
    const char* name;
    std::function<void(PrintTest&)> arrange;
    int style;
    bool preview;
    const char* message;
  };
  // The damage done by one case stays for the next, so the order matters. Style 1 has no usable
  // template after the first two cases; the third asks for a style id that does not exist, and the
  // last uses style 2, whose template is intact, so that only the printer is lacking.
  const Case cases[] = {
      {"template deleted", [](PrintTest& t) { QFile::remove(t.AppPath("Print/ss_sale_s1.fr3")); }, 1, true,
       "操作失败：样式文件不存在或丢失！"},
      {"template not ours",
       [](PrintTest& t) {
         // Opening for writing creates the file again after the first case removed it. The content
         // is well-formed XML with the expected root name, yet it is reported like a missing
         // template.
         QFile f(t.AppPath("Print/ss_sale_s1.fr3"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("<?xml version=\"1.0\"?><TfrxReport/>");
       },
       1, true, "操作失败：样式文件不存在或丢失！"},
      {"style deleted", [](PrintTest&) {}, 99, true, "操作失败：打印样式不存在！"},
      {"no printer", [](PrintTest&) {}, 2, false, "操作失败：没有可用的打印机，请先安装打印机！"},
  };
  // This stands for the caller's bill list. PrintSaleBill gets it with row number 1 and raises
  // printqty there as well as in the database, so a failed print must leave both at 0.
  plat::db::MemTable list;
  list.SetStructure({{QStringLiteral("saleid"), plat::db::FieldKind::Integer},
                     {QStringLiteral("printqty"), plat::db::FieldKind::Integer}});
  list.OpenLoaded();
  list.Append();
  list.FieldByName(QStringLiteral("saleid")).SetAsInteger(1);
  list.FieldByName(QStringLiteral("printqty")).SetAsInteger(0);
  list.Post();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    core::CurrentPrintPreview = c.preview;
    // The prompt has to be scripted before the print, since one that was not announced fails the
    // test.
    Prompts().ExpectInfo(QString::fromUtf8(c.message));
    EXPECT_FALSE(PrintSaleBill(0, 1, &list, 1, c.style, false).ok);
    EXPECT_EQ(PrintCount(1), 0);
    EXPECT_TRUE(PrintLogs().isEmpty());
    EXPECT_EQ(list.FieldByName(QStringLiteral("printqty")).AsInteger(), 0);
    ASSERT_FALSE(LogEntries().isEmpty());
    EXPECT_TRUE(LogEntries().last().contains(QStringLiteral("[PrintSaleBill_10000]")))
        << LogEntries().last().toStdString();
  }
  // The same list row is counted once the print goes through.
  ASSERT_TRUE(PrintSaleBill(0, 1, &list, 1, 2, true).ok);
  // The print above succeeds with the style that just failed for lack of a printer, because export
  // mode does not need one.
  EXPECT_EQ(list.FieldByName(QStringLiteral("printqty")).AsInteger(), 1);
}

TEST_F(EngineTest, QuotesInStyleNameAndBillCodeAreLoggedAsTyped) {
  AddBill(1, 0, QStringLiteral("SR'01"), 5);
  // The doubled quote is SQL escaping; the stored name has a single one, and the log must show it
  // that way.
  ExecData({QStringLiteral("update pr_printcfg set stylename='老''样式' where printcfgid=1")});
  ASSERT_TRUE(PrintSaleBill(0, 1, nullptr, 0, 1, true).ok);
  EXPECT_EQ(PrintLogs(), QStringList{QStringLiteral("1|SR'01|【导出打印图片】单据【老'样式】")});
  // The count printed is the one before this print.
  ASSERT_TRUE(PrintSaleBill(0, 1, nullptr, 0, 1, true).ok);
  // The print data is loaded before the count is raised: after two prints the bill stands at 2,
  // but the second one shows 1.
  EXPECT_EQ(m_dm->FDM_PrintData1.FieldByName(QStringLiteral("打印次数")).AsInteger(), 1);
}

}  // namespace
}  // namespace printtest
