// A program killed while it stores attachments: a child process saves batches
// of ten attachments again and again and is killed with SIGKILL at random
// moments; afterwards no row may be without its stored file.
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

#include "AttachFixture.h"
#include "attachments/AttachmentBatch.h"
#include "attachments/AttachmentNames.h"
#include "core/Globals.h"
#include "platform/db/ConnectionPool.h"

namespace attachtest {
namespace {

using namespace attachments;

// The child, started by the test below (disabled in ordinary runs).
TEST(AttachKillChild, DISABLED_SaveLoop) {
  const QString data = qEnvironmentVariable("ATTACH_KILL_DATA");
  ASSERT_FALSE(data.isEmpty()) << "started by AttachKill.KilledSavesLeaveNoRowWithoutItsFile";
  plat::db::ConnectionPool::instance().AddDefinition("attachkill", data, testsupport::FactoryPassword(),
                                                     false);
  core::DbPoolName = QStringLiteral("attachkill");
  core::AppBaseDir = qEnvironmentVariable("ATTACH_KILL_HOME");
  core::CurrentStaffId = 1;
  const QStringList sources = qEnvironmentVariable("ATTACH_KILL_SOURCES").split(QLatin1Char('\n'));
  for (int round = 0; round < 2000; ++round) {  // bounded: the parent kills long before
    AttachmentRows rows;
    for (const QString& source : sources) rows.push_back(NewAttachmentRow(source, 1));
    SaveAttachments(rows, {1, round + 1, round + 1}, false);
    std::printf("saved %d\n", round);
    std::fflush(stdout);
  }
}

using AttachKill = AttachTest;

TEST_F(AttachKill, KilledSavesLeaveNoRowWithoutItsFile) {
  QStringList sources;
  for (int i = 0; i < 10; ++i) {
    sources << (i % 3 == 0 ? WritePicture(QStringLiteral("p%1.png").arg(i), 600, 400)
                           : WriteSource(QStringLiteral("d%1.pdf").arg(i), QByteArray(20000 + i, 'd')));
  }
  int kills = 0;
  for (int round = 0; round < 12; ++round) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ATTACH_KILL_DATA", m_app->DataFile());
    env.insert("ATTACH_KILL_HOME", m_app->Path());
    env.insert("ATTACH_KILL_SOURCES", sources.join(QLatin1Char('\n')));
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(
        {"--gtest_also_run_disabled_tests", "--gtest_filter=AttachKillChild.DISABLED_SaveLoop"});
    child.start();
    ASSERT_TRUE(child.waitForStarted(5000));
    // The first save may take long on a loaded machine: wait for it, not for a fixed time.
    QByteArray out;
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!out.contains("saved ") && !deadline.hasExpired()) {
      child.waitForReadyRead(1000);
      out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("saved ")) << child.readAllStandardError().toStdString();
    QThread::msleep(QRandomGenerator::global()->bounded(60));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(5000));
    if (child.exitStatus() == QProcess::CrashExit) ++kills;
  }
  EXPECT_GE(kills, 10);
  EXPECT_EQ(Scalar("pragma integrity_check"), QStringLiteral("ok"));
  ASSERT_GT(Count("select count(*) from aa_picfile"), 0);
  QStringList withoutFile;
  for (const QString& name : Rows("select filename from aa_picfile")) {
    if (!Stored(name)) withoutFile << name;
  }
  EXPECT_EQ(withoutFile, QStringList());
}

}  // namespace
}  // namespace attachtest
