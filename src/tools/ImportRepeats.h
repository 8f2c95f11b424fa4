#pragma once
// Before an import of bills: the rows that may have been imported before. A
// row with a 单据编号 is such a row when the book holds its code or an earlier
// row carries it (ImportHeldCodes.h); a row without one when the book holds a
// normal bill of the same type, bill date, amount, counterparty, category and
// account. The operator is asked once for all of them: 是 imports them too,
// 否 only the others, 取消 nothing.
#include <QHash>
#include <QString>
#include <functional>

#include "platform/sheet/SheetSource.h"
#include "tools/ImportContext.h"

namespace tools {

struct RepeatedBillRows {
  QHash<int, QString> reasons;  // sheet record → why 否 leaves it out
  int heldCodeRows = 0;         // of them, rows whose code is held or repeated
  int sameBillRows = 0;         // rows without code that match a bill of the book
  bool stopped = false;         // the search was stopped: nothing else is filled
};

// The repeated rows of `sheet` (none for base data). `stopRequested`, asked
// every few thousand rows and bills, ends the search with nothing found but
// the stop. Raises when a read fails.
RepeatedBillRows FindRepeatedBillRows(const ImportContext& context, const plat::sheet::SheetSource& sheet,
                                      const std::function<bool()>& stopRequested);

enum class RepeatedRowsChoice {
  Run,        // no repeated rows, or 是 or 否 (then `context.leftOutRows` holds the rows left out)
  Cancelled,  // 取消: nothing is to be imported
  Stopped,    // stopped during the search: nothing was asked and nothing is to be imported
};

// On the import worker, before the run: when there are repeated rows, asks
// the operator (RepeatedRowsQuestion) and fills `context.leftOutRows` when the
// answer is 否. A search stopped by `stopRequested` asks nothing.
RepeatedRowsChoice ChooseForRepeatedRows(ImportContext& context, const plat::sheet::SheetSource& sheet,
                                         const std::function<bool()>& stopRequested);

QString RepeatedRowsQuestion(int kind, int heldCodeRows, int sameBillRows);

// The reason of a row without code left out for matching a bill of the book.
QString SameBillSkippedText();

}  // namespace tools
