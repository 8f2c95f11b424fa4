// The program as it runs for a cashier, under X: its own start-up on a fresh
// program folder, every part's windows registered as the program file does,
// and a walker that logs in as the administrator and opens and closes every
// window of the ribbon (see WindowWalker.h). The test's own entry, because the
// program makes its application object itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <iostream>

#include "WindowWalker.h"
#include "app/RunApplication.h"
#include "attachments/Registration.h"
#include "backup/Registration.h"
#include "basedata/Registration.h"
#include "bills/Registration.h"
#include "data/InstallSettings.h"
#include "platform/net/LocalFileServer.h"
#include "printing/Registration.h"
#include "reports/Registration.h"
#include "shell/ShellRegistration.h"
#include "shell/VersionCheck.h"
#include "support/ErrorLogFile.h"
#include "tools/Registration.h"

namespace {

// The walker joins the run as soon as the program has made its application object.
void StartWalker() { new walktest::WindowWalker(QCoreApplication::instance()); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWalker)

namespace walktest {
namespace {

const QString kInfoPath = QStringLiteral("/down/upload/soft/x86/26.1/c/clt.ini");

TEST(WindowWalk, EveryRibbonWindowOpensAndClosesWithoutTraces) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  // Everything the program writes stays in this test's folder.
  ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("run")));
  QFile(work.filePath(QStringLiteral("run")))
      .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("ZORAVIN_APPBASEDIR", work.filePath(QStringLiteral("data")).toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", work.filePath(QStringLiteral("run")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("home")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("config")).toLocal8Bit());
  // The update service answers that this is the current version.
  nettest::LocalFileServer updates;
  ASSERT_FALSE(updates.BaseUrl().isEmpty());
  updates.Serve(kInfoPath, R"({"version":"35","title":"2026103001","content":"修复若干问题"})");
  shell::SetVersionCheckCaBundle(updates.CaBundle());
  WindowWalker::UpdateInfoUrl() = updates.BaseUrl() + kInfoPath;
  const QByteArray factory = qgetenv("APP_FACTORY_DIR");
  data::SetInstallDataDir(factory.isEmpty() ? QStringLiteral(APP_FACTORY_DIR_DEFAULT)
                                            : QString::fromLocal8Bit(factory));

  shell::RegisterShell();
  bills::RegisterWindows();
  basedata::RegisterWindows();
  reports::RegisterWindows();
  printing::RegisterWindows();
  backup::RegisterWindows();
  attachments::RegisterWindows();
  tools::RegisterWindows();

  char name[] = "zoravin-cashier";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(app::RunApplication(1, argv), 0);

  EXPECT_TRUE(WindowWalker::ExitRequested()) << "the walk did not reach its end";
  EXPECT_GE(WindowWalker::Walked().size(), 35);
  std::cout << "walked " << WindowWalker::Walked().size()
            << " commands; closed with Esc for want of a 退出 button: "
            << ModalWatcher::WithoutExitButton().join(QStringLiteral(", ")).toStdString() << std::endl;
  const QDir log(work.filePath(QStringLiteral("data/ErrorLog")));
  for (const QString& name : log.entryList(QDir::Files)) {
    QStringList lines = testsupport::ErrorLogLines(log.filePath(name));
    for (const QString& expected : WindowWalker::ExpectedLogLines()) lines.removeOne(expected);
    if (lines.isEmpty()) continue;
    ADD_FAILURE() << "the error log after the exit:\n" << lines.join(QLatin1Char('\n')).toStdString();
  }
}

}  // namespace
}  // namespace walktest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
