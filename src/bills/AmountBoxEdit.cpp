/*
 * Clears a zero the form put in the box just before the first entering key or paste is handled, so
 * the new input replaces it.
 */
#include "bills/AmountBoxEdit.h"

#include <QKeyEvent>

#include "core/AmountEntry.h"

namespace bills {

AmountBoxEdit::AmountBoxEdit(QWidget* parent) : QLineEdit(parent) {}

bool AmountBoxEdit::ShowsUntouchedZero() const {
  // setText resets the modified flag, so a form's zero counts as untouched while one the user
  // typed is kept.
  if (isModified() || isReadOnly() || text().trimmed().isEmpty()) return false;
  const core::AmountReading shown = core::ReadAmountText(text());
  return shown.Ok() && shown.value == 0;
}

void AmountBoxEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool enters = (!typed.isEmpty() && (typed.front().isDigit() || typed.front() == QLatin1Char('.') ||
                                            typed.front() == QLatin1Char('-'))) ||
                      event->matches(QKeySequence::Paste);
  if (enters && ShowsUntouchedZero()) clear();
  QLineEdit::keyPressEvent(event);
}

}  // namespace bills
