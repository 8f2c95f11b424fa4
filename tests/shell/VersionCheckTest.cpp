// The new-version check against a real local HTTPS server that serves the
// update information at the program's own address.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "core/Globals.h"
#include "data/UpdateGlobals.h"
#include "platform/net/LocalFileServer.h"
#include "platform/net/LocalHttpServer.h"
#include "shell/ShellGlobals.h"
#include "shell/VersionCheck.h"

namespace {

using namespace shell;

// The tests serve replies under this path and build the check's address from it, so both sides
// agree.
const QString kInfoPath = QStringLiteral("/down/upload/soft/x86/26.1/c/clt.ini");

// The check leaves its texts in globals, so SetUp fills all three with old values and each test
// can tell a text taken over from one left alone.
class VersionCheckTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A failed assertion leaves SetUp at once, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_FALSE(m_server.BaseUrl().isEmpty());
    SetVersionCheckCaBundle(m_server.CaBundle());
    data::UpdateInfoUrl = m_server.BaseUrl() + kInfoPath;
    SetTexts("old", "旧标题", "旧说明");
  }
  // The bundle is set outside the fixture and would otherwise outlive the server it belongs to.
  void TearDown() override {
    SetVersionCheckCaBundle(QString());
    ShellTest::TearDown();
  }
  static void SetTexts(const QString& number, const QString& title, const QString& content) {
    NewVersionNumber = number;
    data::NewVersionTitle = title;
    NewVersionContent = content;
  }
  // The order is number, title, content, as in the expected lists.
  static QStringList Texts() { return {NewVersionNumber, data::NewVersionTitle, NewVersionContent}; }

  nettest::LocalFileServer m_server;
};

struct ReplyCase {
  const char* reply;
  int result;
  QStringList texts;  // after the check
};

// Number 36 counts as newer, 35 and 34 as current, and the texts are taken over in each case. The
// row with 37 lacks a title: the number stays, but the content sent after the gap is expected not
// to arrive.
TEST_F(VersionCheckTest, RepliesGiveTheirResultAndTexts) {
  const QStringList old = {"old", "旧标题", "旧说明"};
  const ReplyCase cases[] = {
      {R"({"version":"36","title":"V27 正式版","content":"修复若干问题"})",
       kVersionNewer,
       {"36", "V27 正式版", "修复若干问题"}},
      {R"({"version":36,"title":"t","content":"c"})", kVersionNewer, {"36", "t", "c"}},
      {R"({"version":"35","title":"t","content":"c"})", kVersionCurrent, {"35", "t", "c"}},
      {R"({"version":"34","title":"t","content":"c"})", kVersionCurrent, {"34", "t", "c"}},
      {R"({"version":"abc","title":"t2","content":"c2"})", kVersionUnknown, {"abc", "t2", "c2"}},
      // The word only inside the notes: nothing is taken over.
      {R"({"title":"t","content":"new version notes"})", kVersionUnknown, old},
      // A member missing: what came before it is kept.
      {R"({"version":"37","content":"c"})", kVersionUnknown, {"37", "旧标题", "旧说明"}},
      {"version: 36", kVersionUnknown, old},
      {R"(["version"])", kVersionUnknown, old},
      {"", kVersionUnknown, old},
  };
  for (const ReplyCase& c : cases) {
    // Without this reset a row expecting the old texts would find those of the row before, such as
    // "abc" and "t2".
    SetTexts(old[0], old[1], old[2]);
    m_server.Serve(kInfoPath, QByteArray(c.reply));
    EXPECT_EQ(CheckNewVersion(), c.result) << c.reply;
    EXPECT_EQ(Texts(), c.texts) << c.reply;
  }
  EXPECT_TRUE(LogEntries().isEmpty());
}

// The server does answer here, so no log entry is expected, unlike in the two tests below.
TEST_F(VersionCheckTest, AnErrorPageGivesUnknownWithoutALogLine) {
  data::UpdateInfoUrl = m_server.BaseUrl() + QStringLiteral("/missing/clt.ini");
  EXPECT_EQ(CheckNewVersion(), kVersionUnknown);
  EXPECT_EQ(Texts(), QStringList({"old", "旧标题", "旧说明"}));
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(VersionCheckTest, NoAnswerIsLoggedOnceAndGivesUnknown) {
  data::UpdateInfoUrl = QStringLiteral("https://127.0.0.1:%1%2").arg(nettest::UnusedPort()).arg(kInfoPath);
  EXPECT_EQ(CheckNewVersion(), kVersionUnknown);
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("[geturlinfo_10002] [0_-1_-1] ")) << log[0].toStdString();
}

TEST_F(VersionCheckTest, AnUntrustedCertificateCountsAsNoAnswer) {
  m_server.Serve(kInfoPath, R"({"version":"36","title":"t","content":"c"})");
  // The served reply would count as newer if it were read, so the old texts show that nothing was
  // taken from it.
  SetVersionCheckCaBundle(QString());
  EXPECT_EQ(CheckNewVersion(), kVersionUnknown);
  EXPECT_EQ(Texts(), QStringList({"old", "旧标题", "旧说明"}));
  EXPECT_EQ(LogEntries().size(), 1);
}

}  // namespace
