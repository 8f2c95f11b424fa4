#include "printing/BatchPrint.h"

#include "data/TClt_DM1.h"
#include "platform/base/AppException.h"
#include "platform/report/TfrxReport.h"

namespace printing {

PrintOutcome PrepareSaleBills(const QList<int>& saleIds, int StyleId, bool ExportMode) {
  if (data::Clt_DM1 == nullptr) return PrintOutcome::Failed(QStringLiteral("数据模块未创建"));
  data::TClt_DM1& dm = *data::Clt_DM1;
  plat::report::TfrxReport& report = dm.Report;
  try {
    const PrintStyle style = LoadPrintStyle(dm.FDM_PrintFile, StyleId);
    LoadStyleTemplate(report, style);
    SetReportTitles(report, style);
    QList<PrintedBill> printed;
    printed.reserve(saleIds.size());
    for (int saleId : saleIds) {
      const QString code = LoadPrintBill(dm.FDM_PrintData1, saleId);
      report.PrepareReport(printed.isEmpty());
      printed.append({saleId, code});
    }
    RecordPrints(printed, style.stylename, ExportMode);
  } catch (const std::exception& e) {
    report.ClearPrepared();
    return PrintOutcome::Failed(FailureReason(e));
  }
  return {};
}

}  // namespace printing
