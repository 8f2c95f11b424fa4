// Template files: exact round trips, and files that are not ours.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ReportFixture.h"
#include "platform/base/AppException.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxViews.h"

using namespace plat::report;

namespace {

// A failed assertion returns only from this helper; the calling test goes on. The file is closed,
// and so written out, when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values are picked to be easy to lose: markup characters and quotes, an empty middle line,
// fractions of a unit, a colour with alpha, a hidden object and an image.
TEST(ReportTemplate, SaveLoadSaveGivesTheSameBytesAndObjects) {
  QTemporaryDir dir;
  TfrxReport report;
  report_test::BuildBillTemplate(report, true);
  report.StartScript << QStringLiteral("DefineDataSort(0, '单据编号:D');");
  report.PrintOptions.Printer = QStringLiteral("财务室打印机");
  TfrxPage* page = report.Pages(0);
  page->Landscape = true;
  page->PaperWidth = 241;
  page->PaperHeight = 139.7;
  // The page takes ownership from the unique_ptr and hands back a plain pointer to the base type,
  // hence the cast to the type just created.
  auto* pic = static_cast<TfrxPictureView*>(page->Adopt(std::make_unique<TfrxPictureView>()));
  pic->Name = QStringLiteral("Logo");
  pic->Picture = QImage(8, 6, QImage::Format_RGB32);
  pic->Picture.fill(Qt::red);
  auto* line = static_cast<TfrxLineView*>(page->Adopt(std::make_unique<TfrxLineView>()));
  line->Name = QStringLiteral("Line1");
  line->SetBounds(0, 30.5, 200, 0);
  auto* memo = static_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("Title")));
  memo->SetMemoText(QStringLiteral("第一行 <&> \"引号\"\r\n\r\n第三行"));
  memo->Visible = false;
  memo->Color = QColor(0x20, 0x40, 0x60, 0x80);

  const QString first = dir.filePath(QStringLiteral("a.fr3"));
  const QString second = dir.filePath(QStringLiteral("b.fr3"));
  report.SaveToFile(first);
  TfrxReport loaded;
  ASSERT_TRUE(loaded.LoadFromFile(first));
  loaded.SaveToFile(second);
  // Equal bytes show that loading keeps all that saving writes. They cannot reveal a property that
  // saving leaves out, which is why single values are checked on the loaded objects below.
  EXPECT_EQ(ReadFile(first), ReadFile(second));

  // The cast also checks that the object came back as a memo and not merely under the right name.
  auto* back = dynamic_cast<TfrxMemoView*>(loaded.FindObject(QStringLiteral("Title")));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Lines, (QStringList{"第一行 <&> \"引号\"", "", "第三行"}));
  EXPECT_FALSE(back->Visible);
  // The colour has an alpha of 0x80, so a form that keeps only red, green and blue would fail
  // here.
  EXPECT_EQ(back->Color, memo->Color);
  EXPECT_EQ(loaded.StartScript, report.StartScript);
  EXPECT_EQ(loaded.PrintOptions.Printer, QStringLiteral("财务室打印机"));
  EXPECT_TRUE(loaded.Pages(0)->Landscape);
  EXPECT_EQ(static_cast<TfrxBand*>(loaded.FindObject(QStringLiteral("MasterData1")))->DataSetName,
            QStringLiteral("frxDBDataset1"));
  auto* picBack = dynamic_cast<TfrxPictureView*>(loaded.FindObject(QStringLiteral("Logo")));
  ASSERT_NE(picBack, nullptr);
  EXPECT_EQ(picBack->Picture.size(), QSize(8, 6));
  // Size and a pixel together show that the image data itself was stored.
  EXPECT_EQ(picBack->Picture.pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(loaded.FindObject(QStringLiteral("Line1"))->Top, 30.5);
}

// A failed load is not allowed to leave the former template behind, nor part of the new one, so
// each case begins with a filled report.
TEST(ReportTemplate, FilesThatAreNotOursLeaveAnEmptyReport) {
  QTemporaryDir dir;
  const QString unreadable = dir.filePath(QStringLiteral("locked.fr3"));
  WriteFile(unreadable, "<Report/>");
  // All permissions are taken away, so opening fails although the file exists.
  QFile::setPermissions(unreadable, QFileDevice::Permissions());
  struct Case {
    const char* what;
    QByteArray bytes;  // empty: no file
  } cases[] = {
      {"missing", {}},
      {"foreign report",
       "<?xml version=\"1.0\"?><TfrxReport Version=\"6\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>"},
      {"not xml", "\x00\x01binary"},
      {"cut off", "<Report><Page name=\"Page1\"><Band class=\"TfrxMasterData\" name=\"M\""},
      {"unknown object class", "<Report><Page><Object class=\"TfrxChartView\" name=\"C\"/></Page></Report>"},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QStringLiteral("t.fr3"));
    // The path is shared by the cases, and a file left from the case before would spoil one that
    // expects none.
    QFile::remove(path);
    if (!c.bytes.isEmpty()) WriteFile(path, c.bytes);
    TfrxReport report;
    report_test::BuildBillTemplate(report);
    // The script is filled too, because it is kept outside the page tree and has to be cleared
    // along with it.
    report.StartScript << QStringLiteral("x");
    EXPECT_FALSE(report.LoadFromFile(path)) << c.what;
    EXPECT_EQ(report.PagesCount(), 0) << c.what;
    EXPECT_TRUE(report.AllObjects().isEmpty()) << c.what;
    EXPECT_TRUE(report.StartScript.isEmpty()) << c.what;
  }
  if (!QFile(unreadable).open(QIODevice::ReadOnly)) {  // root reads any file
    TfrxReport report;
    EXPECT_FALSE(report.LoadFromFile(unreadable));
  }
  TfrxReport report;
  // With true as second argument a failed load throws instead of returning false.
  EXPECT_THROW(report.LoadFromFile(dir.filePath(QStringLiteral("none.fr3")), true), plat::ReportError);
  // Saving reports a missing folder as FileError, a different type from the ReportError of
  // loading.
  EXPECT_THROW(report.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/t.fr3"))), plat::FileError);
}

}  // namespace
