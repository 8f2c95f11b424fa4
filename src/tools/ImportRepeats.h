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
};

// The repeated rows of `sheet` (none for base data). `stopRequested` ends the
// search early with what was found so far. Raises when a read fails.
RepeatedBillRows FindRepeatedBillRows(const ImportContext& context, const plat::sheet::SheetSource& sheet,
                                      const std::function<bool()>& stopRequested);

// On the import worker, before the run: when there are repeated rows, asks
// the operator (RepeatedRowsQuestion) and fills `context.leftOutRows` when the
// answer is 否. False when the operator cancelled: nothing is to be imported.
bool ChooseForRepeatedRows(ImportContext& context, const plat::sheet::SheetSource& sheet,
                           const std::function<bool()>& stopRequested);

QString RepeatedRowsQuestion(int kind, int heldCodeRows, int sameBillRows);

// The reason of a row without code left out for matching a bill of the book.
QString SameBillSkippedText();

}  // namespace tools
