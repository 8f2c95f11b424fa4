/*
 * Draws a square tile whose colour is picked by a hash of the command's name and whose letter is
 * the caption's first character.
 */
#include "platform/ui/RibbonIcon.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace plat::ui {

QIcon MakeCommandIcon(const QString& name, const QString& caption, int side) {
  static const QColor kColors[] = {
      QColor(0x18, 0x90, 0xFF), QColor(0x13, 0xA8, 0xA8), QColor(0x52, 0xC4, 0x1A), QColor(0xFA, 0x8C, 0x16),
      QColor(0x72, 0x2E, 0xD1), QColor(0xEB, 0x2F, 0x96), QColor(0x2F, 0x54, 0xEB), QColor(0xD4, 0x38, 0x0D)};
  // The same name gives the same colour on each call, and different names may share one of the
  // eight.
  const QColor color = kColors[qHash(name) % (sizeof(kColors) / sizeof(kColors[0]))];
  QPixmap pixmap(side, side);
  // A new pixmap's content is undefined, and the corners outside the rounded tile must stay clear.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), side / 5.0, side / 5.0);
  QFont font = painter.font();
  // Multiplied before dividing, as 9 / 16 alone would be 0 in integers: a side of 32 gives 18
  // pixels.
  font.setPixelSize(side * 9 / 16);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // An empty caption leaves a plain tile.
  painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, caption.left(1));
  painter.end();
  return QIcon(pixmap);
}

}  // namespace plat::ui
