#pragma once
// A workbook of bills imported a second time: its rows carry codes the book
// already holds. The save stores such a row under a newly made code, and so
// it does a row whose code an earlier row of the same sheet carries; before
// the run the operator hears how many rows that concerns and chooses whether
// they are imported under new codes or left out.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "platform/sheet/SheetSource.h"
#include "tools/ImportContext.h"

namespace tools {

// The sheet column mapped to 单据编号; "" when the kind has none or it is not mapped.
QString MappedCodeColumn(const ImportContext& context);

// The bill records of `sheet` that would be stored under a new code, each
// with the reason a choice of 否 gives it: every row whose 单据编号 the book
// holds, and every row after the first that carries one code (none for base
// data, or when no code column is mapped). Codes compare letter case aside,
// as the book compares them, and are looked up a batch at a time;
// `stopRequested`, asked between batches, ends the search: then nothing is
// answered (nullopt). Raises when a read fails.
std::optional<QHash<int, QString>> HeldCodeRows(const ImportContext& context,
                                                const plat::sheet::SheetSource& sheet,
                                                const std::function<bool()>& stopRequested);

// The number of those rows; 0 when stopped.
int CountHeldCodeRows(const ImportContext& context, const plat::sheet::SheetSource& sheet,
                      const std::function<bool()>& stopRequested);

// The result of a row stored under a new code: "单据编号【given】已存在，以新编号【stored】导入！".
QString RenewedCodeText(const QString& given, const QString& stored);
// The reasons of rows left out by the operator's choice: the book holds the
// code, or an earlier row of the sheet carries it.
QString HeldCodeSkippedText(const QString& code);
QString RepeatedCodeSkippedText(const QString& code);

}  // namespace tools
