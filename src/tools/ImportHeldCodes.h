#pragma once
// A workbook of bills imported a second time: its rows carry codes the book
// already holds. The save stores such a row under a newly made code; before
// the run the operator hears how many rows that concerns and chooses whether
// they are imported under new codes or left out.
#include <QString>
#include <functional>

#include "platform/sheet/SheetSource.h"
#include "tools/ImportContext.h"

namespace tools {

// The sheet column mapped to 单据编号; "" when the kind has none or it is not mapped.
QString MappedCodeColumn(const ImportContext& context);

// Whether the book holds a bill (of either type) with `code`. Reads on a
// private connection; raises when the read fails.
bool BillCodeHeld(const QString& code);

// The bill rows of `sheet` whose 单据编号 the book already holds (0 for base
// data, or when no code column is mapped). The codes are looked up a batch at
// a time; `stopRequested`, asked between batches, ends the count early with
// what was found so far. Raises when a read fails.
int CountHeldCodeRows(const ImportContext& context, const plat::sheet::SheetSource& sheet,
                      const std::function<bool()>& stopRequested);

// Before the run, on the import worker: when rows carry held codes, asks the
// operator (HeldCodesQuestion) and sets `context.skipHeldCodes` by the
// answer. False when the operator cancelled: nothing is to be imported.
bool ChooseForHeldCodes(ImportContext& context, const plat::sheet::SheetSource& sheet,
                        const std::function<bool()>& stopRequested);

// The question before such a run: "是" imports those rows under new codes,
// "否" only the others, "取消" nothing.
QString HeldCodesQuestion(int kind, int rows);

// The result of a row stored under a new code: "单据编号【given】已存在，以新编号【stored】导入！".
QString RenewedCodeText(const QString& given, const QString& stored);
// The reason of a row left out by the operator's choice.
QString HeldCodeSkippedText(const QString& code);

}  // namespace tools
