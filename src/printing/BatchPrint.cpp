/*
 * Fills one report with the pages of many bills. Style and template are loaded once and one query
 * reads the bills; TakeBill then puts them one by one into the data module's print table, and
 * PrepareReport runs after each. RecordPrints comes after the last bill, so a failure while
 * loading or preparing leaves nothing recorded.
 */
#include "printing/BatchPrint.h"

#include <QHash>

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/report/TfrxReport.h"

namespace printing {
namespace {

// The bills of the run, read with one query.
void LoadPrintBills(plat::db::MemTable& bills, const QList<int>& saleIds) {
  QStringList keys;
  for (int id : saleIds) keys << QString::number(id);
  // Ids 7 and 9 give "a.saleid in (7,9)"; an empty list becomes "in (0)", as standard SQL allows
  // no empty list. The key is read once more as by_saleid so that it can be found and dropped
  // apart from the print columns.
  const core::QueryCounts counts = core::OpenQueryToMemTable(
      &bills, core::SaleListFrom, BillPrintColumns() + QStringLiteral(",a.saleid as by_saleid"),
      QStringLiteral("a.saleid asc"), QStringLiteral("saleid"),
      QStringLiteral("a.saleid in (") + (keys.isEmpty() ? QStringLiteral("0") : keys.join(QLatin1Char(','))) +
          QStringLiteral(")"));
  // The query reports its failure in the result; throwing takes it to the one catch in
  // PrepareSaleBills.
  if (!counts.loaded) throw plat::DbError(counts.error);
}

// The rows of the run's bills by bill key, and the print table's structure
// (the bills' columns without the key), worked out once for the batch.
struct BillRows {
  explicit BillRows(const plat::db::MemTable& bills) {
    structure = bills.Structure();
    keyField = bills.FieldIndex(QStringLiteral("by_saleid"));
    codeField = bills.FieldIndex(QStringLiteral("单据编号"));
    // keyField and codeField count the columns of the bills table, not of this shortened
    // structure, where the fields after the key move down by one.
    structure.removeAt(keyField);
    for (int row = 0; row < bills.RecordCount(); ++row) rowOf.insert(bills.Value(row, keyField).toInt(), row);
  }
  QVector<plat::db::FieldDef> structure;
  int keyField = -1;
  int codeField = -1;
  QHash<int, int> rowOf;
};

// Puts one bill (or, for a bill that is gone, no row) into the print table
// and returns its code.
QString TakeBill(const plat::db::MemTable& bills, const BillRows& index, int saleId,
                 plat::db::MemTable& printData) {
  plat::db::MemTable one;
  one.SetStructure(index.structure);
  QString code;
  const auto found = index.rowOf.constFind(saleId);
  if (found != index.rowOf.constEnd()) {
    QVector<QVariant> values;
    values.reserve(index.structure.size());
    // Leaves out the same column as the structure does, so that values and fields stay in step.
    for (int f = 0; f < bills.FieldCount(); ++f)
      if (f != index.keyField) values << bills.Value(*found, f);
    one.AppendLoadedRow(std::move(values));
    code = bills.Value(*found, index.codeField).toString();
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
    const BillRows index(bills);
    QList<PrintedBill> printed;
    printed.reserve(saleIds.size());
    // Follows the caller's order, not the ascending order of the query. An id given twice is
    // prepared and recorded twice.
    for (int saleId : saleIds) {
      const QString code = TakeBill(bills, index, saleId, dm.FDM_PrintData1);
      // The bill is appended to the list only after this call, so three bills pass true, false,
      // false: the first starts the report and the others add to it.
      report.PrepareReport(printed.isEmpty());
      printed.append({saleId, code});
    }
    // Stays inside the try, so that a failure to record also clears the prepared pages.
    RecordPrints(printed, style.stylename, ExportMode);
  } catch (const std::exception& e) {
    report.ClearPrepared();
    return PrintOutcome::Failed(FailureReason(e));
  }
  return {};
}

}  // namespace printing
