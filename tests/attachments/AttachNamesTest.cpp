// The naming helpers of new attachments and the staged row a picked file becomes.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "AttachFixture.h"
#include "attachments/AttachmentNames.h"
#include "platform/base/Clock.h"

namespace attachtest {
namespace {

using namespace attachments;

TEST(AttachNames, StoredNamesCarryTheTimeAndDifferWithinOneMillisecond) {
  // With the clock standing still all 200 names share the time part, so the 19 hex digits alone
  // have to keep them apart.
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 31, 42)));
  QSet<QString> names;
  const QRegularExpression form(QStringLiteral("^20240305_090731042_[0-9A-F]{19}$"));
  for (int i = 0; i < 200; ++i) {
    const QString name = MakeAttachmentFileName();
    // 8 digits of date, 9 of time down to the millisecond, 19 hex digits and two underscores make
    // 38.
    EXPECT_EQ(name.size(), 38);
    EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
    names.insert(name);
  }
  // The fixed time is shared by the whole process. The checks in the loop do not end the test when
  // they fail, so the clock is reset in that case too.
  plat::Clock::Reset();
  EXPECT_EQ(names.size(), 200);
}

TEST(AttachNames, SizeTexts) {
  // The unit is chosen by the byte count before rounding: 1048575 is one byte short of 1 M, so it
  // stays in K and rounds up to 1,024.00. 5000000 / 1048576 is 4.768, shown as 4.77 M. A negative
  // size passes through as plain bytes.
  const struct {
    qint64 size;
    const char* text;
  } cases[] = {{0, "0 B"},          {1023, "1023 B"},        {1024, "1.00 K"},
               {1536, "1.50 K"},    {1048575, "1,024.00 K"}, {1048576, "1.00 M"},
               {5000000, "4.77 M"}, {1073741824, "1.00 G"},  {-1, "-1 B"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFileSizeText(c.size), QString::fromUtf8(c.text)) << c.size;
}

TEST(AttachNames, PictureTestIsASubstringOfThePictureList) {
  // Being a substring lets fragments such as ".jp" and ".g" count as pictures. The empty extension
  // is part of any string as well, yet has to give false, so files without an extension are not
  // taken for pictures.
  const struct {
    const char* extension;
    bool picture;
  } cases[] = {{".jpg", true},   {".JPG", true},  {".jpeg", true}, {".png", true},
               {".ico", true},   {".tiff", true}, {".jp", true},   {".g", true},
               {".webp", false}, {".pdf", false}, {"", false},     {".mp4", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsImageFileName(QString::fromUtf8(c.extension)), c.picture) << c.extension;
}

TEST(AttachNames, TypeTestsCompareTheWholeUpperCasedType) {
  EXPECT_TRUE(IsPdfType(QStringLiteral(".Pdf")));
  EXPECT_FALSE(IsPdfType(QStringLiteral("pdf")));
  for (const char* media : {".wav", ".Mp3", ".webm", ".SWF", ".avi", ".ogg", ".aac", ".mp4"})
    EXPECT_TRUE(IsMediaType(QString::fromUtf8(media))) << media;
  // "mp4" lacks its dot: the substring rule of the picture test would accept it, the whole
  // comparison does not.
  for (const char* other : {".docx", "mp4", ".mkv", ""})
    EXPECT_FALSE(IsMediaType(QString::fromUtf8(other))) << other;
}

TEST(AttachNames, StoredNamesThatLeaveTheFolderAreRefused) {
  // Refused are the empty name, the two folder names, both kinds of slash and control characters,
  // DEL (0x7f) included.
  for (const char* bad : {"", ".", "..", "../x.jpg", "a/b.jpg", "a\\b.jpg", "x\n.jpg", "x\x7f.jpg"})
    EXPECT_FALSE(IsSafeStoredName(QString::fromUtf8(bad))) << bad;
  EXPECT_TRUE(IsSafeStoredName(QString(253, QLatin1Char('n'))));
  EXPECT_FALSE(IsSafeStoredName(QString(254, QLatin1Char('n'))));  // its picture copies would not fit
  // Dots are refused only as the whole name "." or "..", so a leading or inner pair is allowed, as
  // are spaces, quotes and Chinese characters.
  for (const char* good : {"20240305_090731042_ABC.jpg", "..hidden", "名字 'q'.png", "a..b"})
    EXPECT_TRUE(IsSafeStoredName(QString::fromUtf8(good))) << good;
}

// The limit is in UTF-8 bytes, not characters: a Chinese character takes
// three. 84 of them (252 bytes) are a name whose picture copies ("u_", "l_")
// still fit a file name of 255 bytes; 85 (255 bytes) are one no copy fits.
TEST(AttachNames, StoredNamesOfChineseCharactersAreLimitedInBytes) {
  const QString chars84(84, QChar(u'票'));
  const struct {
    QString name;
    int bytes;
    bool safe;
  } cases[] = {
      {chars84, 252, true},
      {chars84 + QLatin1Char('n'), 253, true},
      {chars84 + QStringLiteral("nn"), 254, false},
      {chars84 + QChar(u'票'), 255, false},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Checks the table itself first: a wrong byte count there would make the results below
    // meaningless.
    ASSERT_EQ(c.name.toUtf8().size(), c.bytes);
    EXPECT_EQ(IsSafeStoredName(c.name), c.safe);
    // What the rule keeps: the picture copy of a safe name is a file the disk takes.
    QFile copy(folder.filePath(QStringLiteral("u_") + c.name));
    // The prefix adds two bytes: a name of 253 gives 255, which the disk still takes, while 254
    // gives 256 and the open has to fail.
    EXPECT_EQ(copy.open(QIODevice::WriteOnly), c.safe);
  }
  // A long Chinese extension is cut at the limit, on a whole character.
  const QString name =
      StoredFileName(QStringLiteral("b"), QStringLiteral("单据.") + QString(90, QChar(u'附')));
  // "b." takes 2 of the 253 bytes and 83 characters take 249, together 251. One more character
  // would make 254, so the cut leaves two bytes unused.
  EXPECT_EQ(name, QStringLiteral("b.") + QString(83, QChar(u'附')));
  EXPECT_EQ(name.toUtf8().size(), 251);
  EXPECT_TRUE(IsSafeStoredName(name));
}

TEST(AttachNames, StoredNamesKeepASafeExtensionWithinTheLengthAFileSystemTakes) {
  // The base has the 38 characters of a generated name, which leaves 215 bytes for the extension
  // with its dot.
  const QString base = QStringLiteral("20240305_090731042_0123456789ABCDEF012");
  // The extension starts at the last dot and is lower-cased; control characters and backslashes
  // become "_". Of the 215 bytes the dot takes one, leaving 214 for "e". 71 Chinese characters
  // take 213, and a 72nd would not fit. After 60 letters, 38 emoji of four bytes take 152, 213
  // with the dot; one more would need 217. An emoji is two QChars, so the cut must not fall
  // between them.
  const struct {
    QString source;
    QString extension;
  } cases[] = {
      {QStringLiteral("photo.JPG"), QStringLiteral(".jpg")},
      {QStringLiteral("readme"), QString()},
      {QStringLiteral("a.b.Tar"), QStringLiteral(".tar")},
      {QStringLiteral("scan.jp\ng"), QStringLiteral(".jp_g")},
      {QStringLiteral("x.b\\c\tD"), QStringLiteral(".b_c_d")},
      {QStringLiteral("long.") + QString(300, QLatin1Char('E')),
       QStringLiteral(".") + QString(214, QLatin1Char('e'))},
      {QStringLiteral("宽.") + QString(100, QChar(u'汉')), QStringLiteral(".") + QString(71, QChar(u'汉'))},
      {QStringLiteral("emoji.") + QString(60, QLatin1Char('a')) + QString::fromUtf8("😀").repeated(50),
       QStringLiteral(".") + QString(60, QLatin1Char('a')) + QString::fromUtf8("😀").repeated(38)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    const QString name = StoredFileName(base, c.source);
    EXPECT_EQ(name, base + c.extension);
    EXPECT_TRUE(IsSafeStoredName(name));
  }
}

using AttachRows = AttachTest;

TEST_F(AttachRows, APickedFileBecomesAStagedRow) {
  // Whether a row is a picture depends on its name alone: photo.JPG holds 1536 times "x" and still
  // gets showflag 1. The line break in "scan.jp\ng" becomes "_", and ".jp_g" is no longer part of
  // the picture list.
  const struct {
    const char* name;
    QByteArray data;
    const char* type;
    int showflag;
    const char* size;
  } cases[] = {{"photo.JPG", QByteArray(1536, 'x'), ".jpg", 1, "1.50 K"},
               {"readme", QByteArray("abc"), "", 0, "3 B"},
               {"账单 'a'.Pdf", QByteArray(), ".pdf", 0, "0 B"},
               {"icon.ico", QByteArray("i"), ".ico", 1, "1 B"},
               {"scan.jp\ng", QByteArray("j"), ".jp_g", 0, "1 B"}};
  for (const auto& c : cases) {
    const QString path = WriteSource(QString::fromUtf8(c.name), c.data);
    const AttachmentRow row = NewAttachmentRow(path, 2);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row.username, QString::fromUtf8(c.name));
    EXPECT_EQ(row.filetype, QString::fromUtf8(c.type));
    // A generated name of 38 characters followed by the cleaned type, which is empty for "readme".
    EXPECT_EQ(row.filename.size(), 38 + row.filetype.size());
    EXPECT_TRUE(row.filename.endsWith(row.filetype));
    EXPECT_EQ(row.showflag, c.showflag);
    EXPECT_EQ(row.defaultflag, c.showflag == 1);
    EXPECT_FALSE(row.bm);
    EXPECT_EQ(row.filesize, QString::fromUtf8(c.size));
    EXPECT_EQ(row.filepath, path);
    EXPECT_EQ(row.referbilltype, 2);
    // A file of no bytes is refused on its line from the start.
    EXPECT_EQ(row.upstatus, c.data.isEmpty() ? kSaveFailed : kNotSaved);
    EXPECT_EQ(row.refusal, c.data.isEmpty() ? kRefusalEmptyFile : QString());
  }
  // A missing file does not stop the row from being made; its size of -1 shows up in the text.
  EXPECT_EQ(NewAttachmentRow(m_scratch->filePath("gone.txt"), 1).filesize, QStringLiteral("-1 B"));
}

TEST_F(AttachRows, ACopyGetsAStoredFileOfItsOwn) {
  AttachmentRow row = NewAttachmentRow(WritePicture("p.png", 10, 10), 1);
  // The row is made to look saved, with ids that are not zero, so that the resets in the copy can
  // be seen.
  row.picfileid = 7;
  row.opid = 1;
  row.upstatus = kSaved;
  row.remark = QStringLiteral("备注");
  const AttachmentRow copy = CopyOfRow(row);
  EXPECT_NE(copy.filename, row.filename);
  EXPECT_TRUE(copy.filename.endsWith(QStringLiteral(".png")));
  EXPECT_EQ(copy.picfileid, 0);
  EXPECT_EQ(copy.opid, 0);
  EXPECT_EQ(copy.upstatus, kNotSaved);
  // The original is a picture and so has the flag set; the copy must not become a second default.
  EXPECT_FALSE(copy.defaultflag);
  EXPECT_EQ(copy.remark, row.remark);
  EXPECT_EQ(copy.filepath, row.filepath);
}

TEST_F(AttachRows, StagedRowsSurviveTheTripThroughABillSave) {
  // One picture and one other file, so showflag and defaultflag make the trip both set and unset.
  // The quote in the remark and the bm of the second row are likewise values a new row does not
  // have.
  AttachmentRows rows = {NewAttachmentRow(WritePicture("p.jpg", 10, 10), 1),
                         NewAttachmentRow(WriteSource("d.docx", "d"), 1)};
  rows[0].remark = QStringLiteral("r'1");
  rows[1].bm = true;
  const AttachmentRows back = FromSaveAttachments(ToSaveAttachments(rows), 1);
  // Ends the test on a wrong count, since the loop below indexes both rows.
  ASSERT_EQ(back.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].filename, rows[i].filename);
    EXPECT_EQ(back[i].filepath, rows[i].filepath);
    EXPECT_EQ(back[i].username, rows[i].username);
    EXPECT_EQ(back[i].remark, rows[i].remark);
    EXPECT_EQ(back[i].showflag, rows[i].showflag);
    EXPECT_EQ(back[i].defaultflag, rows[i].defaultflag);
    EXPECT_EQ(back[i].bm, rows[i].bm);
    EXPECT_EQ(back[i].filesize, rows[i].filesize);
  }
}

}  // namespace
}  // namespace attachtest
