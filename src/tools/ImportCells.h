#pragma once
// Cell texts of an import row turned into the values a row writes.
#include <QString>

#include "platform/sheet/SheetSource.h"
#include "tools/ImportContext.h"

namespace tools {

// The reader of one record's cells of `sheet` as the rows use them. A cell
// holding a formula whose result the workbook does not hold raises FileError
// (FormulaWithoutValueText): it is no empty cell, and its row is refused; so
// does a cell holding a spreadsheet's error value (ErrorValueText).
ImportCellReader SheetCellReader(const plat::sheet::SheetSource& sheet, int record);

// The refusal of a row whose cell at `place` ("D5") is such a formula.
QString FormulaWithoutValueText(const QString& place);

// True for the text a spreadsheet keeps for a formula it could not compute
// ("#DIV/0!", "#NAME?", "#N/A"…), blanks around it ignored. Such a cell is
// neither a text nor an amount: the reader refuses its row
// (ErrorValueText), in whatever column it stands.
bool IsSpreadsheetErrorValue(const QString& cell);
// The refusal of a row whose cell at `place` holds the error value `value`.
QString ErrorValueText(const QString& place, const QString& value);

// The cell text as a row uses it: characters up to U+0020 removed at both ends.
QString ImportCellText(const QString& raw);

// A date cell as "yyyy-mm-dd". True with "" for an empty cell; true with the
// calendar date for "yyyy-mm-dd[ hh:mm[:ss]]" (also with "/" between the date
// parts, or written "yyyy年m月d日" as the program shows a day) and for a time
// of day alone (1899-12-30, day 0); false for any other text, which the caller
// reports instead of storing a date.
bool NormalizeImportDate(const QString& cell, QString& date);

// An amount cell: true with 0 for an empty cell, true with the number for a
// plain decimal ("." point, optional sign and exponent); false otherwise
// ("abc", "1,234.50", "12元").
bool ParseImportAmount(const QString& cell, double& amount);

}  // namespace tools
