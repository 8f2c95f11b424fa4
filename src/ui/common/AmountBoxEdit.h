#pragma once
// The amount box of every window that takes an amount of money (a bill, an
// invoice, an account's opening balance). A zero the form shows ("0.00") and
// nobody edited gives way to the first character typed or pasted into it,
// wherever the caret stands (after the text as the form leaves it, where a
// click put it), so typing 1234.56 gives 1234.56 and never 0.00123456. What
// enters goes through AmountTextValidator: digits, one sign, separators and
// a point, the blanks and line ends a copied cell carries dropped.
#include <QLineEdit>

namespace ui {

class AmountBoxEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit AmountBoxEdit(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A zero amount set by the form and not edited since.
  bool ShowsUntouchedZero() const;
};

}  // namespace ui
