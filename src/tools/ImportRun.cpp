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

}  // namespace

ImportRunSummary ImportSheetRows(ImportContext& context, const plat::sheet::SheetSource& sheet,
                                 const ImportRunHooks& hooks) {
  ImportRunSummary summary;
  if (hooks.progress) hooks.progress(kProgressStart, sheet.RecordCount());
  FinishImportRows finish(summary, hooks);
  const bool masterData = context.kind == kImportProducts || context.kind == kImportCompanies;
  for (int row = 0; row < sheet.RecordCount(); ++row) {
    const int n = masterData ? row + 2 : row + 1;
    const ImportCellReader cell = [&sheet, row](const QString& column) {
      return sheet.CellText(row, column);
    };
    QString message;
    try {
      message = FirstTooLongCell(context, cell);
      if (message.isEmpty())
        message = masterData ? ImportMasterDataRow(context, cell) : ImportBillRow(context, cell);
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
    if (hooks.result) hooks.result(failed, n, reason);
    if (hooks.progress) hooks.progress(kProgressStep, 0);
  }
  return summary;
}

}  // namespace tools
