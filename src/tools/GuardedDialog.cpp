/*
 * Both ways out ask MayClose() first, and a refusal runs no hook.
 */
#include "tools/GuardedDialog.h"

#include <QCloseEvent>
#include <QPushButton>

namespace tools {

GuardedDialog::GuardedDialog(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags) {
  RefuseCloseWhileBusy = true;
}

void GuardedDialog::reject() {
  if (!MayClose()) return;
  Rejecting();
  QDialog::reject();
}

void GuardedDialog::closeEvent(QCloseEvent* event) {
  if (!MayClose()) {
    event->ignore();
    return;
  }
  // On a visible dialog QDialog::closeEvent calls the virtual reject(), so Closing() runs first,
  // then MayClose() is asked again and Rejecting() follows.
  Closing();
  QDialog::closeEvent(event);
}

QPushButton* DialogButton(QWidget* parent, const QString& name, const QString& text, QSize fixedSize) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  if (fixedSize.isValid()) button->setFixedSize(fixedSize);
  return button;
}

}  // namespace tools

#include "moc_GuardedDialog.cpp"
