/*
 * Lays a faintly tinted child widget over a window and swallows the mouse events that land on it.
 * The message panel is a child of this widget and is centred again on each resize.
 */
#include "platform/ui/WaitVeil.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/ui/WaitPanel.h"

namespace plat::ui {

WaitVeil::WaitVeil(QWidget* covered) : QWidget(covered) {
  setObjectName(QStringLiteral("WaitCoverForm"));
  // Keeps Qt from passing a mouse event on to the covered parent, even one that no handler here
  // accepts.
  setAttribute(Qt::WA_NoMousePropagation);
  m_panel = new WaitPanel(this);
  // A child's geometry is in parent coordinates, so rect(), which starts at 0, 0, fits where
  // geometry() would be shifted.
  setGeometry(covered->rect());
}

void WaitVeil::CentrePanel() {
  m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
}

void WaitVeil::paintEvent(QPaintEvent*) {
  // Button-face grey at alpha 8 of 255: the window stays visible underneath.
  QPainter(this).fillRect(rect(), QColor(0xF0, 0xF0, 0xF0, 8));
}

void WaitVeil::resizeEvent(QResizeEvent*) { CentrePanel(); }

void WaitVeil::mousePressEvent(QMouseEvent* event) { event->accept(); }
void WaitVeil::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void WaitVeil::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void WaitVeil::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void WaitVeil::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace plat::ui

#include "moc_WaitVeil.cpp"
