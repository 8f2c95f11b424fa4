#pragma once
// The nearly invisible veil of the wait overlay: a child widget over the whole
// covered window that takes every mouse press, release and wheel turn, with the
// message panel centred on it.
#include <QWidget>

namespace plat::ui {

class WaitPanel;

class WaitVeil : public QWidget {
  Q_OBJECT
 public:
  explicit WaitVeil(QWidget* covered);

  WaitPanel* Panel() const { return m_panel; }
  // Places the panel in the middle: (veil size - panel size) / 2, rounded toward zero.
  void CentrePanel();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  WaitPanel* m_panel;
};

}  // namespace plat::ui
