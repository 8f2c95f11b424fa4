/*
 * Carries one bill through a print style: the style row names a template, the template is loaded
 * into the data module's report, the bill's columns fill a memory table, and the report is laid
 * out. PrintSaleBill sets the order of these steps. The steps signal trouble by throwing, and
 * PrintSaleBill turns an exception into a failed PrintOutcome. Report and tables belong to the
 * data module, so a run overwrites what the run before it left there. Counting and logging sit
 * between the layout and the paper.
 */
#include "printing/BillPrintEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/OperationLog.h"
#include "core/QueryToMemTable.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxReport.h"
#include "platform/ui/Prompts.h"
#include "printing/ReportTitle.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"

namespace printing {
namespace {

// Throws instead of handing out a null reference, so inside PrintSaleBill's try block a missing
// data module is handled like any other failed print.
data::TClt_DM1& Module() {
  if (data::Clt_DM1 == nullptr) throw plat::ReportError(QStringLiteral("数据模块未创建"));
  return *data::Clt_DM1;
}

}  // namespace

// The shared list is used as it stands when it is filled; an empty one makes this call build the
// list instead.
QString BillPrintColumns() {
  const QString fields = shell::BillPrintFields.Get();
  return fields.isEmpty() ? shell::MakeBillPrintFields() : fields;
}

// Strips full-width exclamation marks (U+FF01) from the end, because the texts built around a
// reason add their own. A message ending in two of them loses both; marks inside the text stay.
QString FailureReason(const std::exception& e) {
  QString reason = core::ExceptionText(e);
  while (reason.endsWith(QChar(0xFF01))) reason.chop(1);
  return reason;
}

QString TemplateFolder() { return core::AppBaseDir.Get() + QStringLiteral("/Print/"); }

// The ".." test looks anywhere in the name, so "a..b.fr3" is refused as well, not only a name that
// climbs a folder.
bool SafeTemplateName(const QString& printFile) {
  return !printFile.isEmpty() && !printFile.contains(QLatin1Char('/')) &&
         !printFile.contains(QLatin1Char('\\')) && !printFile.contains(QStringLiteral(".."));
}

// Callers must expect the empty path that a refused name gives. It must not be joined to the
// folder, or the result would name the folder itself.
QString TemplatePath(const QString& printFile) {
  return SafeTemplateName(printFile) ? TemplateFolder() + printFile : QString();
}

QString SampleTemplatePath(int styleKind) {
  if (styleKind == 0) return core::AppBaseDir.Get() + QStringLiteral("/Print_bak/Sample_Sale_S.fr3");
  if (styleKind == 1) return core::AppBaseDir.Get() + QStringLiteral("/Print_bak/Sample_Sale_F.fr3");
  return QString();
}

PrintStyle LoadPrintStyle(plat::db::MemTable& printFile, int styleId) {
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&printFile, QStringLiteral("pr_printcfg"),
                                QStringLiteral("printcfgid,PrintFile,MydefineName,stylename,flag"),
                                QStringLiteral("defaultstyle,curno asc"), QStringLiteral("printcfgid"),
                                QStringLiteral("printcfgid=") + QString::number(styleId));
  // A failed query is tested before the row count, so a database error is not mistaken for a style
  // that does not exist.
  if (!counts.loaded) throw plat::DbError(counts.error);
  if (printFile.RecordCount() == 0) throw plat::ReportError(QStringLiteral("打印样式不存在"));
  printFile.First();
  PrintStyle style;
  style.printcfgid = printFile.FieldByName(QStringLiteral("printcfgid")).AsInteger();
  style.PrintFile = printFile.FieldByName(QStringLiteral("PrintFile")).AsString();
  style.MydefineName = printFile.FieldByName(QStringLiteral("MydefineName")).AsString();
  style.stylename = printFile.FieldByName(QStringLiteral("stylename")).AsString();
  style.flag = printFile.FieldByName(QStringLiteral("flag")).AsInteger();
  return style;
}

void LoadStyleTemplate(plat::report::TfrxReport& report, const PrintStyle& style) {
  const QString path = TemplatePath(style.PrintFile);
  // A refused name gives an empty path, for which isFile is false, so it ends in the same error as
  // a missing file.
  const bool isFile = !style.PrintFile.isEmpty() && QFileInfo(path).isFile();
  if (!report.LoadFromFile(path) || !isFile) throw plat::ReportError(QStringLiteral("样式文件不存在或丢失"));
}

// A missing row is no error here: PrintSaleBill also calls this for the designer and the style
// preview, which work without a bill. The code is looked up under its display name, so
// BillPrintColumns must deliver a column called 单据编号.
QString LoadPrintBill(plat::db::MemTable& printData, int saleId) {
  const core::QueryCounts counts = core::OpenQueryToMemTable(
      &printData, core::SaleListFrom, BillPrintColumns(), QStringLiteral("saleid asc"),
      QStringLiteral("saleid"), QStringLiteral("saleid=") + QString::number(saleId));
  if (!counts.loaded) throw plat::DbError(counts.error);
  if (printData.RecordCount() == 0) return QString();
  printData.First();
  return printData.FieldByName(QStringLiteral("单据编号")).AsString();
}

void SetReportTitles(plat::report::TfrxReport& report, const PrintStyle& style) {
  const QString company = settings::CompanyName.Get();
  // A template need not have this object. The cast gives null when "Title" is absent or is not a
  // memo, and the step is then skipped; one that the template hides is made visible.
  if (auto* title = dynamic_cast<plat::report::TfrxMemoView*>(report.FindObject(QStringLiteral("Title")))) {
    title->Visible = true;
    title->SetMemoText(ReportTitleText(style.MydefineName, company));
  }
  ApplyReportTitle(style.MydefineName, company, report);
}

QString PrintLogText(const QString& styleName, bool exportMode) {
  return (exportMode ? QStringLiteral("【导出打印图片】单据【") : QStringLiteral("【打印】单据【")) +
         styleName + QStringLiteral("】");
}

// Both queries use the connection that holds the transaction, so log rows and counters are
// committed together. An exception leaves before Commit.
void RecordPrints(const QList<PrintedBill>& bills, const QString& styleName, bool exportMode) {
  plat::db::Connection connection(core::DbPoolName.Get());
  connection.Open();
  plat::db::Query keyQuery(connection);
  plat::db::Query commandQuery(connection);
  plat::db::TransactionGuard transaction(connection);
  const QString text = PrintLogText(styleName, exportMode);
  QSet<int> distinct;
  QStringList keys;
  QList<core::LoggedDocument> logged;
  for (const PrintedBill& bill : bills) {
    logged.append({bill.billCode, bill.saleId});
    distinct.insert(bill.saleId);
    keys << QString::number(bill.saleId);
  }
  core::WriteOperationLogs(keyQuery, commandQuery, text, logged, core::kLogFlagBill);
  // An "in" list raises a row once however often its id appears, so it serves only when no bill
  // repeats. For bills 7, 7, 9 there are 2 distinct ids against 3 entries; the loop then raises 7
  // by two and 9 by one. An empty list also goes to the loop, which does nothing, because "in ()"
  // is not valid SQL.
  if (distinct.size() == bills.size() && !bills.isEmpty()) {
    // Every bill once: one statement counts them all.
    commandQuery.SetSQL(QStringLiteral("update ss_sale set printqty=printqty+1 where saleid in (") +
                        keys.join(QLatin1Char(',')) + QStringLiteral(")"));
    commandQuery.ExecSQL();
  } else {
    for (const PrintedBill& bill : bills) {
      commandQuery.SetSQL(QStringLiteral("update ss_sale set printqty=printqty+1 where saleid=:id"));
      commandQuery.Bind(QStringLiteral("id"), bill.saleId);
      commandQuery.ExecSQL();
    }
  }
  transaction.Commit();
}

// Changes only the table in memory; the database row was raised by RecordPrints. The column is
// looked up before Locate, so a list without it keeps its current row.
void RaiseListCount(plat::db::MemTable* listSet, int saleId) {
  if (listSet == nullptr || !listSet->Active()) return;
  plat::db::Field* count = listSet->FindField(QStringLiteral("printqty"));
  if (count == nullptr || !listSet->Locate(QStringLiteral("saleid"), saleId)) return;
  listSet->Edit();
  count->SetAsInteger(count->AsInteger() + 1);
  listSet->Post();
}

// Logs first, so the log line does not wait for the operator to close the box.
void ReportPrintFailure(const QString& code, const QString& reason) {
  core::WriteErrorLog(code, reason);
  plat::ui::Prompt::Info(QStringLiteral("操作失败：") + reason + QStringLiteral("！"));
}

// The outcome starts as ok, so each early return below counts as success and only an exception
// makes it a failure.
PrintOutcome PrintSaleBill(int DesignMode, int SaleId, plat::db::MemTable* ListSet, int UpdateListCount,
                           int StyleId, bool ExportMode, QWidget* parent, bool reportFailure) {
  PrintOutcome outcome;
  try {
    data::TClt_DM1& dm = Module();
    plat::report::TfrxReport& report = dm.Report;
    const PrintStyle style = LoadPrintStyle(dm.FDM_PrintFile, StyleId);
    LoadStyleTemplate(report, style);
    const QString billCode = LoadPrintBill(dm.FDM_PrintData1, SaleId);
    // The designer opens before SetReportTitles, so it shows the template without the company name
    // and custom title filled in. Nothing is counted.
    if (DesignMode != 0) {
      report.DesignReport(parent);
      return outcome;
    }
    SetReportTitles(report, style);
    if (SaleId < 1) {
      // A worker shows no window: there the template is only laid out.
      if (QThread::currentThread() != QCoreApplication::instance()->thread())
        report.PrepareReport(true);
      else
        report.ShowReport(parent);
      return outcome;
    }
    // Everything that can fail before the paper is checked first: the layout
    // and, for a print without preview, the printer.
    report.PrepareReport(true);
    // Only a direct print needs a printer; an export or a preview goes on without one.
    const bool printNow = !ExportMode && !core::CurrentPrintPreview;
    if (printNow && plat::report::ReportPrinter::ChoosePrinter(report.PrintOptions.Printer).isEmpty())
      throw plat::ReportError(QStringLiteral("没有可用的打印机，请先安装打印机"));
    RecordPrints({{SaleId, billCode}}, style.stylename, ExportMode);
    // Raised only after RecordPrints has committed, so the list does not show a count that was
    // rolled back.
    if (UpdateListCount == 1) RaiseListCount(ListSet, SaleId);
    // The pages stay in the shared report, and the caller must write them out before the next run
    // replaces them.
    if (ExportMode) return outcome;
    if (core::CurrentPrintPreview) {
      report.ShowPreparedReport(parent);
    } else {
      report.PrintOptions.ShowDialog = false;
      report.Print(parent);
    }
  } catch (const std::exception& e) {
    // A failure after the commit (the printer refused the job) keeps the
    // count; the operator is told either way.
    outcome = PrintOutcome::Failed(FailureReason(e));
    // A caller that passes false must log and show outcome.reason itself, as PrintBills does.
    if (reportFailure) ReportPrintFailure(kErrorCodePrint, outcome.reason);
  }
  return outcome;
}

}  // namespace printing
