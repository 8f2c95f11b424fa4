// Resized copies of attached pictures: sizes, formats by extension, and files
// that are no pictures.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <vector>

#include "NumberingFixture.h"
#include "core/Globals.h"
#include "platform/img/Image.h"
#include "records/ImageVariants.h"

namespace numberingtest {
namespace {

// The expected size lists below follow this order; with the default settings the boxes are 800,
// 256, 64 and 90 pixels.
const QStringList kPrefixes = {"u_", "l_", "s_", "m_"};

class NumberingImageTest : public NumberingTest {
 protected:
  void SetUp() override {
    // Has to come first, because it creates m_app, which supplies the folder's path.
    NumberingTest::SetUp();
    m_folder = m_app->Path() + QStringLiteral("/MyFile/");
    QDir().mkpath(m_folder);
  }
  void TearDown() override {
    // A test below overwrites these process-wide sizes; restoring the defaults keeps later tests
    // from inheriting them.
    core::AttachImageSizeL = core::kDefaultAttachImageSizeL;
    core::AttachImageSizeS = core::kDefaultAttachImageSizeS;
    core::AttachImageSizeM = core::kDefaultAttachImageSizeM;
    NumberingTest::TearDown();
  }
  void WritePicture(const QString& name, int w, int h, const QByteArray& format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(11811);  // 300 dpi
    image.setDotsPerMeterY(11811);
    // The extension in the name decides the file type; format only labels a failure. A failed
    // ASSERT leaves this helper, not the calling test.
    ASSERT_TRUE(plat::img::SaveByExtension(image, m_folder + name)) << format.constData();
  }
  // "WxH" of each variant in u_, l_, s_, m_ order, "-" for a missing file.
  QStringList Variants(const QString& name, QByteArray* format = nullptr) {
    QStringList sizes;
    for (const QString& prefix : kPrefixes) {
      QImageReader reader(m_folder + prefix + name);
      // A file that exists but is no image gives an invalid size too, so "-" alone does not prove
      // that it is gone.
      const QSize size = reader.size();
      if (prefix == QStringLiteral("u_") && format) *format = reader.format();
      sizes << (size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
                               : QStringLiteral("-"));
    }
    return sizes;
  }
  // Plants three bytes that are no image under all four names, so a copy that is neither rewritten
  // nor removed shows up in the checks.
  void Stale(const QString& name) {
    for (const QString& prefix : kPrefixes) {
      QFile f(m_folder + prefix + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
  }
  QString m_folder;
};

TEST_F(NumberingImageTest, CopiesAreFittedWithOneFactorAndKeepTheFormat) {
  struct Case {
    QString name;
    QSize size;
    QStringList expected;
    QByteArray format;
  };
  // Each copy is scaled by box over longer side and is not enlarged. For 500x900 in the 256 box
  // the factor is 256/900, so 142.2x256 becomes 142x256; 1600x1200 in the 90 box gives a height of
  // 67.5, rounded to 68. The 30x20 picture fits every box and keeps its size. The last column is
  // the format read back from the u_ copy, which is TIFF for scan.exif.
  const std::vector<Case> cases = {
      {"a.jpg", {1600, 1200}, {"800x600", "256x192", "64x48", "90x68"}, "jpeg"},
      {"b.png", {1000, 900}, {"800x720", "256x230", "64x58", "90x81"}, "png"},
      {"c.bmp", {2000, 1000}, {"800x400", "256x128", "64x32", "90x45"}, "bmp"},
      {"d.gif", {500, 900}, {"444x800", "142x256", "36x64", "50x90"}, "gif"},
      {"PHOTO.JPG", {640, 480}, {"640x480", "256x192", "64x48", "90x68"}, "jpeg"},
      {"scan.exif", {300, 200}, {"300x200", "256x171", "64x43", "90x60"}, "tiff"},
      {"e.tif", {30, 20}, {"30x20", "30x20", "30x20", "30x20"}, "tiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    WritePicture(c.name, c.size.width(), c.size.height(), c.format);
    Stale(c.name);
    records::MakeImageVariants(c.name, m_folder);
    QByteArray format;
    EXPECT_EQ(Variants(c.name, &format), c.expected);
    EXPECT_EQ(format, c.format);
  }
  // One dpi is about 39.4 dots per metre, so a tolerance of 40 allows for rounding to whole dpi in
  // the file.
  EXPECT_NEAR(QImage(m_folder + "u_a.jpg").dotsPerMeterX(), 11811, 40);  // 300 dpi kept
  EXPECT_NEAR(QImage(m_folder + "m_b.png").dotsPerMeterX(), 11811, 40);
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(NumberingImageTest, FilesThatAreNoPicturesOnlyLoseTheirOldCopies) {
  QFile garbage(m_folder + "broken.jpg");
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write(QByteArray(4096, '\x5a'));
  // Closing flushes the buffered bytes, which the copies made next depend on.
  garbage.close();
  QFile::copy(m_folder + "broken.jpg", m_folder + "notes.pdf");
  QFile::copy(m_folder + "broken.jpg", m_folder + "noextension");
  // Opening for writing and dropping the temporary leaves a file of zero bytes; missing.png is
  // never created.
  QFile(m_folder + "empty.png").open(QIODevice::WriteOnly);
  for (const QString name : {"broken.jpg", "notes.pdf", "noextension", "empty.png", "missing.png"}) {
    SCOPED_TRACE(name.toStdString());
    Stale(name);
    records::MakeImageVariants(name, m_folder);
    EXPECT_EQ(Variants(name), (QStringList{"-", "-", "-", "-"}));
    // Needed beside the size check, since a leftover "old" file also reads as "-".
    for (const QString& prefix : kPrefixes) EXPECT_FALSE(QFile::exists(m_folder + prefix + name));
  }
  EXPECT_TRUE(QFile::exists(m_folder + "notes.pdf"));
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(NumberingImageTest, BoxSizesBelowOneAreSetBackToTheirDefaults) {
  core::AttachImageSizeL = 0;
  core::AttachImageSizeS = -5;
  core::AttachImageSizeM = 40;
  WritePicture("a.png", 1000, 500, "png");
  records::MakeImageVariants("a.png", m_folder);
  EXPECT_EQ(Variants("a.png"), (QStringList{"800x400", "256x128", "64x32", "40x20"}));
  // The correction is written back to the setting itself, while 40 is a valid size, stays, and
  // gives the 40x20 copy.
  EXPECT_EQ(core::AttachImageSizeL.load(), 256);
  EXPECT_EQ(core::AttachImageSizeS.load(), 64);
  EXPECT_EQ(core::AttachImageSizeM.load(), 40);
}

TEST_F(NumberingImageTest, SmallCopiesComeFromThePictureWhenTheLargeCopyCannotBeWritten) {
  WritePicture("a.png", 1000, 500, "png");
  QDir().mkpath(m_folder + "u_a.png");  // a folder where the large copy should go
  records::MakeImageVariants("a.png", m_folder);
  // The folder cannot be read as an image, hence the "-"; the other copies still fit 1000x500, for
  // example 256x128.
  EXPECT_EQ(Variants("a.png"), (QStringList{"-", "256x128", "64x32", "90x45"}));
}

}  // namespace
}  // namespace numberingtest
