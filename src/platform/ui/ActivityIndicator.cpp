/*
 * Draws a ring of twelve fading sectors and turns it with a timer. Each tick moves m_step on by
 * one sector and asks for a repaint; paintEvent works the whole picture out from m_step, m_color
 * and whether the timer runs. Stopping keeps m_step, so a restart goes on from the same sector.
 */
#include "platform/ui/ActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace plat::ui {

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_timer.setInterval(80);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_step = (m_step + 1) % kSectors;
    update();
  });
}

void ActivityIndicator::SetAnimate(bool on) {
  if (on) {
    m_timer.start();
  } else {
    m_timer.stop();
  }
  update();
}

void ActivityIndicator::SetColor(const QColor& color) {
  m_color = color;
  update();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  const QPointF centre = rect().center() + QPointF(0.5, 0.5);
  const qreal outer = side / 2.0 - 1.0;
  const qreal inner = outer * 0.55;
  // Each sector has 30 degrees: 21 are painted and 9 stay as the gap.
  const qreal sweep = 360.0 / kSectors * 0.7;
  for (int i = 0; i < kSectors; ++i) {
    // The newest sector is the brightest; the tail fades out behind it.
    const int age = (m_step - i + kSectors) % kSectors;
    QColor color = m_color;
    // Running, the alpha falls from 1.0 at age 0 to 0.23 at age 11; at rest every sector has 0.35.
    color.setAlphaF(Animate() ? 1.0 - 0.07 * age : 0.35);
    const qreal start = 90.0 - i * (360.0 / kSectors);
    QPainterPath path;
    path.arcMoveTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), start);
    path.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), start, -sweep);
    path.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), start - sweep, sweep);
    path.closeSubpath();
    painter.fillPath(path, color);
  }
}

}  // namespace plat::ui

#include "moc_ActivityIndicator.cpp"
