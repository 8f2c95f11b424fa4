#include "tools/ImportRun.h"

#include "core/ErrorLog.h"
#include "platform/db/SqlText.h"
#include "tools/BillRows.h"
#include "tools/ImportCells.h"
#include "tools/MasterDataRows.h"

namespace tools {
namespace {

// Copies the failure lines of the run into the error log, whatever way the run ends.
class FinishImportRows {
 public:
  FinishImportRows(const ImportRunSummary& summary, const ImportRunHooks& hooks)
      : m_summary(summary), m_hooks(hooks) {}
  ~FinishImportRows() {
    for (const QString& line : m_summary.failureLines) core::WriteErrorLog(kImportLogCode, line, -1, -1);
    if (!m_hooks.progress) return;
    try {
      m_hooks.progress(kProgressEnd, 0);
    } catch (...) {
      // The window is gone: nothing left to hide.
    }
  }
  FinishImportRows(const FinishImportRows&) = delete;
  FinishImportRows& operator=(const FinishImportRows&) = delete;

 private:
  const ImportRunSummary& m_summary;
  const ImportRunHooks& m_hooks;
};

// The reason for the first mapped cell longer than its field takes; "" when
// every one fits. Tested before the row writes or looks up anything.
QString FirstTooLongCell(const ImportContext& context, const ImportCellReader& cell) {
  for (const ImportMapLine& line : context.map) {
    if (line.value.isEmpty()) continue;
    const int limit = ImportTextLimit(context.kind, line.key);
    if (ImportCellText(cell(line.value)).size() > limit) return ImportTooLongText(line.key, limit);
  }
  return QString();
}

// True when every mapped cell of the row is empty (blanks alone count as
// empty). A mapped column the sheet lacks, or a formula whose result the
// workbook lacks, is no blank: the row reports it.
bool IsBlankRow(const ImportContext& context, const plat::sheet::SheetSource& sheet, int row) {
  for (const ImportMapLine& line : context.map) {
    if (line.value.isEmpty()) continue;
    if (sheet.ColumnIndex(line.value) < 0 || sheet.WithoutValue(row, line.value)) return false;
    if (!ImportCellText(sheet.CellText(row, line.value)).isEmpty()) return false;
  }
  return true;
}

}  // namespace

ImportRunSummary ImportSheetRows(ImportContext& context, const plat::sheet::SheetSource& sheet,
                                 const ImportRunHooks& hooks) {
  ImportRunSummary summary;
  // Only the rows that hold a value are read: a sheet naming one far cell
  // has a million empty rows before it, and none of them is a record.
  const std::vector<int> filled = sheet.FilledRecords();
  if (hooks.progress) hooks.progress(kProgressStart, int(filled.size()));
  FinishImportRows finish(summary, hooks);
  const bool masterData = context.kind == kImportProducts || context.kind == kImportCompanies;
  auto numberOf = [masterData](int row) { return masterData ? row + 2 : row + 1; };
  int recordsRead = 0;
  int rowsCovered = sheet.RecordCount();
  for (const int row : filled) {
    if (hooks.stopRequested && hooks.stopRequested()) {
      summary.stoppedAt = numberOf(row);
      rowsCovered = row;
      break;
    }
    if (IsBlankRow(context, sheet, row)) {
      if (hooks.progress) hooks.progress(kProgressStep, 0);
      continue;
    }
    ++recordsRead;
    const int n = numberOf(row);
    if (const auto left = context.leftOutRows.constFind(row); left != context.leftOutRows.constEnd()) {
      ++summary.leftOut;
      if (hooks.leftOut) hooks.leftOut(n, *left);
      if (hooks.progress) hooks.progress(kProgressStep, 0);
      continue;
    }
    const ImportCellReader cell = SheetCellReader(sheet, row);
    QString message;
    ImportBillOutcome bill;
    try {
      message = FirstTooLongCell(context, cell);
      if (message.isEmpty() && masterData) message = ImportMasterDataRow(context, cell);
      if (message.isEmpty() && !masterData) {
        bill = ImportBillRow(context, cell);
        message = bill.message;
      }
    } catch (const std::exception& e) {
      // The result line and its log line carry an excerpt, never a whole cell.
      message = plat::db::TextExcerpt(core::ExceptionText(e));
      if (message.isEmpty()) message = QStringLiteral("导入失败！");
    }
    const bool failed = !message.isEmpty();
    const QString reason = message == QStringLiteral("导入失败！") ? QString() : message;
    if (failed) {
      summary.failureLines << ImportResultLine(context.kind, true, n, reason);
    } else {
      ++summary.imported;
    }
    if (hooks.result) hooks.result(failed, n, failed ? reason : bill.note);
    if (hooks.progress) hooks.progress(kProgressStep, 0);
  }
  summary.blankRows = rowsCovered - recordsRead;
  return summary;
}

QString ImportSummaryText(int kind, const ImportRunSummary& summary) {
  const QString leftOut =
      summary.leftOut > 0 ? QStringLiteral("，可能已导入过的单据未导入%1条").arg(summary.leftOut) : QString();
  const QString counts = QStringLiteral("成功%1条，失败%2条%3，跳过空行%4行！")
                             .arg(summary.imported)
                             .arg(summary.failureLines.size())
                             .arg(leftOut)
                             .arg(summary.blankRows);
  if (summary.stoppedAt == 0) return QStringLiteral("导入完成：") + counts;
  const QString n = QString::number(summary.stoppedAt);
  QString from;
  if (kind == kImportProducts || kind == kImportCompanies) {
    from = QStringLiteral("行(") + n + QLatin1Char(')');
  } else {
    from = QStringLiteral("第(") + n +
           (kind == kImportIncomeBills ? QStringLiteral(")笔收入单") : QStringLiteral(")笔支出单"));
  }
  return QStringLiteral("导入已停止：") + from + QStringLiteral("及以后的行未导入；") + counts;
}

}  // namespace tools
