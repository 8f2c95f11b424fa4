/*
 * Builds a complete GIF in memory and writes it to disk in one go. EncodeGif gets palette and
 * indexes from GifPalette, then appends header, colour table, optional transparency block and
 * compressed pixels in the order the format demands. An empty result is its only sign of failure,
 * and WriteGif checks for it before touching the path.
 */
#include "platform/img/GifWriter.h"

#include <QSaveFile>

#include "platform/img/GifLzw.h"
#include "platform/img/GifPalette.h"

namespace plat::img {

namespace {

constexpr int kMaxSide = 65535;

// GIF stores 16-bit numbers low byte first: 300 becomes 0x2C, 0x01.
void Put16(QByteArray& out, int v) {
  out.append(char(v & 0xFF));
  out.append(char((v >> 8) & 0xFF));
}

}  // namespace

QByteArray EncodeGif(const QImage& image) {
  if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return {};
  const IndexedPicture picture = GifPalette::Reduce(image);
  // The table size must be a power of two, so 5 colours give 3 bits and a table of 8; the places
  // left over are filled with black.
  int bits = 1;
  while ((1 << bits) < picture.colors.size()) ++bits;

  QByteArray out("GIF89a");
  Put16(out, image.width());
  Put16(out, image.height());
  out.append(char(0x80 | ((bits - 1) << 4) | (bits - 1)));  // global colour table of 2^bits entries
  out.append(char(0));                                      // background colour index
  out.append(char(0));                                      // square pixels
  for (int i = 0; i < (1 << bits); ++i) {
    const QRgb c = i < picture.colors.size() ? picture.colors[i] : 0;
    out.append(char(qRed(c)));
    out.append(char(qGreen(c)));
    out.append(char(qBlue(c)));
  }
  if (picture.transparent >= 0) {
    out.append("\x21\xF9\x04\x01", 4);  // graphic control: transparent colour given
    Put16(out, 0);                      // no delay
    out.append(char(picture.transparent));
    out.append(char(0));
  }
  out.append(char(0x2C));  // image at (0, 0), full size, not interlaced
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, image.width());
  Put16(out, image.height());
  out.append(char(0));
  // GIF allows no LZW minimum code size below 2, even for a picture of one or two colours.
  const int minCodeSize = qMax(2, bits);
  out.append(char(minCodeSize));
  const QByteArray data = GifLzw::Encode(picture.pixels, minCodeSize);
  // The data goes out in blocks led by a length byte: 600 bytes become 255, 255 and 90. A length
  // of zero marks the end.
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const qsizetype n = qMin<qsizetype>(255, data.size() - at);
    out.append(char(n));
    out.append(data.constData() + at, n);
  }
  out.append(char(0));     // end of image data
  out.append(char(0x3B));  // trailer
  return out;
}

bool WriteGif(const QImage& image, const QString& path) {
  const QByteArray bytes = EncodeGif(image);
  if (bytes.isEmpty()) return false;
  // QSaveFile writes to a temporary file that replaces `path` only in commit(), which also returns
  // false if the write before it failed.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}

}  // namespace plat::img
