/*
 * Loads, scales and saves pictures, with the file extension choosing the encoder. WriteVariant
 * chains the steps: Load, ScaleToFit, SaveByExtension. A failure travels along this chain as a
 * null image, which each step accepts and the last one turns into false.
 */
#include "platform/img/Image.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include "platform/img/GifWriter.h"

namespace plat::img {

namespace {

constexpr double kInchesPerMeter = 39.3701;

}  // namespace

QByteArray FormatForPath(const QString& path) {
  // Only the file name is searched, so a dot in a folder name does not count as the start of an
  // extension.
  const QString name = QFileInfo(path).fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  const QString ext = name.mid(dot).toLower();
  if (ext == u".jpg" || ext == u".jpeg") return "jpeg";
  if (ext == u".png") return "png";
  if (ext == u".bmp") return "bmp";
  if (ext == u".gif") return "gif";
  if (ext == u".tif" || ext == u".tiff" || ext == u".exif") return "tiff";
  return {};
}

QImage Load(const QString& path, double* dpi) {
  QImageReader reader(path);
  reader.setAutoTransform(false);
  QImage image = reader.read();
  if (dpi) *dpi = image.isNull() ? 0 : image.dotsPerMeterX() / kInchesPerMeter;
  return image;
}

QSize FitSize(const QSize& source, int box) {
  // 64-bit sides keep the product 2 * side * box from overflowing.
  const qint64 w = source.width();
  const qint64 h = source.height();
  if (w <= 0 || h <= 0 || box <= 0) return {};
  if (w <= box && h <= box) return source;
  // factor = box / longer side; the shorter side rounded half up in integers.
  auto scaled = [box](qint64 side, qint64 longer) {
    // For 1000 by 335 in a box of 100 the shorter side is (67000 + 1000) / 2000 = 34, from 33.5.
    // For 5000 by 1 the division gives 0, which is raised to 1.
    return int(qMax<qint64>(1, (2 * side * box + longer) / (2 * longer)));
  };
  if (w >= h) return QSize(box, scaled(h, w));
  return QSize(scaled(w, h), box);
}

QImage ScaleToFit(const QImage& image, int maxSide) {
  if (image.isNull()) return {};
  const QSize size = FitSize(image.size(), maxSide);
  // A box of zero or less makes FitSize return an invalid size, and the result is then a null
  // image.
  if (size.isEmpty()) return {};
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QImage scaled =
      size == argb.size() ? argb : argb.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled.setDotsPerMeterX(image.dotsPerMeterX());
  scaled.setDotsPerMeterY(image.dotsPerMeterY());
  return scaled;
}

bool SaveByExtension(const QImage& image, const QString& path, int quality, double dpi) {
  const QByteArray format = FormatForPath(path);
  if (format.isEmpty() || image.isNull()) return false;
  // JPEG has no alpha channel, hence the conversion. `out` is a separate QImage, so setting its
  // resolution leaves the caller's image alone.
  QImage out = format == "jpeg" ? image.convertToFormat(QImage::Format_RGB32) : image;
  if (dpi > 0) {
    // QImage counts in dots per metre: 300 dpi becomes 11811.
    out.setDotsPerMeterX(qRound(dpi * kInchesPerMeter));
    out.setDotsPerMeterY(qRound(dpi * kInchesPerMeter));
  }
  bool written = false;
  if (format == "gif") {
    written = WriteGif(out, path);  // Qt reads GIF but has no GIF encoder
  } else {
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    written = writer.write(out);
  }
  // A writer that fails midway can leave a partial file behind.
  if (!written) QFile::remove(path);
  return written;
}

bool WriteVariant(const QImage& source, const QString& path, int box) {
  // Checked before scaling, so an unknown extension costs no work and leaves the path untouched.
  if (source.isNull() || FormatForPath(path).isEmpty()) return false;
  return SaveByExtension(ScaleToFit(source, box), path);
}

bool WriteVariant(const QString& sourcePath, const QString& path, int box) {
  return WriteVariant(Load(sourcePath), path, box);
}

}  // namespace plat::img
