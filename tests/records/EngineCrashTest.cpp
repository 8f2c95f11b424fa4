// A program killed in the middle of saving: a child process saves bills with
// attachments in a loop and prints each reply; it is killed with SIGKILL at
// random moments, again and again, and the data file must stay whole.
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <cstdio>

#include "EngineFixture.h"
#include "core/Globals.h"
#include "platform/db/ConnectionPool.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"

namespace enginetest {
namespace {

using records::SaveRequestBuilder;

// The child, started by the test below (disabled in ordinary runs).
TEST(EngineCrashChild, DISABLED_SaveLoop) {
  const QString data = qEnvironmentVariable("ENGINE_CRASH_DATA");
  ASSERT_FALSE(data.isEmpty()) << "started by EngineCrash.KilledSavesLeaveAWholeFile";
  plat::db::ConnectionPool::instance().AddDefinition("crashchild", data, testsupport::FactoryPassword(),
                                                     false);
  core::DbPoolName = QStringLiteral("crashchild");
  core::AppBaseDir = qEnvironmentVariable("ENGINE_CRASH_HOME");
  core::CurrentStaffName = QStringLiteral("管理员");
  const QString source = qEnvironmentVariable("ENGINE_CRASH_SOURCE");
  const QString tag = QString::number(QCoreApplication::applicationPid());
  for (int n = 0; n < 5000; ++n) {  // bounded: the parent kills long before
    const BillFields f = NewBillFields(QStringLiteral("子进程"), n);
    const QString code = QStringLiteral("C%1-%2").arg(tag).arg(n);
    const records::SaveReply reply =
        records::ExecuteSave(SaveRequestBuilder::Bill(0)
                                 .Insert(f.fields, f.values, code)
                                 .AddAttachment({QStringLiteral("%1.txt").arg(code), source})
                                 .Build());
    if (reply.Saved()) std::printf("saved %d %s\n", reply.m_pkid, qPrintable(reply.m_billcode));
    std::fflush(stdout);
  }
}

using EngineCrash = EngineTest;

TEST_F(EngineCrash, KilledSavesLeaveAWholeFile) {
  const QString source = WriteSource("a.txt", "attachment");
  constexpr int kKills = 22;
  QHash<int, QString> printed;  // saleid -> code, as the children printed them
  int kills = 0;
  for (int round = 0; round < kKills; ++round) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ENGINE_CRASH_DATA", m_app->DataFile());
    env.insert("ENGINE_CRASH_HOME", m_app->Path());
    env.insert("ENGINE_CRASH_SOURCE", source);
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(
        {"--gtest_also_run_disabled_tests", "--gtest_filter=EngineCrashChild.DISABLED_SaveLoop"});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    ASSERT_TRUE(child.waitForStarted(5000));
    QByteArray out;
    while (!out.contains("saved ") && child.waitForReadyRead(5000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("saved ")) << child.readAllStandardError().toStdString();
    QThread::msleep(QRandomGenerator::global()->bounded(40));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(5000));
    if (child.exitStatus() == QProcess::CrashExit) ++kills;
    out += child.readAllStandardOutput();
    for (const QByteArray& line : out.split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() == 3 && parts[0] == "saved")
        printed.insert(parts[1].toInt(), QString::fromUtf8(parts[2]));
    }
  }
  EXPECT_GE(kills, 20);
  ASSERT_FALSE(printed.isEmpty());

  EXPECT_EQ(Scalar("pragma integrity_check"), QStringLiteral("ok"));
  // Every reply a child printed is stored, under its code.
  QStringList missing;
  for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
    if (Scalar(QStringLiteral("select billcode from ss_sale where saleid=%1").arg(it.key())) != it.value()) {
      missing << it.value();
    }
  }
  EXPECT_EQ(missing, QStringList());
  // No bill without its log row and attachment row, no attachment or log row without its bill.
  EXPECT_EQ(
      Scalar("select count(*) from ss_sale s where not exists(select 1 from xt_log l where l.billid=s.saleid)"
             " or not exists(select 1 from aa_picfile p where p.refermasterid=s.saleid)"),
      QStringLiteral("0"));
  EXPECT_EQ(Scalar("select count(*) from aa_picfile p where not exists(select 1 from ss_sale s where "
                   "s.saleid=p.refermasterid)"),
            QStringLiteral("0"));
  EXPECT_EQ(
      Scalar(
          "select count(*) from xt_log l where not exists(select 1 from ss_sale s where s.saleid=l.billid)"),
      QStringLiteral("0"));
  // No counter behind the highest key it handed out.
  const QString keys[][2] = {{"ss_sale", "saleid"}, {"aa_picfile", "picfileid"}, {"xt_log", "logid"}};
  for (const auto& key : keys) {
    EXPECT_GE(MaxKey(key[0]), Scalar(QStringLiteral("select max(%1) from %2").arg(key[1], key[0])).toInt())
        << key[0].toStdString();
  }
  EXPECT_GE(Count("ss_sale"), printed.size());
}

}  // namespace
}  // namespace enginetest
