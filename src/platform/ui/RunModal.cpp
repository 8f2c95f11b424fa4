/*
 * Runs a dialog to its result, through a replaceable driver if one is set and otherwise through
 * the dialog's own exec().
 */
#include "platform/ui/RunModal.h"

#include <QApplication>
#include <QDialog>
#include <utility>

namespace plat::ui {
namespace {

ModalDriver& Driver() {
  static ModalDriver driver;
  return driver;
}

}  // namespace

int RunModal(QDialog* dialog) {
  // Nested popups close one after another; one that refuses ends the loop, which would otherwise
  // not finish.
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
  if (const ModalDriver& driver = Driver()) return driver(dialog);
  return dialog->exec();
}

// Hands back the previous driver so that the caller can restore it. An empty driver brings exec()
// back.
ModalDriver SetModalDriver(ModalDriver driver) { return std::exchange(Driver(), std::move(driver)); }

}  // namespace plat::ui
