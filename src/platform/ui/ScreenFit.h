#pragma once
// Every window of the program stands inside the screen's work area: a window
// larger than the room there (a small screen, or a large scale factor) is
// made as large as the room and moved inside it, when it shows and when it
// grows while shown. A minimum size larger than the room gives way to it.
#include <QObject>

class QCoreApplication;
class QWidget;

namespace plat::ui {

class ScreenFit : public QObject {
  Q_OBJECT
 public:
  // Installs the filter on the application once; later calls do nothing.
  static void Install(QCoreApplication& app);
  // Shrinks and moves one window into the work area of its screen.
  static void Fit(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace plat::ui
