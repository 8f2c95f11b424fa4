#pragma once
// The row loop of an import run, on the import worker: every data row of the
// selected sheet becomes one record (a counterparty, a product or a bill),
// committed on its own, and one result line. Rows are independent: a row that
// fails, also by an exception, gets its failure line and the run goes on. At
// the end every failure line goes to the error log under "C_10000".
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/sheet/SheetSource.h"
#include "tools/ImportContext.h"

namespace tools {

inline const QString kImportLogCode = QStringLiteral("C_10000");

// Progress modes: 0 start (maximum = row count), 1 one row done, 2 end.
enum ImportProgressMode : int { kProgressStart = 0, kProgressStep = 1, kProgressEnd = 2 };

struct ImportRunHooks {
  // Called with the mode and, for kProgressStart, the row count.
  std::function<void(int mode, int rowCount)> progress;
  // One row's outcome: failed, its number (sheet row for base data, bill
  // ordinal for bills) and the reason of a failure.
  std::function<void(bool failed, int n, const QString& reason)> result;
};

struct ImportRunSummary {
  int imported = 0;
  QStringList failureLines;  // as the failure list shows them, in row order
};

// Walks every data row of `sheet` (its selected sheet). Base-data rows are
// numbered by their sheet row (2 for the first data row), bills from 1. A
// writer's answer of exactly "导入失败！" is reported without a reason. An
// exception that the hooks raise (the window's hand-back could not be
// delivered) ends the run; the failure lines gathered so far are logged all
// the same.
ImportRunSummary ImportSheetRows(ImportContext& context, const plat::sheet::SheetSource& sheet,
                                 const ImportRunHooks& hooks);

}  // namespace tools
