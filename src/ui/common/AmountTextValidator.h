#pragma once
// What an amount box lets in while it is typed or pasted into: one leading
// "-", digits and thousands separators, one "." and decimals. Blanks, tabs
// and line ends are dropped wherever they stand, so a cell copied from a
// spreadsheet ("88.8" and its line end, " 88.8") or a figure with a space
// pastes as its number; anything else is refused and the box keeps what it
// had. Whether the text is an amount the program keeps is the save's check
// (core/AmountEntry.h), which names the field.
#include <QValidator>

namespace ui {

class AmountTextValidator : public QValidator {
  Q_OBJECT
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

}  // namespace ui
