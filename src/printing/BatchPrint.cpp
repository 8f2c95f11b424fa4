#include "printing/BatchPrint.h"

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "data/TClt_DM1.h"
#include "platform/dataset/MemTable.h"
#include "platform/base/AppException.h"
#include "platform/report/TfrxReport.h"

namespace printing {
namespace {

// The bills of the run, read with one query.
void LoadPrintBills(plat::db::MemTable& bills, const QList<int>& saleIds) {
  QStringList keys;
  for (int id : saleIds) keys << QString::number(id);
  const core::QueryCounts counts = core::OpenQueryToMemTable(
      &bills, core::SaleListFrom, BillPrintColumns() + QStringLiteral(",a.saleid as by_saleid"),
      QStringLiteral("a.saleid asc"), QStringLiteral("saleid"),
      QStringLiteral("a.saleid in (") + (keys.isEmpty() ? QStringLiteral("0") : keys.join(QLatin1Char(','))) +
          QStringLiteral(")"));
  if (!counts.loaded) throw plat::DbError(counts.error);
}

// Puts one bill (or, for a bill that is gone, no row) into the print table
// and returns its code.
QString TakeBill(plat::db::MemTable& bills, int saleId, plat::db::MemTable& printData) {
  QVector<plat::db::FieldDef> structure = bills.Structure();
  const int keyField = bills.FieldIndex(QStringLiteral("by_saleid"));
  structure.removeAt(keyField);
  plat::db::MemTable one;
  one.SetStructure(structure);
  QString code;
  if (bills.Locate(QStringLiteral("by_saleid"), saleId)) {
    QVector<QVariant> values;
    const int row = bills.CurrentRow();
    for (int f = 0; f < bills.FieldCount(); ++f)
      if (f != keyField) values << bills.Value(row, f);
    one.AppendLoadedRow(std::move(values));
    code = bills.FieldByName(QStringLiteral("单据编号")).AsString();
  }
  one.OpenLoaded();
  printData.TakeData(std::move(one));
  return code;
}

}  // namespace

PrintOutcome PrepareSaleBills(const QList<int>& saleIds, int StyleId, bool ExportMode) {
  if (data::Clt_DM1 == nullptr) return PrintOutcome::Failed(QStringLiteral("数据模块未创建"));
  data::TClt_DM1& dm = *data::Clt_DM1;
  plat::report::TfrxReport& report = dm.Report;
  try {
    const PrintStyle style = LoadPrintStyle(dm.FDM_PrintFile, StyleId);
    LoadStyleTemplate(report, style);
    SetReportTitles(report, style);
    plat::db::MemTable bills;
    LoadPrintBills(bills, saleIds);
    QList<PrintedBill> printed;
    printed.reserve(saleIds.size());
    for (int saleId : saleIds) {
      const QString code = TakeBill(bills, saleId, dm.FDM_PrintData1);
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
