/*
 * Sends bills to the preview or the printer, either one job at a time or as one prepared report,
 * as the PrintFixed setting decides. Single jobs run through PrintSaleBill on the calling thread
 * and stop at the first failure. The single report is prepared by PrepareSaleBills on a worker,
 * and a step posted back to the GUI thread then shows or prints it. PrintBills calls `done` at the
 * end of both ways.
 */
#include "printing/PrintJobs.h"

#include <QPointer>
#include <QWidget>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "datamodule/TClt_DM1.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/TfrxReport.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerTask.h"
#include "printing/BatchPrint.h"
#include "printing/BillPrintEngine.h"
#include "settings/SettingsValues.h"

namespace printing {
namespace {

// Shows or prints what the batch prepared (GUI thread).
void ShowOrPrintReport(QWidget* owner) {
  if (data::Clt_DM1 == nullptr) return;
  plat::report::TfrxReport& report = data::Clt_DM1->Report;
  try {
    if (core::CurrentPrintPreview) {
      report.ShowPreparedReport(owner);
    } else {
      report.PrintOptions.ShowDialog = false;
      report.Print(owner);
    }
  } catch (const std::exception& e) {
    // The batch has already been prepared successfully when this fails, so the error is reported
    // here; no caller gets an outcome back.
    ReportPrintFailure(kErrorCodeBatchPrint, FailureReason(e));
  }
}

void StartBatchPrint(QWidget* owner, const QList<int>& saleIds, int styleId, std::function<void()> done) {
  // Without a printer the batch would count bills that never reach paper.
  if (!core::CurrentPrintPreview && plat::report::ReportPrinter::ChoosePrinter(QString()).isEmpty()) {
    ReportPrintFailure(kErrorCodeBatchPrint, QStringLiteral("没有可用的打印机，请先安装打印机"));
    if (done) done();
    return;
  }
  const QPointer<QWidget> window(owner);
  auto* host = dynamic_cast<plat::ui::WorkerHost*>(owner);
  // Raised before the worker starts and taken down first in the posted step, so neither a preview
  // nor a message opens under it.
  plat::ui::ShowWaitOverlay(owner, true, kWaitTextPrinting);
  // The batch finishes and reports even when its window was closed meanwhile:
  // its step takes no window guard; the overlay and the report check the window.
  plat::ui::WorkerTask::Launch(host, plat::ui::WindowGuard(),
                               [window, saleIds, styleId, done](plat::ui::HandBack& back) {
                                 const PrintOutcome outcome = PrepareSaleBills(saleIds, styleId, false);
                                 back.Post([window, outcome, done] {
                                   if (window) plat::ui::ShowWaitOverlay(window, false, QString());
                                   if (outcome.ok) {
                                     // A window closed in the meantime arrives here as null, and
                                     // the report is then shown or printed without an owner.
                                     ShowOrPrintReport(window);
                                   } else {
                                     ReportPrintFailure(kErrorCodeBatchPrint, outcome.reason);
                                   }
                                   if (done) done();
                                 });
                               });
}

}  // namespace

// The outcome can be dropped because PrintSaleBill reports failures itself unless told otherwise.
void PrintSavedBill(QWidget* owner, int saleId, int styleId) {
  PrintSaleBill(0, saleId, nullptr, 0, styleId, false, owner);
}

QString UnprintedBillsText(const QString& reason, const QList<int>& saleIds) {
  QString text = QStringLiteral("操作失败：") + reason + QStringLiteral("！");
  // Besides leaving out the list heading, this return keeps an empty "in ()" from reaching the
  // query.
  if (saleIds.isEmpty()) return text;
  QStringList ids;
  for (int id : saleIds) ids << QString::number(id);
  plat::db::MemTable rows;
  // The result is not checked, because this text already reports a failure: when the query fails,
  // the bills are named by their ids.
  core::OpenQueryToMemTable(&rows, QStringLiteral("ss_sale"), QStringLiteral("saleid,billcode"),
                            QStringLiteral("saleid asc"), QStringLiteral("saleid"),
                            QStringLiteral("saleid in (") + ids.join(QLatin1Char(',')) + QStringLiteral(")"));
  QStringList codes;
  // Walks the given ids, not the query's rows, to keep the print order. With ids 15 and 12, where
  // only 12 is found with code A7, the text lists "15、A7".
  for (int id : saleIds) {
    QString code = QString::number(id);
    if (rows.Active() && rows.Locate(QStringLiteral("saleid"), id))
      code = rows.FieldByName(QStringLiteral("billcode")).AsString();
    codes << code;
  }
  return text + QStringLiteral("\r\n以下单据未打印：") + codes.join(QStringLiteral("、"));
}

void PrintBills(QWidget* owner, const QList<int>& saleIds, int styleId, std::function<void()> done) {
  if (settings::PrintFixed) {
    StartBatchPrint(owner, saleIds, styleId, std::move(done));
    return;
  }
  for (int i = 0; i < saleIds.size(); ++i) {
    // Reporting is off because the box below names the remaining bills too; otherwise the operator
    // would get two boxes for one failure.
    const PrintOutcome outcome = PrintSaleBill(0, saleIds.at(i), nullptr, 0, styleId, false, owner, false);
    if (!outcome.ok) {
      core::WriteErrorLog(kErrorCodePrint, outcome.reason);
      // mid(i) starts with the bill that failed: if the second of bills 4, 5, 6 fails, 5 and 6 are
      // listed.
      plat::ui::Prompt::Info(UnprintedBillsText(outcome.reason, saleIds.mid(i)));
      break;
    }
  }
  if (done) done();
}

}  // namespace printing
