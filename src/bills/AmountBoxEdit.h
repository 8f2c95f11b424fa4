#pragma once
// The amount box of a bill or an invoice. A new document shows its amount as
// "0.00"; the first character typed into that untouched zero takes its place,
// wherever the caret stands (after the text as the form leaves it, where a
// click put it), so typing 1234.56 gives 1234.56 and never 0.00123456.
#include <QLineEdit>

namespace bills {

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

}  // namespace bills
