/*
 * Paints the login picture in one pass from back to front: gradient, two translucent circles, then
 * three centred lines of text. Positions follow the given size, while the font sizes are fixed.
 */
#include "app/LoginPicture.h"

#include <QLinearGradient>
#include <QPainter>

#include "core/Globals.h"

namespace app {

QPixmap LoginPicture(const QSize& size, qreal pixelRatio) {
  const qreal ratio = pixelRatio > 0 ? pixelRatio : 1.0;
  // The pixmap is sized in device pixels: 300 x 420 at ratio 1.5 gives 450 x 630. Setting the
  // ratio before the painter opens lets all later coordinates stay in the dialog's units.
  QPixmap picture((QSizeF(size) * ratio).toSize());
  picture.setDevicePixelRatio(ratio);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0.0, QColor(0x1e, 0x4f, 0x8c));
  gradient.setColorAt(1.0, QColor(0x3a, 0x8d, 0xd8));
  painter.fillRect(QRect(QPoint(0, 0), size), gradient);

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 28));
  painter.drawEllipse(QPointF(size.width() * 0.85, size.height() * 0.15), size.width() * 0.45,
                      size.width() * 0.45);
  painter.drawEllipse(QPointF(size.width() * 0.1, size.height() * 0.95), size.width() * 0.35,
                      size.width() * 0.35);

  painter.setPen(Qt::white);
  QFont brand = painter.font();
  brand.setPointSize(26);
  brand.setBold(true);
  painter.setFont(brand);
  // The other two lines are offsets from this one: at height 420 the tops are 100, 156 and 200.
  const QRect top(0, size.height() / 3 - 40, size.width(), 50);
  painter.drawText(top, Qt::AlignCenter, QStringLiteral("Zoravin"));
  QFont title = brand;
  title.setPointSize(17);
  painter.setFont(title);
  painter.drawText(top.translated(0, 56), Qt::AlignCenter, QStringLiteral("出纳记账管理软件"));
  QFont version = brand;
  version.setPointSize(10);
  version.setBold(false);
  painter.setFont(version);
  painter.drawText(top.translated(0, 100), Qt::AlignCenter, QStringLiteral("V") + core::VersionText());
  return picture;
}

}  // namespace app
