// The start page: link targets turned into commands, the page file, and one
// refresh at a time.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include "platform/base/AppException.h"
#include "platform/ui/RefreshGate.h"
#include "platform/ui/StartPageFile.h"
#include "platform/ui/StartPageView.h"

namespace {

using namespace plat::ui;

// Tests the start page from link to command and from template to screen. A StartPageView reduces a
// link target to its last part and emits it as a command if it is in the list given beforehand.
// Page text has its placeholders filled, is written to disk and is then loaded into a view, so
// escaping is checked both in the bytes and in the visible text. The refresh gate is tested by
// itself.
const QStringList kCommands = {"ShowForm_WLDWML", "ShowForm_SRKD", "ShowForm_SRCX",
                               "ShowForm_ZCCX",   "ShowForm_XTTX", "ShowForm_CheckNewVer"};

TEST(StartPageTest, LinkTargetsBecomeCommandsOnlyWhenTheyNameOne) {
  StartPageView view;
  view.SetCommands(kCommands);
  QStringList emitted;
  QObject::connect(&view, &StartPageView::Command, [&](const QString& name) { emitted << name; });
  struct Case {
    QString target;
    QString command;
  };
  // The name is what follows the last slash, backslash or colon. ShowForm_JRSRJE has the usual
  // prefix but is missing from kCommands, so it gives an empty result.
  const Case cases[] = {
      {"ShowForm_SRKD", "ShowForm_SRKD"},
      {"file:///home/op/Navigator/ShowForm_SRKD", "ShowForm_SRKD"},
      {"C:\\x\\ShowForm_ZCCX", "ShowForm_ZCCX"},
      {"about:ShowForm_XTTX", "ShowForm_XTTX"},
      {"index.html", ""},
      {"file:///home/op/Navigator/index.html", ""},
      {"ShowForm_JRSRJE", ""},  // an anchor without a command
      {"showform_srkd", ""},    // compared exactly
      {"http://example.com/ShowForm_SRKD.html", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(view.Dispatch(c.target), c.command) << c.target.toStdString();
  // Nine targets leave four signals: a rejected target must emit nothing, not an empty name.
  EXPECT_EQ(emitted, QStringList({"ShowForm_SRKD", "ShowForm_SRKD", "ShowForm_ZCCX", "ShowForm_XTTX"}));
  // NavigationCommand only cuts the target down; ShowForm_X isn't in the list and is still
  // returned.
  EXPECT_EQ(NavigationCommand("a/b:c\\ShowForm_X"), QStringLiteral("ShowForm_X"));
}

TEST(StartPageTest, PageIsWrittenEscapedInUtf8WithCrLfAndShown) {
  QTemporaryDir dir;
  const QString path = dir.filePath("index.html");
  const QString page = FillPagePlaceholders(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>\n"
      "<body><a "
      "href=\"ShowForm_CheckNewVer\">$xt_checknewver1_01$</a>\n<span>$xt_warn3$</span></body></html>",
      {{"$xt_checknewver1_01$", "V26.1(Build<a href=\"x.html\">&)"}, {"$xt_warn3$", " 5 "}});
  WriteStartPage(path, page);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.contains("charset=utf-8"));
  EXPECT_FALSE(bytes.contains("gb2312"));
  // The template has two line breaks and the file three, so one is added on the way. Equal counts
  // here and below mean that no bare \n is left.
  EXPECT_EQ(bytes.count("\r\n"), 3);
  EXPECT_EQ(bytes.count('\n'), 3);
  EXPECT_TRUE(bytes.contains("V26.1(Build&lt;a href=&quot;x.html&quot;&gt;&amp;)"));

  StartPageView view;
  view.ShowPage(path);
  // The escaped value reads as typed again, so its <a> is shown as text and doesn't become a link.
  EXPECT_TRUE(view.document()->toPlainText().contains(QStringLiteral("V26.1(Build<a href=\"x.html\">&)")));
  EXPECT_TRUE(view.document()->toPlainText().contains(QStringLiteral(" 5 ")));
}

TEST(StartPageTest, UnwritablePageRaisesAFileError) {
  QTemporaryDir dir;
  // The parent folders don't exist, and the writer is expected to report that, not create them.
  EXPECT_THROW(WriteStartPage(dir.filePath("missing/Navigator/index.html"), "x"), plat::FileError);
}

TEST(StartPageTest, SecondRefreshIsTurnedAwayWhileOneRuns) {
  RefreshGate gate;
  EXPECT_TRUE(gate.TryBegin());
  EXPECT_FALSE(gate.TryBegin());
  gate.End();
  EXPECT_TRUE(gate.TryBegin());
}

}  // namespace
