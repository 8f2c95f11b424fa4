#pragma once
// The row loop of an import run, on the import worker: every data row of the
// selected sheet that holds a value in a mapped column becomes one record (a
// counterparty, a product or a bill), committed on its own, and one result
// line. A row whose mapped cells are all empty is skipped: no record, no
// line, only counted. Rows are independent: a row that fails, also by an
// exception, gets its failure line and the run goes on. The run may be
// stopped between rows. At the end every failure line goes to the error log
// under "C_10000".
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/sheet/SheetSource.h"
#include "tools/ImportContext.h"

namespace tools {

inline const QString kImportLogCode = QStringLiteral("C_10000");

// Progress modes: 0 start (maximum = the rows to read), 1 one row done, 2 end.
enum ImportProgressMode : int { kProgressStart = 0, kProgressStep = 1, kProgressEnd = 2 };

struct ImportRunHooks {
  // Called with the mode and, for kProgressStart, the number of rows to read
  // (the rows holding a value; the empty rows between them cost nothing).
  std::function<void(int mode, int rowCount)> progress;
  // Asked before each row: true ends the run there; the rows done stay.
  std::function<bool()> stopRequested;
  // One row's outcome: failed or stored, its number (sheet row for base
  // data, bill ordinal for bills) and the reason of a failure, or a stored
  // row's remark (the new code of a bill whose code was held).
  std::function<void(bool failed, int n, const QString& reason)> result;
  // A row the operator chose to leave out (context.leftOutRows): its number and why.
  std::function<void(int n, const QString& reason)> leftOut;
};

struct ImportRunSummary {
  int imported = 0;
  int blankRows = 0;         // rows skipped for holding nothing in a mapped column
  int leftOut = 0;           // bills left out by the operator's choice (they may be in the book)
  int stoppedAt = 0;         // the number of the first row not read when stopped; 0 when run to the end
  QStringList failureLines;  // as the failure list shows them, in row order
};

// Walks every data row of `sheet` (its selected sheet). Base-data rows are
// numbered by their sheet row (2 for the first data row), bills from 1 by
// their place below the header (skipped rows keep their numbers). A
// writer's answer of exactly "导入失败！" is reported without a reason. An
// exception that the hooks raise (the window's hand-back could not be
// delivered) ends the run; the failure lines gathered so far are logged all
// the same.
ImportRunSummary ImportSheetRows(ImportContext& context, const plat::sheet::SheetSource& sheet,
                                 const ImportRunHooks& hooks);

// How a run ended, for the results page: "导入完成：成功2条，失败1条，跳过空行3行。"
// (with "，可能已导入过的单据未导入2条" before the blank rows when bills were left out);
// a stopped run first says from which row on nothing was read
// ("导入已停止：第(5)笔收入单及以后的行未导入；成功...").
QString ImportSummaryText(int kind, const ImportRunSummary& summary);

}  // namespace tools
