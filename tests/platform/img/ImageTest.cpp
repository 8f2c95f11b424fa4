// Picture variants: fitted sizes, one encoder per extension, resolution kept,
// EXIF rotation ignored, nothing written for unreadable sources.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/img/Image.h"

using namespace plat::img;

namespace {

// A picture with a recognisable layout: a red left half, a blue right half and a
// gradient in between, so a wrong crop or stretch would show.
QImage TestPicture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  // Red climbs from 0 at the left edge towards 255 at the right, green does the same from top to
  // bottom, and blue stays at 128. At w = 40 the last column gets 39 * 255 / 40 = 248.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return image;
}

// What a written file turns out to hold: the detected format, the size announced by its header and
// the decoded pixels.
struct Read {
  QByteArray format;
  QSize size;
  QImage image;
};

// Reads through Qt's own reader instead of Load, so the variants are checked independently of the
// code under test. Format and size are asked for before read() consumes the data.
Read ReadBack(const QString& path) {
  QImageReader reader(path);
  // Sizes must be those of the stored pixels, so no rotation tag may swap width and height here.
  reader.setAutoTransform(false);
  Read r;
  r.format = reader.format();
  r.size = reader.size();
  r.image = reader.read();
  return r;
}

}  // namespace

// The factor is the box divided by the longer side, used for both sides and capped at 1. For
// 500x900 in 800 it is 800 / 900, so the width becomes 444.4 and rounds to 444. For 3x1000 in 64
// the width would be 0.19, which is raised to 1.
TEST(ImageFit, OneFactorNeverEnlarging) {
  struct Case {
    QSize source;
    int box;
    QSize expected;
  } cases[] = {
      {{1600, 1200}, 800, {800, 600}},
      {{1000, 900}, 800, {800, 720}},  // one real factor, not whole-number ratios
      {{800, 600}, 256, {256, 192}},
      {{800, 600}, 64, {64, 48}},
      {{800, 600}, 90, {90, 68}},  // 67.5 rounds up
      {{2000, 1000}, 800, {800, 400}},
      {{500, 900}, 800, {444, 800}},
      {{800, 800}, 800, {800, 800}},
      {{50, 40}, 800, {50, 40}},
      {{3, 1000}, 64, {1, 64}},  // at least one pixel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitSize(c.source, c.box), c.expected)
        << c.source.width() << "x" << c.source.height() << " in " << c.box;
  }
}

// Only the suffix of the last path component counts, so "x.jpg/name" has none. An empty result
// means that no encoder is known.
TEST(ImageFormat, ByLowerCasedExtension) {
  struct Case {
    const char* path;
    const char* format;
  } cases[] = {
      {"PHOTO.JPG", "jpeg"}, {"a.jpeg", "jpeg"}, {"a.Png", "png"},   {"a.bmp", "bmp"},
      {"a.gif", "gif"},      {"a.tif", "tiff"},  {"a.TIFF", "tiff"}, {"scan.exif", "tiff"},
      {"notes.pdf", ""},     {"README", ""},     {"x.jpg/name", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatForPath(c.path), QByteArray(c.format)) << c.path;
}

TEST(ImageVariants, EveryEncoderWritesFittedCopiesThatDecode) {
  // Source picture -> the four copies: "u_" from the source, the small ones from "u_".
  struct Case {
    const char* name;
    QSize source;
    // Expected sizes for the boxes 800, 256, 64 and 90, in that order.
    QSize u, l, s, m;
  } cases[] = {
      {"PHOTO.JPG", {1600, 1200}, {800, 600}, {256, 192}, {64, 48}, {90, 68}},
      {"a.jpeg", {500, 900}, {444, 800}, {142, 256}, {36, 64}, {50, 90}},
      {"a.png", {1000, 900}, {800, 720}, {256, 230}, {64, 58}, {90, 81}},
      {"a.bmp", {2000, 1000}, {800, 400}, {256, 128}, {64, 32}, {90, 45}},
      {"a.gif", {1600, 1200}, {800, 600}, {256, 192}, {64, 48}, {90, 68}},
      {"a.tif", {640, 480}, {640, 480}, {256, 192}, {64, 48}, {90, 68}},
      {"a.tiff", {50, 40}, {50, 40}, {50, 40}, {50, 40}, {50, 40}},
      {"scan.exif", {300, 300}, {300, 300}, {256, 256}, {64, 64}, {90, 90}},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    const QString source = dir.filePath(name);
    ASSERT_TRUE(SaveByExtension(TestPicture(c.source.width(), c.source.height()), source));
    const QByteArray format = FormatForPath(name);
    // This call takes the source path and decodes the file itself; the smaller copies below use
    // the overload that takes a decoded picture.
    ASSERT_TRUE(WriteVariant(source, dir.filePath("u_" + name), 800));
    const QImage u = Load(dir.filePath("u_" + name));
    ASSERT_FALSE(u.isNull());
    const QPair<const char*, int> smaller[] = {{"l_", 256}, {"s_", 64}, {"m_", 90}};
    // The second fit starts from the already reduced picture: 1000x900 became 800x720, and 720 *
    // 256 / 800 = 230.4 gives the 256x230 of "l_".
    for (const auto& [prefix, box] : smaller) ASSERT_TRUE(WriteVariant(u, dir.filePath(prefix + name), box));
    const QPair<const char*, QSize> expected[] = {{"u_", c.u}, {"l_", c.l}, {"s_", c.s}, {"m_", c.m}};
    for (const auto& [prefix, size] : expected) {
      const Read r = ReadBack(dir.filePath(prefix + name));
      // The reader's own detection must agree with the format that the extension stands for, so a
      // file with the right name but another encoder's content fails.
      EXPECT_EQ(r.format, format) << prefix;
      EXPECT_EQ(r.image.size(), size) << prefix;
      // The layout survives: red grows to the right, green downwards.
      ASSERT_FALSE(r.image.isNull());
      // Red in the middle row should be near 0 at the left and near 250 at the right. The margin
      // of 60 leaves room for JPEG loss, GIF's palette and the blending done by scaling.
      const QRgb left = r.image.pixel(0, r.image.height() / 2),
                 right = r.image.pixel(r.image.width() - 1, r.image.height() / 2);
      EXPECT_LT(qRed(left) + 60, qRed(right)) << prefix;
    }
  }
}

TEST(ImageVariants, ResolutionOfTheSourceIsKept) {
  QTemporaryDir dir;
  for (const char* name : {"a.jpg", "a.png", "a.bmp", "a.tif"}) {
    SCOPED_TRACE(name);
    QImage picture = TestPicture(1200, 900);
    // QImage stores dots per metre, and 39.3701 is the number of inches in a metre: 300 dpi
    // becomes 11811. The two axes differ so that swapping them or copying one to both would show.
    picture.setDotsPerMeterX(qRound(300 * 39.3701));
    picture.setDotsPerMeterY(qRound(150 * 39.3701));
    const QString source = dir.filePath(name);
    ASSERT_TRUE(SaveByExtension(picture, source));
    // Starts at 0, so a Load that left the argument untouched would fail the check. The value
    // reported is the horizontal one.
    double dpi = 0;
    const QImage loaded = Load(source, &dpi);
    EXPECT_NEAR(dpi, 300, 1);
    const QString variant = dir.filePath(QStringLiteral("u_") + name);
    ASSERT_TRUE(WriteVariant(loaded, variant, 800));
    const QImage copy = Load(variant);
    EXPECT_EQ(copy.size(), QSize(800, 600));
    // The resolution is copied, not scaled with the pixels: 1200 to 800 is a factor of 2/3, which
    // would otherwise turn 300 into 200. The tolerance covers rounding to whole units in the file.
    EXPECT_NEAR(copy.dotsPerMeterX() / 39.3701, 300, 1);
    EXPECT_NEAR(copy.dotsPerMeterY() / 39.3701, 150, 1);
  }
  // An explicit resolution replaces the picture's own.
  const QString path = dir.filePath("b.png");
  ASSERT_TRUE(SaveByExtension(TestPicture(10, 10), path, -1, 72));
  double dpi = 0;
  Load(path, &dpi);
  EXPECT_NEAR(dpi, 72, 0.5);
}

TEST(ImageVariants, UnreadableOrUnknownWritesNothing) {
  QTemporaryDir dir;
  // The extension is a known one but the content is plain text, so the failure has to come from
  // decoding.
  QFile bad(dir.filePath("bad.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("this is not a picture");
  bad.close();
  EXPECT_FALSE(WriteVariant(dir.filePath("bad.jpg"), dir.filePath("u_bad.jpg"), 800));
  EXPECT_FALSE(WriteVariant(dir.filePath("missing.png"), dir.filePath("u_missing.png"), 800));
  EXPECT_TRUE(Load(dir.filePath("bad.jpg")).isNull());
  // Here the picture is good and the target name is at fault: one extension has no encoder, the
  // other name has no extension at all.
  EXPECT_FALSE(WriteVariant(TestPicture(10, 10), dir.filePath("u_notes.pdf"), 800));
  EXPECT_FALSE(WriteVariant(TestPicture(10, 10), dir.filePath("u_noext"), 800));
  EXPECT_FALSE(WriteVariant(QImage(), dir.filePath("u_null.png"), 800));
  EXPECT_FALSE(SaveByExtension(TestPicture(10, 10), dir.filePath("missing/u.png")));
  // A refused write must not leave an empty or partial target behind, so the source written above
  // is the only file left.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"bad.jpg"});
}

TEST(ImageLoad, ExifOrientationIsNotApplied) {
  // A 40x20 JPEG carrying EXIF orientation 6 ("rotate 90° clockwise").
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(TestPicture(40, 20).convertToFormat(QImage::Format_RGB32).save(&buffer, "jpeg"));
  }
  // The length is given because the literal contains zero bytes: 8 for the header, 2 for the
  // count, 12 for the entry and 4 for the end make 26.
  const QByteArray tiff(
      "MM\x00\x2A\x00\x00\x00\x08"                        // big-endian TIFF header, first IFD at 8
      "\x00\x01"                                          // one entry
      "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"  // Orientation, SHORT, 1, 6
      "\x00\x00\x00\x00",                                 // no next IFD
      26);
  const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
  QByteArray app1("\xFF\xE1", 2);
  // The segment length is big-endian and counts its own two bytes but not the marker: 6 + 26 + 2 =
  // 34, stored as 00 22.
  app1.append(char((payload.size() + 2) >> 8));
  app1.append(char((payload.size() + 2) & 0xFF));
  app1 += payload;
  jpeg.insert(2, app1);  // right after the start-of-image marker
  QTemporaryDir dir;
  QFile file(dir.filePath("r.jpg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(jpeg);
  file.close();

  QImageReader rotating(file.fileName());
  // Control reading: with rotation switched on, 40x20 must come out as 20x40. Without it, a
  // malformed tag would let the check of Load pass for the wrong reason.
  rotating.setAutoTransform(true);
  ASSERT_EQ(rotating.read().size(), QSize(20, 40));  // the tag is there and understood
  EXPECT_EQ(Load(file.fileName()).size(), QSize(40, 20));
}
