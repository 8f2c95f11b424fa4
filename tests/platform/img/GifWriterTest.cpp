// Our GIF encoder checked by Qt's GIF decoder: exact pictures of up to 256
// colours come back pixel for pixel (through many LZW table resets), richer
// pictures come back close, transparency survives.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/img/GifWriter.h"

using namespace plat::img;

namespace {

// If decoding fails the result is a null image of size 0 x 0, which the size checks in the tests
// catch.
QImage Decode(const QByteArray& gif) {
  return QImage::fromData(gif, "gif").convertToFormat(QImage::Format_ARGB32);
}

// The fixed seed gives the same picture on each run. colorCount is an upper limit, because the
// pixels draw their colours at random and may leave some out.
QImage RandomPicture(int w, int h, int colorCount, quint32 seed) {
  QRandomGenerator random(seed);
  QVector<QRgb> colors;
  // The alpha byte is forced to 255; a random one below 128 would make the pixel count as
  // transparent.
  for (int i = 0; i < colorCount; ++i) colors << (random.generate() | 0xFF000000u);
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, colors[random.bounded(colorCount)]);
  return image;
}

// Pixels compared by colour; transparent pixels only by being transparent.
int CountDifferences(const QImage& a, const QImage& b) {
  // b is read at the coordinates of a, so callers must have checked first that the sizes are
  // equal.
  int differences = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const bool clearP = qAlpha(p) < 128, clearQ = qAlpha(q) < 128;
      // Alpha is masked out, so opaque pixels are compared by red, green and blue alone. Two clear
      // pixels count as equal whatever colour lies beneath, since GIF transparency is only on or
      // off.
      if (clearP != clearQ || (!clearP && (p | 0xFF000000u) != (q | 0xFF000000u))) ++differences;
    }
  return differences;
}

}  // namespace

TEST(GifWriter, PicturesOfFewColoursDecodeExactly) {
  struct Case {
    const char* what;
    QImage image;
  } cases[] = {
      {"one pixel", RandomPicture(1, 1, 1, 1)},
      {"two colours", RandomPicture(7, 3, 2, 2)},
      {"one long run", RandomPicture(1, 5000, 1, 3)},
      {"every colour once", RandomPicture(16, 16, 256, 4)},
      {"noise, many table resets", RandomPicture(400, 300, 256, 5)},
      {"200 colours", RandomPicture(301, 199, 200, 6)},
  };
  // The cases pull the encoder in opposite ways: a run of 5000 equal pixels builds ever longer LZW
  // strings, while 120,000 pixels of noise fill the table of at most 4096 codes again and again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray gif = EncodeGif(c.image);
    ASSERT_TRUE(gif.startsWith("GIF89a"));
    const QImage decoded = Decode(gif);
    ASSERT_EQ(decoded.size(), c.image.size());
    EXPECT_EQ(CountDifferences(c.image, decoded), 0);
  }
}

TEST(GifWriter, RichPicturesDecodeClose) {
  QImage image(320, 240, QImage::Format_ARGB32);
  // Red follows x, green follows y and blue their sum, which makes far more than 256 colours, so
  // the palette has to be reduced.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) image.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 239, (x + y) % 256));
  const QImage decoded = Decode(EncodeGif(image));
  ASSERT_EQ(decoded.size(), image.size());
  // Dithering keeps the average colour of 8x8 blocks.
  double worst = 0, total = 0;
  // The picture splits into 40 x 30 blocks of 64 pixels. Differences are added with their sign, so
  // the pixels dithering makes too bright and too dark cancel out within a block.
  for (int by = 0; by < 240; by += 8)
    for (int bx = 0; bx < 320; bx += 8) {
      double d[3] = {0, 0, 0};
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const QRgb a = image.pixel(x, y), b = decoded.pixel(x, y);
          d[0] += qRed(a) - qRed(b);
          d[1] += qGreen(a) - qGreen(b);
          d[2] += qBlue(a) - qBlue(b);
        }
      for (double v : d) worst = std::max(worst, std::abs(v) / 64);
      for (double v : d) total += std::abs(v) / 64;
    }
  // The divisor is the number of values added up: 40 x 30 blocks with three channels each.
  EXPECT_LT(total / (40 * 30 * 3), 2);  // mean error of a block's channel average
  EXPECT_LT(worst, 20);                 // the hardest block: where blue wraps from 255 to 0
}

TEST(GifWriter, TransparentPixelsStayTransparent) {
  for (int colors : {3, 5000}) {  // exact palette, and median cut with dithering
    SCOPED_TRACE(colors);
    QImage image(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) {
        // Numbers the pixels column by column and splits c into channels so that each c has its
        // own colour: c = 1000 gives red 100, green 333 % 256 = 77 and blue 30. The 7200 opaque
        // pixels are enough for all 5000 colours to occur.
        const int c = (x * 80 + y) % colors;
        image.setPixel(x, y, x < 30 ? qRgba(10, 20, 30, 0) : qRgb(c % 3 * 100, c / 3 % 256, c / 768 * 30));
      }
    const QImage decoded = Decode(EncodeGif(image));
    ASSERT_EQ(decoded.size(), image.size());
    // Columns 29 and 30 lie on either side of the transparent edge, so dithering that spills
    // across it would show here.
    for (int y = 0; y < 80; y += 7) {
      EXPECT_LT(qAlpha(decoded.pixel(0, y)), 128);
      EXPECT_LT(qAlpha(decoded.pixel(29, y)), 128);
      EXPECT_EQ(qAlpha(decoded.pixel(30, y)), 255);
      EXPECT_EQ(qAlpha(decoded.pixel(119, y)), 255);
    }
    // Three colours and the transparent one fit the palette, so this picture must return exactly;
    // 5000 colours cannot.
    if (colors == 3) {
      EXPECT_EQ(CountDifferences(image, decoded), 0);
    }
  }
}

TEST(GifWriter, WritesFileOrNothing) {
  QTemporaryDir dir;
  EXPECT_TRUE(WriteGif(RandomPicture(10, 10, 4, 7), dir.filePath("ok.gif")));
  EXPECT_EQ(Decode([&] {
              QFile f(dir.filePath("ok.gif"));
              f.open(QIODevice::ReadOnly);
              return f.readAll();
            }())
                .size(),
            QSize(10, 10));
  // A null image gives no bytes at all, not a GIF header without a picture.
  EXPECT_TRUE(EncodeGif(QImage()).isEmpty());
  // GIF stores the width in 16 bits, so 65535 is the limit. The picture must be refused without
  // leaving a file behind.
  EXPECT_FALSE(WriteGif(QImage(65536, 1, QImage::Format_ARGB32), dir.filePath("wide.gif")));
  EXPECT_FALSE(QFile::exists(dir.filePath("wide.gif")));
  // The folder does not exist, so the file cannot be opened and the failure must come back as
  // false.
  EXPECT_FALSE(WriteGif(RandomPicture(4, 4, 2, 8), dir.filePath("missing/x.gif")));
}
