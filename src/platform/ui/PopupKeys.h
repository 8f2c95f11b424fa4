#pragma once
// While a popup is open (a list of names offered under a box, a date picker's
// calendar, a drop-down list, a lookup panel) the keys it works with are its
// own: Esc closes that popup only, Enter picks in it and the arrows move in
// it. No window short-cut on such a key (a window's Esc that closes it) fires
// while a popup holds the keyboard; keys with Ctrl, Alt or Meta are left to
// the short-cuts.
#include <QObject>

class QCoreApplication;
class QKeyEvent;

namespace plat::ui {

class PopupKeys : public QObject {
  Q_OBJECT
 public:
  // Installs the filter on the application once; later calls do nothing.
  static void Install(QCoreApplication& app);
  // Whether `key` is one of the keys an open popup takes for itself.
  static bool IsPopupKey(const QKeyEvent& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace plat::ui
