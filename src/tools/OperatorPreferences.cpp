/*
 * Checks the idle-minutes text and writes an operator's preferences to the database. The text
 * functions work on input alone; SaveOperatorPreferences takes numbers already parsed and does not
 * check their range.
 */
#include "tools/OperatorPreferences.h"

#include <QRegularExpression>

#include "core/UpdateWithDuplicateCheck.h"

namespace tools {

std::optional<int> ParseWholeNumber(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
  // toInt alone would also accept surrounding blanks, so the form is tested first.
  if (!form.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  // Digits can still exceed an int: "2147483648" passes the pattern and is refused here.
  if (!ok) return std::nullopt;
  return value;
}

QString NormalisedIdleText(const QString& text) {
  const std::optional<int> value = ParseWholeNumber(text);
  // "+5" stays as typed, while "-3" and an empty text become "0".
  if (value && *value >= 0) return text;
  return QStringLiteral("0");
}

QString PreferenceAssignments(int idleMinutes, bool printPreview, bool defaultPrint) {
  // The middle piece carries both commas: 15, true, false gives
  // "idlemin=15,printpreview=1,defaultprint=0".
  return QStringLiteral("idlemin=") + QString::number(idleMinutes) +
         (printPreview ? QStringLiteral(",printpreview=1,") : QStringLiteral(",printpreview=0,")) +
         (defaultPrint ? QStringLiteral("defaultprint=1") : QStringLiteral("defaultprint=0"));
}

QString SaveOperatorPreferences(int staffId, int idleMinutes, bool printPreview, bool defaultPrint) {
  const QString key = QStringLiteral("staffid=") + QString::number(staffId);
  // No other row can hold the operator's key: a condition that finds nothing
  // stands for the duplicate test.
  return core::UpdateWithDuplicateCheck(
      QStringLiteral("aa_staff"), PreferenceAssignments(idleMinutes, printPreview, defaultPrint), key,
      QStringLiteral("staffid=0"), key, QString(), QStringLiteral("staffid"), QString());
}

}  // namespace tools
