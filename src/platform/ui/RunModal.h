#pragma once
// Every modal run of a dialog goes through here, so that tests can put a driver
// in place of the user. An open popup is closed first (a popup holds the
// keyboard and would sit above the dialog).
#include <functional>

class QDialog;

namespace plat::ui {

using ModalDriver = std::function<int(QDialog*)>;

// Runs `dialog` modally (or hands it to the driver) and returns its result code.
int RunModal(QDialog* dialog);
// Puts a driver in place of exec(); an empty one restores exec(). Returns the previous driver.
ModalDriver SetModalDriver(ModalDriver driver);

}  // namespace plat::ui
