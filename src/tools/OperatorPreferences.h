#pragma once
// The logged-in operator's own preferences in his aa_staff row: idle lock
// minutes, preview before printing, print preview after saving a bill. The
// row is the operator's by staffid (names are not unique).
#include <QString>
#include <optional>

namespace tools {

// A whole number of 32 bits: an optional sign and decimal digits, nothing
// else (no blanks, no empty text).
std::optional<int> ParseWholeNumber(const QString& text);

// The idle-minutes box after the focus leaves it: a whole number of 0 or more
// stays exactly as typed ("007"), anything else becomes "0".
QString NormalisedIdleText(const QString& text);

// "idlemin=<n>,printpreview=<0|1>,defaultprint=<0|1>".
QString PreferenceAssignments(int idleMinutes, bool printPreview, bool defaultPrint);

// Updates the row of `staffId` through the shared update helper. Result: ""
// after the commit, "保存失败！该资料不存在！" when the row is gone (nothing
// written), "保存失败！" after a database failure (logged "A_10002").
QString SaveOperatorPreferences(int staffId, int idleMinutes, bool printPreview, bool defaultPrint);

}  // namespace tools
