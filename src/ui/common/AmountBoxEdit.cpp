#include "ui/common/AmountBoxEdit.h"

#include <QKeyEvent>

#include "core/AmountEntry.h"
#include "ui/common/AmountTextValidator.h"

namespace ui {

AmountBoxEdit::AmountBoxEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new AmountTextValidator(this));
  // The validator may put the text back without its blanks, which counts as
  // a text set by the form; what the operator typed or pasted is his all the same.
  connect(this, &QLineEdit::textEdited, this, [this] { setModified(true); });
}

bool AmountBoxEdit::ShowsUntouchedZero() const {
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

}  // namespace ui

#include "moc_AmountBoxEdit.cpp"
