#pragma once
// Application-wide filter that keeps key presses and shortcuts away from a
// window covered by a wait overlay (Esc, F5 and shortcuts must not reach a
// window whose worker runs). Mouse input is taken by the veil itself.
#include <QObject>

namespace plat::ui {

class OverlayInputFilter : public QObject {
  Q_OBJECT
 public:
  // Installs the one filter on the application object (once).
  static void EnsureInstalled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace plat::ui
