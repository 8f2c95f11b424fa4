// The template files behind the styles: export, restore of the factory
// sample and delete, with the style's own template safe on every failure.
#include <QDir>
#include <QFile>
#include <optional>

#include "PrintFixture.h"
#include "printing/BillPrintEngine.h"
#include "printing/PrintStyleFiles.h"
#include "support/FileWritesRefused.h"

namespace printtest {
namespace {

// A file that cannot be opened reads as empty, so tests that must tell a missing file from an
// empty one ask QFile::exists.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An existing file is truncated first. The data is flushed when the QFile goes out of scope, so it
// is on disk when the function returns.
void Write(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

class StyleFilesTest : public PrintTest {};

TEST_F(StyleFilesTest, RestorePutsTheKindsSampleInPlaceOrLeavesTheTemplateAlone) {
  struct Case {
    const char* name;
    int kind;
    std::function<void(StyleFilesTest&)> arrange;
    const char* message;
    bool restored;
    bool writesRefused = false;  // as on a full disk
  };
  // The income sample stays deleted after the third case. The last case therefore uses the expense
  // kind, whose sample is still there, so that the refused write is the only cause of its failure.
  const Case cases[] = {
      {"income", 0, [](StyleFilesTest&) {}, "恢复成功！", true},
      {"expense", 1, [](StyleFilesTest&) {}, "恢复成功！", true},
      {"sample missing", 0,
       [](StyleFilesTest& t) { QFile::remove(t.AppPath("Print_bak/Sample_Sale_S.fr3")); },
       "样式文件不存在或丢失！", false},
      {"template cannot be replaced", 1, [](StyleFilesTest&) {}, "恢复失败！", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same content, because a restore before it has replaced the file.
    Write(AppPath("Print/mine.fr3"), "designed");
    c.arrange(*this);
    // The refusal lasts as long as the optional holds a value. It starts after the template is
    // written and the case arranged, as both change files, and covers the restore alone.
    std::optional<testsupport::FileWritesRefused> refused;
    if (c.writesRefused) refused.emplace();
    EXPECT_EQ(printing::RestoreDefaultTemplate(c.kind, QStringLiteral("mine.fr3")),
              QString::fromUtf8(c.message));
    refused.reset();
    // A restored template must equal the sample of its kind byte for byte; after a failure the
    // designed content must still be there.
    EXPECT_EQ(Read(AppPath("Print/mine.fr3")),
              c.restored ? Read(printing::SampleTemplatePath(c.kind)) : QByteArray("designed"));
    // The trailing wildcard also finds temporary files named after the template with something
    // appended.
    EXPECT_EQ(QDir(AppPath("Print")).entryList({"mine.fr3*"}, QDir::Files), QStringList({"mine.fr3"}))
        << "no partial copy is left beside the template";
  }
}

TEST_F(StyleFilesTest, ExportCopiesTheTemplateOverAnExistingFile) {
  Write(AppPath("out.fr3"), "old");
  EXPECT_TRUE(printing::ExportStyleTemplate(QStringLiteral("ss_sale_s1.fr3"), AppPath("out.fr3")));
  EXPECT_EQ(Read(AppPath("out.fr3")), Read(AppPath("Print/ss_sale_s1.fr3")));
  // With no template to copy the export returns false and must not leave an empty target behind.
  EXPECT_FALSE(printing::ExportStyleTemplate(QStringLiteral("gone.fr3"), AppPath("out2.fr3")));
  EXPECT_FALSE(QFile::exists(AppPath("out2.fr3")));
}

TEST_F(StyleFilesTest, DeleteWalksFromTheLastRowAndKeepsWhatTheDatabaseRefused) {
  // The trigger makes SQLite abort the deletion of style 2, so one row in the middle of the run
  // fails while those on both sides can go.
  ExecData({QStringLiteral("insert into pr_printcfg(printcfgid,stylename,DefaultName,PrintFile,curno,flag) "
                           "values(3,'三','收入单','ss_sale_s3.fr3',3,0)"),
            QStringLiteral("create trigger keep_one before delete on pr_printcfg when old.printcfgid=2 "
                           "begin select raise(abort,'被锁定'); end")});
  Write(AppPath("Print/ss_sale_s3.fr3"), "three");
  QFile::remove(AppPath("Print/ss_sale_f1.fr3"));  // a template removed by hand is passed over
  QList<int> told;
  // The second value of each entry is the printcfgid. The callback is told of a style only once
  // its row is deleted.
  const QString result = printing::DeleteStyles({{1, 1, QStringLiteral("ss_sale_s1.fr3")},
                                                 {2, 2, QStringLiteral("ss_sale_f1.fr3")},
                                                 {3, 3, QStringLiteral("ss_sale_s3.fr3")}},
                                                [&told](int key) { told << key; });
  // Each refused style adds one line ending in CRLF; the result is empty when all went well.
  EXPECT_EQ(result, QStringLiteral("序号2：删除失败！\r\n"));
  // Style 3 comes before 1, which shows the backward walk, and the refused 2 is not among them.
  EXPECT_EQ(told, (QList<int>{3, 1}));
  EXPECT_EQ(DataRows(QStringLiteral("select printcfgid from pr_printcfg")), QStringList{"2"});
  EXPECT_FALSE(QFile::exists(AppPath("Print/ss_sale_s1.fr3")));
  EXPECT_FALSE(QFile::exists(AppPath("Print/ss_sale_s3.fr3")));
  EXPECT_TRUE(LogEntries().last().contains(QStringLiteral("[A_10003]")));
}

// A pr_printcfg row from another installation, or one edited by hand, may
// name a file outside Print: no delete, restore or export reaches it.
TEST_F(StyleFilesTest, TemplateNamesThatLeaveThePrintFolderAreRefused) {
  // The file lies directly above Print, so "../outside.fr3" would hit it if the name were simply
  // appended to the folder.
  Write(AppPath("outside.fr3"), "not a template");
  // The subfolder has to exist, or "sub/../../outside.fr3" would fail to resolve on disk and prove
  // nothing about the name check.
  QDir().mkpath(AppPath("Print/sub"));
  // The names climb with either kind of slash, go down before climbing, start from the root, name
  // the parent itself or are empty.
  const QStringList hostile = {QStringLiteral("../outside.fr3"),
                               QStringLiteral("..\\outside.fr3"),
                               QStringLiteral("sub/../../outside.fr3"),
                               QStringLiteral("/tmp/outside.fr3"),
                               QStringLiteral(".."),
                               QString()};
  for (const QString& name : hostile) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(printing::SafeTemplateName(name));
    // A refused name gives an empty path, so callers can test for that instead of checking the
    // name again.
    EXPECT_EQ(printing::TemplatePath(name), QString());
    if (!name.isEmpty()) {
      EXPECT_EQ(printing::RestoreDefaultTemplate(0, name), printing::kUnsafeTemplateName);
    }
    EXPECT_FALSE(printing::ExportStyleTemplate(name, AppPath("exported.fr3")));
  }
  ExecData(
      {QStringLiteral("insert into pr_printcfg(printcfgid,stylename,DefaultName,PrintFile,curno,flag) "
                      "values(9,'外','收入单','../outside.fr3',9,0)")});
  // A refused template name does not count as a failed deletion: the row is removed, the file is
  // left alone and the result stays empty. The callback may be empty.
  EXPECT_EQ(printing::DeleteStyles({{1, 9, QStringLiteral("../outside.fr3")}}, {}), QString());
  EXPECT_TRUE(DataRows(QStringLiteral("select printcfgid from pr_printcfg where printcfgid=9")).isEmpty())
      << "the row itself goes";
  EXPECT_EQ(Read(AppPath("outside.fr3")), QByteArray("not a template"));
  EXPECT_FALSE(QFile::exists(AppPath("exported.fr3")));
  // A plain file name has to pass, or a check that refused everything would satisfy the loop
  // above.
  EXPECT_TRUE(printing::SafeTemplateName(QStringLiteral("ss_sale_s1.fr3")));
}

}  // namespace
}  // namespace printtest
