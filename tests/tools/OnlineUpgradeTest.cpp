// The online upgrade against a real local HTTPS server: the version check as
// the window shows it, the download of a signed upgrader, a tampered or
// missing one, a dropped connection, the operator's stop, the progress text,
// the release notes and their links.
#include <openssl/evp.h>
#include <pwd.h>
#include <stdio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <memory>

#include "OperationLogFixture.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "platform/fs/Files.h"
#include "platform/net/LocalFileServer.h"
#include "platform/os/Shell.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/WorkerHost.h"
#include "shell/ShellGlobals.h"
#include "shell/VersionCheck.h"
#include "support/ErrorLogFile.h"
#include "support/FileWritesRefused.h"
#include "tools/TFrm_PC_UpdateVer.h"
#include "tools/UpgradeDownload.h"

namespace {

using namespace tools;

// A shell that trusts the test's publisher key and records what it opens.
class RecordingShell : public plat::os::Shell {
 public:
  explicit RecordingShell(const QByteArray& key) : Shell(key) {}
  void ShellOpen(const QString& target) override { opened << target; }
  QStringList opened;
};

class OnlineUpgradeTest : public logtest::OperationLogTest {
 protected:
  void SetUp() override {
    OperationLogTest::SetUp();
    ASSERT_FALSE(m_server.BaseUrl().isEmpty());
    m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    QByteArray raw(32, Qt::Uninitialized);
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &len);
    m_shell = std::make_unique<RecordingShell>(raw);
    plat::os::Shell::SetInstance(m_shell.get());
    SetUpgradeCaBundle(m_server.CaBundle());
    shell::SetVersionCheckCaBundle(m_server.CaBundle());
    data::UpdateInfoUrl = m_server.BaseUrl() + "/c/clt.ini";
    data::UpdateUrl = m_server.BaseUrl() + "/c/cltupdate.exe";
    data::UpdaterPath = m_app->FilePath("QxaUpgrader.exe");
    data::UpgradeSerial = 35;
    data::UpgradeCancelled = true;
  }
  void TearDown() override {
    plat::os::Shell::SetInstance(nullptr);
    SetUpgradeCaBundle(QString());
    shell::SetVersionCheckCaBundle(QString());
    data::UpgradeCancelled = true;
    OperationLogTest::TearDown();
  }
  QByteArray Sign(const QByteArray& data) {
    QByteArray sig(64, Qt::Uninitialized);
    size_t len = 64;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key.get());
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    return sig;
  }
  void ServeUpgrader(const QByteArray& program, const QByteArray& signature) {
    m_server.Serve("/c/cltupdate.exe", program);
    m_server.Serve("/c/cltupdate.exe.sig", signature);
  }
  QString Download(const std::atomic<bool>& cancelled, int* blocks = nullptr) {
    return DownloadUpgrader(data::UpdateUrl, data::UpdaterPath, cancelled, [&](qint64, qint64) {
      if (blocks) ++*blocks;
    });
  }
  bool UpgraderKept() const { return QFile::exists(data::UpdaterPath); }

  nettest::LocalFileServer m_server;
  struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, PkeyFree> m_key;
  std::unique_ptr<RecordingShell> m_shell;
};

TEST_F(OnlineUpgradeTest, OnlyASignedUpgraderIsKept) {
  const QByteArray program(300000, 'p');
  const std::atomic<bool> go{false};
  struct Case {
    const char* what;
    QByteArray program, signature;
    QString result;
    bool kept;
  } const cases[] = {
      {"signed", program, Sign(program), QString(), true},
      {"tampered", program + "!", Sign(program), kUpdateSignatureError, false},
      {"signed by another key", program, QByteArray(64, '\0'), kUpdateSignatureError, false},
      {"empty reply", QByteArray(), QByteArray(), kNoUpdateFile, false},
  };
  for (const Case& c : cases) {
    ServeUpgrader(c.program, c.signature);
    int blocks = 0;
    EXPECT_EQ(Download(go, &blocks), c.result) << c.what;
    EXPECT_EQ(UpgraderKept(), c.kept) << c.what;
    if (!c.program.isEmpty()) {
      EXPECT_GT(blocks, 1) << c.what;
    }
  }
  // No signature beside the upgrader: it is not kept either.
  m_server.Serve("/nosig/cltupdate.run", program);
  data::UpdateUrl = m_server.BaseUrl() + "/nosig/cltupdate.run";
  EXPECT_EQ(Download(go), kUpdateSignatureError);
  EXPECT_FALSE(UpgraderKept());

  // No upgrader on the service at all: an error page is not kept.
  data::UpdateUrl = m_server.BaseUrl() + "/c/missing.exe";
  EXPECT_EQ(Download(go), kNoUpdateFile);
  EXPECT_FALSE(UpgraderKept());
}

TEST_F(OnlineUpgradeTest, ADroppedConnectionFailsCleanlyAndAStopWritesNothing) {
  const QByteArray program(300000, 'p');
  ServeUpgrader(program, Sign(program));
  const std::atomic<bool> go{false};
  ASSERT_EQ(Download(go), QString());
  ASSERT_TRUE(UpgraderKept());

  // A transfer that breaks off: the message with the transfer's own words, and
  // the upgrader left by the earlier run is gone too.
  data::UpdateUrl = m_server.BaseUrl() + "/drop/cltupdate.exe";
  const QString dropped = Download(go);
  EXPECT_TRUE(dropped.startsWith(kUpdateNetworkError)) << dropped.toStdString();
  EXPECT_GT(dropped.size(), kUpdateNetworkError.size());
  EXPECT_FALSE(UpgraderKept());

  // The operator leaves during the transfer: nothing written, no message.
  data::UpdateUrl = m_server.BaseUrl() + "/c/cltupdate.exe";
  std::atomic<bool> cancelled{false};
  const QString stopped = DownloadUpgrader(data::UpdateUrl, data::UpdaterPath, cancelled,
                                           [&](qint64, qint64) { cancelled = true; });
  EXPECT_EQ(stopped, QString());
  EXPECT_FALSE(UpgraderKept());

  // Nothing listens: a network failure.
  data::UpdateUrl = "https://127.0.0.1:1/c/cltupdate.exe";
  EXPECT_TRUE(Download(go).startsWith(kUpdateNetworkError));
}

TEST(OnlineUpgradeProgress, TextShowsSpeedAndAmountsWithoutDividingByZero) {
  struct Case {
    qint64 total, received, elapsed;
    const char* text;
  } const cases[] = {
      {900 * 1024, 300 * 1024, 2000, "150K/s[300K/900K]"},
      {900 * 1024, 16 * 1024, 0, "16000K/s[16K/900K]"},  // first block within the same tick
      {-1, 2048, 1000, "2K/s[2K/?K]"},
      {qint64(6) << 30, qint64(5) << 30, 1000, "5242880K/s[5242880K/6291456K]"},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadProgressText(c.total, c.received, c.elapsed), c.text);
}

class UpgradeWindowTest : public OnlineUpgradeTest {
 protected:
  TFrm_PC_UpdateVer* Open(const QByteArray& reply) {
    m_server.Serve("/c/clt.ini", reply);
    auto* w = new TFrm_PC_UpdateVer;
    w->show();
    EXPECT_TRUE(WaitFor([w] { return w->FinishedChecks() == 1; }));
    return w;
  }
  static void Close(TFrm_PC_UpdateVer* w) {
    plat::ui::ReleaseWindow(w);
    QTest::qWait(50);  // lets the release run
  }
};

TEST_F(UpgradeWindowTest, CheckResultsSetTheWindow) {
  struct Case {
    const char* reply;
    int state;
    const char* msg;
    const char* button;
    bool enabled;
    const char* notes;
  } const cases[] = {
      {R"({"version":36,"title":"2026103101","content":"V26.2正式版发布！\n增加：\n批量打印\n修正：\n详见 https://www.zoravin.com/notes"})",
       2, "    发现新版本，请您及时升级......", "立即升级(&U)", true,
       "V26.2正式版发布！\n增加：\n批量打印\n修正：\n详见 https://www.zoravin.com/notes"},
      {R"({"version":"35","title":"2026103001","content":"无"})", 1, "    当前已经是最新版本！",
       "立即升级(&U)", false, "无"},
      {"<html>error</html>", 0, "    网络错误或更新文件不存在！", "立即检测(&U)", true, "未知"},
  };
  for (const Case& c : cases) {
    TFrm_PC_UpdateVer* w = Open(c.reply);
    EXPECT_EQ(w->CheckState, c.state) << c.reply;
    EXPECT_EQ(w->LB_Msg->text(), QString::fromUtf8(c.msg)) << c.reply;
    EXPECT_EQ(w->BitBtn1->text(), QString::fromUtf8(c.button)) << c.reply;
    EXPECT_EQ(w->BitBtn1->isEnabled(), c.enabled) << c.reply;
    EXPECT_EQ(w->LB_Content->toPlainText(), QString::fromUtf8(c.notes)) << c.reply;
    logtest::SaveShot(w, QStringLiteral("update%1").arg(c.state));
    if (c.state == 0) {
      EXPECT_EQ(w->LB_NewVer->text(), "最新版本：未知");
      EXPECT_EQ(w->LB_Title->text(), "2026103001升级内容：");
    } else {
      EXPECT_EQ(w->LB_NewVer->text(),
                QStringLiteral("最新版本：V26.1(Build%1)").arg(data::NewVersionTitle.Get()));
    }
    Close(w);
  }
}

// Prompts that note what the upgrade button reads while each box is shown.
class ButtonWatchingPrompts : public plat::ui::ScriptedPrompts {
 public:
  void Info(const QString& text, const QString& title) override {
    if (button != nullptr) seen << button->text();
    ScriptedPrompts::Info(text, title);
  }
  QPushButton* button = nullptr;
  QStringList seen;
};

TEST_F(UpgradeWindowTest, AVerifiedDownloadHandsOverAndATamperedOneIsRefused) {
  const QByteArray program(100000, 'u');
  ServeUpgrader(program + "tampered", Sign(program));
  TFrm_PC_UpdateVer* w = Open(R"({"version":"36","title":"t","content":"c"})");
  ASSERT_EQ(w->CheckState, 2);
  auto watching = std::make_unique<ButtonWatchingPrompts>();
  ButtonWatchingPrompts* prompts = watching.get();
  prompts->button = w->BitBtn1;
  std::unique_ptr<plat::ui::Prompts> previous = plat::ui::Prompts::Install(std::move(watching));
  prompts->ExpectInfo(kUpdateSignatureError);
  w->BitBtn1Click();
  ASSERT_TRUE(WaitFor([w] { return w->FinishedDownloads() == 1; }));
  // The refusal is read with the button offering the download again.
  EXPECT_EQ(prompts->seen, QStringList({"立即升级(&U)"}));
  EXPECT_FALSE(UpgraderKept());
  EXPECT_FALSE(data::UpgradeCancelled) << "the upgrade is still under way after a failed download";
  EXPECT_TRUE(w->BitBtn1->isEnabled());
  EXPECT_EQ(w->BitBtn1->text(), "立即升级(&U)");
  EXPECT_TRUE(w->PB_Progress->isHidden());
  // Alt+F4 and the window manager's close are refused while the upgrade is on.
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());

  // A verified upgrader: the operator is told that the program closes and
  // comes back, while the button reads 开始升级; then the window closes.
  ServeUpgrader(program, Sign(program));
  prompts->ExpectInfo(kUpgradeHandOverText);
  w->BitBtn1Click();
  ASSERT_TRUE(WaitFor([w] { return w->FinishedDownloads() == 2; }));
  EXPECT_TRUE(WaitFor([w] { return !w->isVisible(); })) << "the window closes for the hand-over";
  EXPECT_EQ(prompts->seen, QStringList({"立即升级(&U)", "开始升级(&U)"}));
  EXPECT_EQ(prompts->Pending(), 0);
  EXPECT_TRUE(UpgraderKept());
  EXPECT_FALSE(data::UpgradeCancelled);
  plat::ui::Prompts::Restore(std::move(previous));
  Close(w);
}

// Prompts that run `whileShown` while the hand-over box is read.
class HandOverPrompts : public plat::ui::ScriptedPrompts {
 public:
  void Info(const QString& text, const QString& title) override {
    if (text == kUpgradeHandOverText && whileShown) whileShown();
    ScriptedPrompts::Info(text, title);
  }
  std::function<void()> whileShown;
};

// The downloaded upgrader removed, or another file renamed over it, while the
// operator reads that the program closes for the upgrade: 确定 does not close
// the program as if nothing had been downloaded; the window says what
// happened, the error log has it, and the download is offered again.
TEST_F(UpgradeWindowTest, AnUpgraderChangedWhileTheHandOverIsReadIsToldAndOfferedAgain) {
  const QByteArray program(1000, 'u');
  const struct {
    const char* what;
    std::function<void()> meanwhile;
  } cases[] = {
      {"removed", [] { ASSERT_TRUE(QFile::remove(data::UpdaterPath)); }},
      {"renamed over",
       [] {
         const QString other = data::UpdaterPath.Get() + QStringLiteral(".x");
         plat::fs::WriteWholeFile(other, "#!/bin/sh\necho other\n");
         ASSERT_EQ(
             ::rename(QFile::encodeName(other).constData(), QFile::encodeName(data::UpdaterPath).constData()),
             0);
       }},
  };
  for (const auto& c : cases) {
    ServeUpgrader(program, Sign(program));
    TFrm_PC_UpdateVer* w = Open(R"({"version":"36","title":"t","content":"c"})");
    ASSERT_EQ(w->CheckState, 2);
    auto handOver = std::make_unique<HandOverPrompts>();
    HandOverPrompts* prompts = handOver.get();
    prompts->whileShown = c.meanwhile;
    std::unique_ptr<plat::ui::Prompts> previous = plat::ui::Prompts::Install(std::move(handOver));
    prompts->ExpectInfo(kUpgradeHandOverText);
    prompts->ExpectInfo(kUpgraderChangedAfterCheck);
    w->BitBtn1Click();
    ASSERT_TRUE(WaitFor([w] { return w->FinishedDownloads() == 1; })) << c.what;
    QTest::qWait(50);
    EXPECT_EQ(prompts->Pending(), 0) << c.what;
    EXPECT_TRUE(w->isVisible()) << c.what << ": the window closed for an upgrade that cannot run";
    EXPECT_TRUE(w->BitBtn1->isEnabled()) << c.what;
    EXPECT_EQ(w->BitBtn1->text(), "立即升级(&U)") << c.what;
    QStringList logged;
    const QDir logs(core::ErrorLogFolder());
    for (const QString& name : logs.entryList({QStringLiteral("2*.txt")}, QDir::Files, QDir::Name))
      logged << testsupport::ErrorLogEntries(logs.filePath(name));
    EXPECT_TRUE(!logged.isEmpty() && logged.last().contains(QStringLiteral("[upgrade_10006]")))
        << c.what << ": " << logged.join(QLatin1Char('|')).toStdString();
    plat::ui::Prompts::Restore(std::move(previous));
    w->BitBtn2Click();
    Close(w);
  }
}

// An installation without the publisher's key cannot verify an upgrader, so it
// downloads none and offers the product's web page instead.
TEST_F(UpgradeWindowTest, WithoutAPublisherKeyNothingIsDownloadedAndTheWebPageIsOffered) {
  const QByteArray program(1000, 'u');
  ServeUpgrader(program, Sign(program));
  RecordingShell keyless{QByteArray()};
  plat::os::Shell::SetInstance(&keyless);
  TFrm_PC_UpdateVer* w = Open(R"({"version":"36","title":"t","content":"c"})");
  ASSERT_EQ(w->CheckState, 2);
  Prompts().ExpectQuestion(kUpgradeCannotVerify, plat::ui::Answer::No);
  Prompts().ExpectQuestion(kUpgradeCannotVerify, plat::ui::Answer::Yes);
  w->BitBtn1Click();
  w->BitBtn1Click();
  QTest::qWait(100);
  EXPECT_EQ(w->FinishedDownloads(), 0);
  EXPECT_FALSE(UpgraderKept());
  EXPECT_TRUE(data::UpgradeCancelled) << "no upgrade is under way";
  EXPECT_EQ(w->LB_Msg->text(), "    本软件无法校验升级程序，请到官方网站下载新版本！");
  EXPECT_EQ(keyless.opened, QStringList({core::WebsiteUrl}));
  logtest::SaveShot(w, QStringLiteral("update-nokey"));
  Close(w);
  plat::os::Shell::SetInstance(m_shell.get());
}

// An install folder the current user cannot write (a system-wide install run
// from a cashier's own account): said before anything is downloaded, with what
// to do, and nothing is fetched.
TEST_F(UpgradeWindowTest, AnInstallFolderThatTakesNoWriteIsNamedBeforeTheDownload) {
  QTemporaryDir install;
  const QString bin = install.filePath("bin");
  const QString share = install.filePath("share/zoravin-cashier");
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(share + "/Print"));
  EXPECT_EQ(UpgradeFolderRefusal(bin, share), QString());
  EXPECT_EQ(UpgradeFolderRefusal(bin, install.filePath("share/missing")), QString())
      << "a folder the upgrader makes counts as the one above it";
  QString refusal;
  {
    testsupport::FileWritesRefused refused;  // as a folder the user may not write
    refusal = UpgradeFolderRefusal(bin, share);
  }
  EXPECT_TRUE(refusal.startsWith(QStringLiteral("在线升级需要改写安装目录中的文件，但当前用户不能写入【") +
                                 bin + QStringLiteral("】（")))
      << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QStringLiteral("因此没有下载升级程序！"))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QStringLiteral("请用能写入安装目录的账户"))) << refusal.toStdString();

  const QByteArray program(1000, 'u');
  ServeUpgrader(program, Sign(program));
  TFrm_PC_UpdateVer* w = Open(R"({"version":"36","title":"t","content":"c"})");
  ASSERT_EQ(w->CheckState, 2);
  {
    testsupport::FileWritesRefused refused;
    Prompts().ExpectInfo(UpgradeFolderRefusal(data::InstallFolder() + "/bin", data::InstalledDataFolder()));
    w->BitBtn1Click();
  }
  QTest::qWait(100);
  EXPECT_EQ(w->FinishedDownloads(), 0);
  EXPECT_FALSE(UpgraderKept());
  EXPECT_TRUE(data::UpgradeCancelled) << "no upgrade is under way";
  EXPECT_EQ(w->LB_Msg->text(), kUpgradeFolderLine);
  EXPECT_EQ(w->BitBtn1->text(), "立即升级(&U)");

  // The folder takes writes again (the operator fixed it): the next download's
  // header no longer says the folder cannot be written.
  ServeUpgrader(program + "tampered", Sign(program));
  Prompts().ExpectInfo(kUpdateSignatureError);
  w->BitBtn1Click();
  ASSERT_TRUE(WaitFor([w] { return w->FinishedDownloads() == 1; }));
  EXPECT_EQ(w->LB_Msg->text(), QStringLiteral("    发现新版本，请您及时升级......"));
  Close(w);
}

// A temporary folder the upgrader could not unpack in (a TMPDIR with a typo,
// one every account may change): named before anything is downloaded, with
// what is wrong and what to do, and nothing is fetched; the program stays.
TEST_F(UpgradeWindowTest, ATemporaryFolderThatCannotServeIsNamedBeforeTheDownload) {
  QTemporaryDir parent;
  const QString missing = parent.filePath("tmp-typo");
  const QString open = parent.filePath("open");
  ASSERT_TRUE(QDir().mkpath(open));
  ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
  const QString advice = QStringLiteral(
      "，升级程序不能在其中解开升级文件，因此没有下载升级程序！\r\n请把环境变量 TMPDIR "
      "设为已有的、只有本账户能写入、所在各级文件夹也只有本账户或管理员能改动的文件夹（或取消该设置，使用【/"
      "tmp】），"
      "重新启动本软件后再升级！");
  const struct {
    const char* what;
    QString temp;
    QString said;
  } cases[] = {
      {"a TMPDIR that does not exist", missing,
       QStringLiteral("临时文件夹【%1】不存在").arg(missing) + advice},
      {"a TMPDIR open to every account", open,
       QStringLiteral("临时文件夹【%1】（属于账户【%2】，权限 rwxrwxrwx）其他账户也可以改动")
               .arg(open, QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)) +
           advice},
  };
  const QByteArray program(1000, 'u');
  ServeUpgrader(program, Sign(program));
  TFrm_PC_UpdateVer* w = Open(R"({"version":"36","title":"t","content":"c"})");
  ASSERT_EQ(w->CheckState, 2);
  const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray savedTemp = qgetenv("TMPDIR");
  for (const auto& c : cases) {
    qputenv("TMPDIR", QFile::encodeName(c.temp));
    Prompts().ExpectInfo(c.said);
    w->BitBtn1Click();
    hadTemp ? qputenv("TMPDIR", savedTemp) : qunsetenv("TMPDIR");
    QTest::qWait(100);
    EXPECT_EQ(w->FinishedDownloads(), 0) << c.what;
    EXPECT_FALSE(UpgraderKept()) << c.what;
    EXPECT_TRUE(data::UpgradeCancelled) << c.what << ": no upgrade is under way";
    EXPECT_EQ(w->LB_Msg->text(), kUpgradeTempFolderLine) << c.what;
    EXPECT_EQ(w->BitBtn1->text(), "立即升级(&U)") << c.what;
  }
  Close(w);
}

TEST_F(UpgradeWindowTest, LeavingStopsTheUpgrade) {
  TFrm_PC_UpdateVer* w = Open(R"({"version":"36","title":"t","content":"c"})");
  data::UpgradeCancelled = false;
  w->BitBtn2Click();
  EXPECT_TRUE(data::UpgradeCancelled);
  EXPECT_FALSE(w->isVisible());
  Close(w);
}

TEST_F(UpgradeWindowTest, ReleaseNotesMarkHeadingsAndOpenOnlyWebLinks) {
  QTextBrowser view;
  const auto boldRuns = [&view] {
    QStringList runs;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().fontWeight() == QFont::Bold) runs << it.fragment().text();
      }
    }
    return runs;
  };
  struct Case {
    const char* notes;
    QStringList bold;
  } const cases[] = {
      {"增加：\n一\n修正：\n二\n优化：\n三", {"增加：", "修正：", "优化："}},
      {"增加：\n一\n增加：\n二", {"增加："}},
      {"V27正式版发布！\n更多内容如下", {"V27正式版发布！", "更多内容"}},  // 14 characters run on
      {"未知", {"未知"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    FormatReleaseNotes(&view, QString::fromUtf8(c.notes));
    EXPECT_EQ(boldRuns(), c.bold) << c.notes;
    EXPECT_EQ(view.textCursor().position(), 0);
  }
  FormatReleaseNotes(&view, "详见 https://www.zoravin.com/notes 页面");
  bool linked = false;
  for (auto it = view.document()->begin().begin(); !it.atEnd(); ++it) {
    if (it.fragment().charFormat().anchorHref() == "https://www.zoravin.com/notes") linked = true;
  }
  EXPECT_TRUE(linked);

  TFrm_PC_UpdateVer::LB_ContentLinkClick(QUrl("file:///bin/sh"));
  TFrm_PC_UpdateVer::LB_ContentLinkClick(QUrl("javascript:alert(1)"));
  TFrm_PC_UpdateVer::LB_ContentLinkClick(QUrl("https://www.zoravin.com/notes"));
  EXPECT_EQ(m_shell->opened, QStringList({"https://www.zoravin.com/notes"}));
}

}  // namespace
