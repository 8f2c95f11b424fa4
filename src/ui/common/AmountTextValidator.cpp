/*
 * Strips white space from the entered text, then accepts or refuses the rest by one pattern, with
 * no intermediate state.
 */
#include "ui/common/AmountTextValidator.h"

#include <QRegularExpression>

namespace ui {

QValidator::State AmountTextValidator::validate(QString& input, int& pos) const {
  QString kept;
  kept.reserve(input.size());
  int caret = pos;
  for (int i = 0; i < input.size(); ++i) {
    if (input[i].isSpace()) {
      // Only blanks before the caret shift it: "1 2" with caret 2 becomes "12" with caret 1.
      if (i < pos) --caret;
      continue;
    }
    kept += input[i];
  }
  static const QRegularExpression allowed(QStringLiteral(R"(^-?[0-9,]{0,18}(\.[0-9]{0,8})?$)"));
  if (!allowed.match(kept).hasMatch()) return Invalid;
  input = kept;
  pos = qBound(0, caret, int(kept.size()));
  return Acceptable;
}

}  // namespace ui

#include "moc_AmountTextValidator.cpp"
