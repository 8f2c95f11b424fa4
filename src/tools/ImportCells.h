#pragma once
// Cell texts of an import row turned into the values a row writes.
#include <QString>

namespace tools {

// The cell text as a row uses it: characters up to U+0020 removed at both ends.
QString ImportCellText(const QString& raw);

// A date cell as "yyyy-mm-dd". True with "" for an empty cell; true with the
// calendar date for "yyyy-mm-dd[ hh:mm[:ss]]" (also with "/" between the date
// parts) and for a time of day alone (1899-12-30, day 0); false for any other
// text, which the caller reports instead of storing a date.
bool NormalizeImportDate(const QString& cell, QString& date);

// An amount cell: true with 0 for an empty cell, true with the number for a
// plain decimal ("." point, optional sign and exponent); false otherwise
// ("abc", "1,234.50", "12元").
bool ParseImportAmount(const QString& cell, double& amount);

}  // namespace tools
