/*
 * Finds or draws the image of a gallery tile. TileImage asks TilePicturePath for a file and reads
 * it reduced to the box; when there is no path or the file cannot be decoded, DrawnTypeIcon paints
 * a page instead, so the caller gets an image either way.
 */
#include "attachments/GalleryPicture.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "attachments/AttachmentNames.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"

namespace attachments {

QString TilePicturePath(const AttachmentRow& row) {
  const QString icons = FileTypeIconFolder();
  QString wanted;
  if (row.showflag == 1) {
    // A name that fails the check leaves the wanted path empty, and the tile falls through to the
    // general icon.
    if (IsSafeStoredName(row.filename)) wanted = AttachmentFolder() + QStringLiteral("l_") + row.filename;
  } else {
    const QString type = plat::rtl::LowerAscii(row.filetype);
    if (type == QLatin1String(".ini")) {
      // The type includes its dot, so ".ini" leads to ".txt.png" and ".pdf" to ".pdf.png".
      wanted = icons + QStringLiteral(".txt.png");
    } else if (!type.contains(QLatin1Char('/')) && !type.contains(QLatin1Char('\\'))) {
      wanted = icons + type + QStringLiteral(".png");
    }
  }
  if (!wanted.isEmpty() && plat::fs::FileExists(wanted)) return wanted;
  const QString general = icons + QStringLiteral(".new.png");
  return plat::fs::FileExists(general) ? general : QString();
}

QImage DrawnTypeIcon(const QString& fileType, int box) {
  QImage image(box, box, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The page is sized in proportion to the box: for 100 pixels it is 62 wide and 80 high, centred,
  // with a corner cut of about 17.
  const qreal w = box * 0.62;
  const qreal h = box * 0.8;
  const QRectF page((box - w) / 2, (box - h) / 2, w, h);
  const qreal fold = w * 0.28;
  QPainterPath path;
  path.moveTo(page.topLeft());
  path.lineTo(page.right() - fold, page.top());
  path.lineTo(page.right(), page.top() + fold);
  path.lineTo(page.bottomRight());
  path.lineTo(page.bottomLeft());
  path.closeSubpath();
  painter.setPen(QPen(QColor(0x8c, 0x96, 0xa8), qMax(1.0, box / 64.0)));
  painter.setBrush(QColor(0xf7, 0xf9, 0xfc));
  painter.drawPath(path);
  // Skips the dot and keeps at most four characters, so ".torrent" is labelled "TORR".
  const QString label = fileType.isEmpty() ? QStringLiteral("?") : plat::rtl::UpperAscii(fileType.mid(1, 4));
  const QRectF band(page.left(), page.center().y() - h * 0.12, w, h * 0.24);
  painter.fillRect(band, QColor(0x18, 0x90, 0xff));
  QFont font = painter.font();
  font.setBold(true);
  // For a box of 100 the band is 19.2 high and the font 13 pixels; for 40 the sum gives 5 and the
  // floor of 6 applies.
  font.setPixelSize(qMax(6, static_cast<int>(band.height() * 0.7)));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(band, Qt::AlignCenter, label);
  return image;
}

QImage TileImage(const AttachmentRow& row, int box) {
  const QString path = TilePicturePath(row);
  if (!path.isEmpty()) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // Only larger pictures are scaled, keeping their proportions: 400 by 200 in a box of 100
    // becomes 100 by 50. Smaller ones keep their size, and a file whose size cannot be told
    // beforehand is read unscaled.
    if (size.isValid() && (size.width() > box || size.height() > box)) {
      reader.setScaledSize(size.scaled(box, box, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (!image.isNull()) return image;
  }
  return DrawnTypeIcon(row.filetype, box);
}

}  // namespace attachments
