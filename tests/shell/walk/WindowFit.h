#pragma once
// What a cashier sees of a window: it stands inside the screen's work area,
// its buttons and boxes lie inside it, and no text is cut off by its label.
// Each fault found is a test failure naming the window.
class QWidget;

namespace walktest {

void ExpectFits(QWidget& window);

}  // namespace walktest
