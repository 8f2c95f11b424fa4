// An erase killed with SIGKILL in a real child process leaves the data file
// either as it was or fully erased, never half of each.
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "MaintenanceFixture.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "platform/db/ConnectionPool.h"
#include "tools/DataMaintenance.h"

namespace maintenancetest {
namespace {

// The parent passes the child its orders in these variables; the first one also tells the child
// that it is one.
const char kDataVar[] = "MAINTENANCE_KILL_DATA";
const char kStageVar[] = "MAINTENANCE_KILL_STAGE";
const char kMarkerVar[] = "MAINTENANCE_KILL_MARKER";

// Says where it stands, then waits to be killed.
[[noreturn]] void SignalAndWait(const QString& marker) {
  // The parent looks only for the file's existence, so it stays empty.
  QFile file(marker);
  file.open(QIODevice::WriteOnly);
  file.close();
  // Longer than the parent's 30-second wait. _Exit then ends the process without running
  // destructors, so no cleanup code touches the transaction.
  QThread::sleep(60);
  std::_Exit(3);
}

// Child side: runs the business erase on the parent's file and stops where
// the parent asked, inside the transaction or just after the commit.
TEST(MaintenanceKillChild, RunsTheEraseUntilKilled) {
  if (qEnvironmentVariableIsEmpty(kDataVar)) GTEST_SKIP() << "runs only as the child of the kill test";
  core::DbPoolName = QStringLiteral("kill_Pool_Clt_DBName");
  plat::db::ConnectionPool::instance().AddDefinition(core::DbPoolName, qEnvironmentVariable(kDataVar),
                                                     testsupport::FactoryPassword(), false);
  const QString stage = qEnvironmentVariable(kStageVar);
  const QString marker = qEnvironmentVariable(kMarkerVar);
  tools::MaintenanceOptions options;
  options.tableDone = [&](const QString& table) {
    // The hook runs before the commit, so the erase of ss_sale is still uncommitted when the kill
    // comes.
    if (stage == QLatin1String("inside") && table == QLatin1String("ss_sale")) SignalAndWait(marker);
  };
  options.committed = [&] {
    if (stage == QLatin1String("committed")) SignalAndWait(marker);
  };
  tools::RunDataMaintenance(tools::kEraseBusiness, options);
  // Reached if the asked stage never came up; the child then ends, and the parent stops waiting
  // without a marker.
  ADD_FAILURE() << "the erase ran to its end without stopping";
}

TEST_F(MaintenanceTest, AKilledEraseLeavesTheOldDataOrTheErasedStateNeverAMix) {
  AddBusinessRows();
  // One string for the whole state: with two accounts at 500 its last part is 1000.0 before the
  // erase and 0.0 after it.
  const QString stateSql = QStringLiteral(
      "select (select count(*) from ss_sale)||'/'||(select count(*) from ss_invoicebill)||'/'||"
      "(select count(*) from aa_picfile)||'/'||(select count(*) from xt_log)||'/'||"
      "(select sum(qc_amt) from aa_chargeaccount)");
  const QString old = Rows(stateSql).value(0);
  struct Case {
    const char* stage;
    bool erased;
  };
  const QString dataFile = m_app->DataFile();
  // The order matters: the kill inside the transaction must leave the old data, which the
  // committed case then erases.
  for (const Case& c : {Case{"inside", false}, Case{"committed", true}}) {
    SCOPED_TRACE(c.stage);
    // One marker per stage, or the first case's file would end the second wait at once.
    const QString marker = m_app->FilePath(QStringLiteral("marker_") + QString::fromLatin1(c.stage));
    plat::db::ConnectionPool::instance().RemoveAllDefinitions();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDataVar), dataFile);
    env.insert(QString::fromLatin1(kStageVar), QString::fromLatin1(c.stage));
    env.insert(QString::fromLatin1(kMarkerVar), marker);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MaintenanceKillChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QDeadlineTimer deadline(30000);
    // Ends on the marker, after 30 seconds, or as soon as the child is gone.
    while (!QFile::exists(marker) && !deadline.hasExpired() && child.state() == QProcess::Running) {
      QThread::msleep(20);
    }
    ASSERT_TRUE(QFile::exists(marker)) << child.readAllStandardOutput().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    // Shows that the signal ended the child; its own exit with code 3 would be a normal exit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // SQLite recovers the file when it is next used: uncommitted changes are dropped, committed
    // ones stay.
    data::OpenConnectionPool();
    const QString state = Rows(stateSql).value(0);
    EXPECT_EQ(state, c.erased ? QStringLiteral("0/0/0/0/0.0") : old);
    // The business erase leaves the companies alone, so the one added row must survive both kills.
    EXPECT_EQ(Count(QStringLiteral("aa_company")), 1);
  }
}

}  // namespace
}  // namespace maintenancetest
