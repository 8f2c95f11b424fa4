#pragma once
// Enter (Return or the keypad's Enter) on a focused push or tool button presses
// it, in every window and dialog, whether or not the button is a dialog's
// default button. Enter in a field is left to the field and its window (which
// may move the focus on); check boxes keep their own keys.
#include <QObject>

class QCoreApplication;

namespace plat::ui {

class ButtonEnterKey : public QObject {
  Q_OBJECT
 public:
  // Installs the filter on the application once; later calls do nothing.
  static void Install(QCoreApplication& app);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace plat::ui
