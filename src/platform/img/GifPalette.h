#pragma once
// Reduction of a 32-bit picture to at most 256 palette colours for GIF: the
// exact colours when there are few enough, else a median-cut palette with
// Floyd-Steinberg dithering. Pixels with alpha below 128 share one transparent
// palette entry.
#include <QByteArray>
#include <QImage>
#include <QVector>

namespace plat::img {

struct IndexedPicture {
  QVector<QRgb> colors;  // 1 to 256 entries
  int transparent = -1;  // palette index of transparent pixels, -1 when none
  QByteArray pixels;     // one index per pixel, rows top to bottom
};

class GifPalette {
 public:
  static IndexedPicture Reduce(const QImage& image);
};

}  // namespace plat::img
