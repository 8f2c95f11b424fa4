// Windows larger than the screen's work area shrink into it when they show
// and when they grow while shown; windows that fit keep their size and place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include "platform/ui/ScreenFit.h"

namespace {

// A dialog that sizes itself as it shows, as the program's lists do.
class GrowingDialog : public QDialog {
 public:
  QSize onShow;

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (onShow.isValid()) resize(onShow);
  }
};

struct Sizing {
  const char* what;
  QSize size;     // as made, in parts of the work area's size (1.0 is as large)
  QSize minimum;  // likewise; zero for none
  QSize onShow;   // the size the dialog takes as it shows; invalid for none
  QPoint at;      // where it is placed before it shows, from the area's corner
};

QSize Part(const QSize& area, const QSize& tenths) {
  return QSize(area.width() * tenths.width() / 10, area.height() * tenths.height() / 10);
}

TEST(ScreenFitTest, AWindowLargerThanTheWorkAreaShrinksIntoIt) {
  plat::ui::ScreenFit::Install(*qApp);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const Sizing cases[] = {
      {"wider and higher", {13, 12}, {0, 0}, {}, {0, 0}},
      {"minimum larger than the area", {13, 12}, {11, 11}, {}, {0, 0}},
      {"grows as it shows", {5, 5}, {0, 0}, {12, 15}, {0, 0}},
      {"placed half outside", {6, 6}, {0, 0}, {}, {7, 7}},
  };
  for (const Sizing& sizing : cases) {
    SCOPED_TRACE(sizing.what);
    GrowingDialog dialog;
    dialog.setMinimumSize(Part(area.size(), sizing.minimum));
    dialog.resize(Part(area.size(), sizing.size));
    if (sizing.onShow.isValid()) dialog.onShow = Part(area.size(), sizing.onShow);
    dialog.move(area.topLeft() +
                QPoint(area.width() * sizing.at.x() / 10, area.height() * sizing.at.y() / 10));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()))
        << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height() << " at "
        << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
    // Grown while shown, it shrinks back.
    dialog.resize(area.size() * 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()));
  }
}

TEST(ScreenFitTest, AWindowThatFitsKeepsItsSizeAndPlace) {
  plat::ui::ScreenFit::Install(*qApp);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QMainWindow window;
  window.setMinimumSize(200, 150);
  window.resize(area.width() / 2, area.height() / 2);
  window.move(area.topLeft() + QPoint(20, 30));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.size(), QSize(area.width() / 2, area.height() / 2));
  EXPECT_EQ(window.pos(), area.topLeft() + QPoint(20, 30));
  EXPECT_EQ(window.minimumSize(), QSize(200, 150));
}

}  // namespace
