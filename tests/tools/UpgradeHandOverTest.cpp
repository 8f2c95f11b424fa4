// The online upgrade from end to end, across the end of the program: a program
// process (this test program started again in the program's role) finds a
// newer version on a real local HTTPS server, downloads the upgrader and its
// signature with progress, closes its windows, exits without its question, and
// the upgrader, verified against the publisher key of install.ini, runs once
// that process has ended.
#include <openssl/evp.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/db/ConnectionPool.h"
#include "platform/net/LocalFileServer.h"
#include "platform/ui/ScriptedPrompts.h"
#include "shell/ShellRegistration.h"
#include "shell/TFrm_Main.h"
#include "shell/VersionCheck.h"
#include "support/InstalledProgramTest.h"
#include "support/TempAppDir.h"
#include "tools/Registration.h"
#include "tools/TFrm_PC_UpdateVer.h"
#include "tools/UpgradeDownload.h"

namespace {

const char* const kServerEnv = "UPGRADE_HANDOVER_SERVER";
const char* const kCaEnv = "UPGRADE_HANDOVER_CA";
const char* const kInstallEnv = "UPGRADE_HANDOVER_INSTALL";

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

QByteArray RawPublicKey(EVP_PKEY* key) {
  QByteArray raw(32, Qt::Uninitialized);
  size_t len = 32;
  EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len);
  return raw;
}

QByteArray Sign(EVP_PKEY* key, const QByteArray& data) {
  QByteArray sig(64, Qt::Uninitialized);
  size_t len = 64;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                 reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
  EVP_MD_CTX_free(ctx);
  return sig;
}

// An install folder's data: the build's factory files and an install.ini that
// names the publisher key.
void MakeInstallData(const QString& folder, const QByteArray& publicKey) {
  QDir().mkpath(folder);
  const QDir factory(testsupport::FactoryDir());
  for (const QString& name : factory.entryList(QDir::Files)) {
    QFile::copy(factory.filePath(name), folder + "/" + name);
  }
  QFile ini(folder + "/install.ini");
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QByteArray text = ini.readAll();
  ini.close();
  text.replace("UpgradePublicKey=\n", "UpgradePublicKey=" + publicKey.toBase64() + "\n");
  ASSERT_TRUE(text.contains(publicKey.toBase64()));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(text);
}

// A test upgrader: notes when it starts, whether the program it was handed
// over from still runs, and when that program has ended.
QByteArray MarkerUpgrader(const QString& marker) {
  return QStringLiteral(
             "#!/bin/sh\n"
             "m='%1'\n"
             "echo \"start $(date +%s%N) pid=$ZORAVIN_PROGRAM_PID folder=$1\" >> \"$m\"\n"
             "i=0\n"
             "while kill -0 \"$ZORAVIN_PROGRAM_PID\" 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; "
             "i=$((i+1)); done\n"
             "if kill -0 \"$ZORAVIN_PROGRAM_PID\" 2>/dev/null; then echo 'program still running' >> \"$m\"; "
             "else echo \"program ended $(date +%s%N)\" >> \"$m\"; fi\n"
             "echo 'upgrader done'\n")
      .arg(marker)
      .toUtf8();
}

// The program's side, started by the test below: the real main window and
// update window of a program folder whose installation trusts the test's key.
class UpgradeHandOverProgram : public testsupport::InstalledProgramTest {
 public:
  UpgradeHandOverProgram() : InstalledProgramTest(QStringLiteral("handover")) {}

 protected:
  void BeforePoolOpens() override {
    if (!qEnvironmentVariableIsEmpty(kInstallEnv)) data::SetInstallDataDir(qEnvironmentVariable(kInstallEnv));
  }
  void TearDown() override {
    InstalledProgramTest::TearDown();
    data::SetInstallDataDir(testsupport::FactoryDir());
  }
};

TEST_F(UpgradeHandOverProgram, DownloadsTheUpgraderAndExits) {
  if (qEnvironmentVariableIsEmpty(kServerEnv)) {
    GTEST_SKIP() << "runs as the program of TheUpgraderRunsOnceTheProgramHasEnded";
  }
  const QString base = qEnvironmentVariable(kServerEnv);
  plat::ui::ScriptedPrompts::Scope prompts;  // any other box fails the run
  prompts->OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
  // The one box: the program closes for the upgrade and comes back after it.
  prompts->ExpectInfo(tools::kUpgradeHandOverText);
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  auto dm = std::make_unique<data::TClt_DM1>();
  data::UpdateInfoUrl = base + "/c/clt.ini";
  data::UpdateUrl = base + "/c/" + data::kUpgraderFileName;
  tools::SetUpgradeCaBundle(qEnvironmentVariable(kCaEnv));
  shell::SetVersionCheckCaBundle(qEnvironmentVariable(kCaEnv));
  shell::RegisterShell();
  tools::RegisterWindows();

  auto* main = new shell::TFrm_Main;
  main->show();
  int progressSteps = 0;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* update = qobject_cast<tools::TFrm_PC_UpdateVer*>(w);
      if (update == nullptr || !update->isVisible() || update->property("driven").toBool()) continue;
      if (update->FinishedChecks() < 1) continue;
      update->setProperty("driven", true);
      EXPECT_EQ(update->CheckState, 2);
      QObject::connect(update->PB_Progress, &QProgressBar::valueChanged, [&] { ++progressSteps; });
      update->BitBtn1->click();
    }
  });
  driver.start();
  QTimer::singleShot(200, main, [main] { main->B_M_UpdateClick(); });
  // The exit ends this loop as it ends the program's; a run that does not end
  // is cut off and fails.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] {
    ADD_FAILURE() << "the program did not exit";
    QCoreApplication::exit(3);
  });
  limit.start(60000);
  QCoreApplication::exec();
  EXPECT_TRUE(limit.isActive());
  driver.stop();
  printf("progress steps: %d\n", progressSteps);
  fflush(stdout);
  EXPECT_GT(progressSteps, 0);
  EXPECT_TRUE(QFile::exists(data::UpdaterPath.Get()));
  delete main;
  dm.reset();
}

TEST(UpgradeHandOver, TheUpgraderRunsOnceTheProgramHasEnded) {
  nettest::LocalFileServer server;
  ASSERT_FALSE(server.BaseUrl().isEmpty());
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  QTemporaryDir work;
  const QString install = work.filePath("install");
  MakeInstallData(install, RawPublicKey(key.get()));
  const QString marker = work.filePath("marker.txt");
  // Large enough to arrive in several blocks.
  const QByteArray upgrader = MarkerUpgrader(marker) + "#" + QByteArray(400000, 'x') + "\n";
  server.Serve("/c/clt.ini", R"({"version":"36","title":"2026121701","content":"修正：\n在线升级"})");
  server.Serve(QStringLiteral("/c/") + data::kUpgraderFileName, upgrader);
  server.Serve(QStringLiteral("/c/") + data::kUpgraderFileName + ".sig", Sign(key.get(), upgrader));

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kServerEnv, server.BaseUrl());
  env.insert(kCaEnv, server.CaBundle());
  env.insert(kInstallEnv, install);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=UpgradeHandOverProgram.DownloadsTheUpgraderAndExits"});
  ASSERT_TRUE(program.waitForStarted());
  const qint64 pid = program.processId();
  ASSERT_TRUE(program.waitForFinished(120000));
  const QString output = QString::fromUtf8(program.readAll());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

  QString lines;
  for (int i = 0; i < 200 && !lines.contains("program "); ++i) {
    QTest::qWait(50);
    QFile file(marker);
    if (file.open(QIODevice::ReadOnly)) lines = QString::fromUtf8(file.readAll());
  }
  EXPECT_TRUE(lines.startsWith(QStringLiteral("start ")) && lines.contains(QStringLiteral("program ended")))
      << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("pid=%1 ").arg(pid))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("folder=") + data::InstallFolder() + "\n"))
      << lines.toStdString();
}

}  // namespace
