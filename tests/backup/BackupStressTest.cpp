// Backups taken while others write, and an exit backup killed half-way.
// The writers and the killed backup run in child processes: this test
// program started again with BACKUP_CHILD_ROLE set.
#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BackupFixture.h"
#include "backup/ExitBackup.h"
#include "backup/ManualBackup.h"
#include "bills/BillSaveRequest.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "datamodule/TClt_DM1.h"
#include "platform/archive/ZipReader.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"
#include "support/StoppingThread.h"
#include "support/TempAppDir.h"

namespace backuptest {
namespace {

const char* const kRoleVariable = "BACKUP_CHILD_ROLE";
const char* const kAppDirVariable = "BACKUP_CHILD_APPDIR";

// Saves groups of rows in a loop until it is killed.
[[noreturn]] void WriterRole(const QString& appDir) {
  sqlite3* db = plat::db::OpenKeyedHandle(appDir + QLatin1Char('/') + testsupport::DataFileName(),
                                          testsupport::FactoryPassword(), plat::db::OpenMode::ReadWrite);
  for (int group = 0;; ++group) {
    plat::db::ExecDirect(db, "BEGIN IMMEDIATE");
    for (int i = 0; i < 20; ++i) {
      plat::db::ExecDirect(db, "INSERT INTO stress(who, payload) VALUES ('process', hex(randomblob(40)))");
    }
    plat::db::ExecDirect(db, "COMMIT");
    QThread::msleep(10);  // an operator's saves, not a lock held for good
  }
}

// Makes exit backups in a loop until it is killed.
[[noreturn]] void ExitLoopRole(const QString& appDir) {
  core::AppBaseDir = appDir;
  core::DbPoolName = QStringLiteral("child_Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = QStringLiteral("child_Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = QStringLiteral("child_Pool_Clt_UpdateCfg_26.1");
  core::CurrentStaffName = QStringLiteral("出纳");
  data::SetInstallDataDir(testsupport::FactoryDir());
  data::OpenConnectionPool();
  data::BackupSettings s = DefaultSettings();
  s.BakRetentionDays = 0;
  QStringList files;
  std::atomic<bool> cancel{false};
  const QDateTime base = QDateTime::currentDateTime();
  for (int i = 0;; ++i) backup::RunExitBackup(base.addSecs(i), s, backup::TransferSet{}, files, cancel);
}

TEST(BackupChild, Role) {
  const QByteArray role = qgetenv(kRoleVariable);
  if (role.isEmpty()) GTEST_SKIP() << "runs only as a child of the stress tests";
  const QString appDir = qEnvironmentVariable(kAppDirVariable);
  try {
    if (role == "writer") WriterRole(appDir);
    if (role == "exitloop") ExitLoopRole(appDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child failed: %s\n", e.what());
    _exit(3);
  }
  _exit(2);
}

class BackupStressTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    ExecData({QStringLiteral("create table stress (id INTEGER PRIMARY KEY, who TEXT, payload TEXT)")});
  }
  void TearDown() override {
    if (m_child.state() != QProcess::NotRunning) {
      m_child.kill();
      m_child.waitForFinished(10000);
    }
    BackupTest::TearDown();
  }
  void StartChild(const char* role) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRoleVariable), QString::fromLatin1(role));
    env.insert(QString::fromLatin1(kAppDirVariable), m_app->Path());
    m_child.setProcessEnvironment(env);
    // The child ends with this program, however this program ends.
    m_child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_child.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=BackupChild.Role")});
    ASSERT_TRUE(m_child.waitForStarted(10000));
  }
  void KillChild() {
    m_child.kill();  // SIGKILL
    ASSERT_TRUE(m_child.waitForFinished(10000));
  }

  // One save of the program: twenty rows in one transaction; raises when it fails.
  static void SaveTwentyRows() {
    plat::db::Connection connection(core::DbPoolName);
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query insert(connection);
    insert.SetSQL(QStringLiteral("INSERT INTO stress(who, payload) VALUES ('thread', hex(randomblob(40)))"));
    for (int i = 0; i < 20; ++i) insert.ExecSQL();
    transaction.Commit();
  }

  QProcess m_child;
};

TEST_F(BackupStressTest, EveryBackupTakenDuringSavesIsASoundDatabase) {
  StartChild("writer");
  std::atomic<bool> stop{false};
  testsupport::StoppingThread writer(stop, [&stop] {
    while (!stop) {
      try {
        SaveTwentyRows();
      } catch (const std::exception&) {
      }
      QThread::msleep(10);
    }
  });
  int previous = -1;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const QString path = m_scratch.filePath(QStringLiteral("backup%1.zip").arg(i));
    const backup::ManualBackupResult result = RunManualBackup(
        path, m_now.addSecs(i), DefaultSettings(), backup::TransferSet{}, m_transferFiles, m_cancel);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    const QString count = CheckStagedDataFile(path, QStringLiteral("select count(*) from stress"));
    bool numeric = false;
    const int rows = count.toInt(&numeric);
    ASSERT_TRUE(numeric) << count.toStdString();
    EXPECT_EQ(rows % 20, 0) << "a snapshot holds whole saves only";
    EXPECT_GE(rows, previous);
    previous = rows;
  }
  writer.Join();
  KillChild();
  EXPECT_GT(previous, 0);
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog")), QStringList{"20"});
}

// Four writer threads of the program and another process saving back to
// back: every backup writes its archive and its log row (the row takes the
// backup's turn at the lock), and every save gets the lock in its turn.
TEST_F(BackupStressTest, BackupsUnderSteadySavesAreAllLoggedAndNoSaveIsPassedOver) {
  StartChild("writer");
  std::atomic<bool> stop{false};
  std::atomic<int> saved{0};
  std::vector<std::string> failures;
  std::mutex failuresMutex;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&] {
      while (!stop) {
        try {
          SaveTwentyRows();
          ++saved;
        } catch (const std::exception& e) {
          std::lock_guard<std::mutex> lock(failuresMutex);
          failures.push_back(e.what());
        }
      }
    });
  }
  struct Join {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    ~Join() {
      stop = true;
      for (std::thread& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } join{stop, writers};
  constexpr int kBackups = 12;
  for (int i = 0; i < kBackups; ++i) {
    SCOPED_TRACE(i);
    const int before = saved;
    const QString path = m_scratch.filePath(QStringLiteral("steady%1.zip").arg(i));
    const backup::ManualBackupResult result = RunManualBackup(
        path, m_now.addSecs(i), DefaultSettings(), backup::TransferSet{}, m_transferFiles, m_cancel);
    EXPECT_TRUE(result.ok) << result.Text().toStdString();
    while (saved < before + 4) QThread::msleep(1);  // the writers went on
  }
  stop = true;
  for (std::thread& t : writers) t.join();
  KillChild();
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog")),
            QStringList{QString::number(kBackups)});
  EXPECT_TRUE(failures.empty()) << failures.size() << " saves failed, the first: " << failures.front();
}

// Bills saved by the program's own save on another thread while backups run:
// every archive holds a sound data file whose bills are whole (each with its
// operation-log row, the bill counter past every key), and no save failed.
TEST_F(BackupStressTest, BackupsTakenWhileBillsAreSavedHoldWholeBills) {
  std::atomic<bool> stop{false};
  std::atomic<int> saved{0};
  std::atomic<int> failed{0};
  testsupport::StoppingThread saver(stop, [&] {
    for (int i = 1; !stop; ++i) {
      bills::BillSave save;
      save.bill.billDate = save.bill.actDate = QDate(2024, 3, 5);
      save.bill.billCode = QStringLiteral("SR-%1").arg(i);
      save.bill.companyName = QStringLiteral("甲公司");
      save.bill.categoryName = QStringLiteral("销售收入");
      save.bill.accountName = QStringLiteral("现金");
      save.bill.amount = i;
      save.operatorName = QStringLiteral("出纳");
      if (bills::SaveSaleBill(save).reply.isEmpty()) {
        ++saved;
      } else {
        ++failed;
      }
      QThread::msleep(5);
    }
  });
  const QString probe = QStringLiteral(
      "select (select count(*) from ss_sale) || ',' ||"
      " (select count(*) from ss_sale s where (select count(*) from xt_log l where l.billid = s.saleid) = 1)"
      " || ',' || (select count(*) from ss_sale where saleid > (select maxkey from xt_tablekey"
      " where tablename = 'ss_sale'))");
  QStringList found;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    while (saved < 10 * (i + 1) && failed == 0) QThread::msleep(5);
    const QString path = m_scratch.filePath(QStringLiteral("bills%1.zip").arg(i));
    const backup::ManualBackupResult result = RunManualBackup(
        path, m_now.addSecs(i), DefaultSettings(), backup::TransferSet{}, m_transferFiles, m_cancel);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    const QStringList counts = CheckStagedDataFile(path, probe).split(QLatin1Char(','));
    ASSERT_EQ(counts.size(), 3) << counts.join(',').toStdString();
    EXPECT_GT(counts[0].toInt(), 0);
    EXPECT_EQ(counts[1], counts[0]) << "every bill has its log row";
    EXPECT_EQ(counts[2], QStringLiteral("0")) << "the bill counter is past every key";
    found << counts[0];
  }
  saver.Join();
  EXPECT_EQ(failed, 0) << "a save during a backup waits, it does not fail";
  EXPECT_NE(found.first(), found.last()) << "the saves went on between the backups";
}

// A reader that keeps an old view leaves committed saves in the log: the
// backup copies the log with the file, and its archive holds those saves too.
TEST_F(BackupStressTest, SavesThatAReaderKeepsInTheLogAreInTheArchive) {
  ExecData({QStringLiteral("insert into stress(who, payload) values ('before', 'x')")});
  plat::db::Connection reader(core::DbPoolName);
  plat::db::ExecDirect(reader.Handle(), "BEGIN");
  plat::db::ExecDirect(reader.Handle(), "select count(*) from stress");
  ExecData(
      {QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<500) "
                      "insert into stress(who, payload) select 'after', hex(randomblob(200)) from n")});
  const QString path = m_scratch.filePath(QStringLiteral("held.zip"));
  const backup::ManualBackupResult result =
      RunManualBackup(path, m_now, DefaultSettings(), backup::TransferSet{}, m_transferFiles, m_cancel);
  plat::db::ExecDirect(reader.Handle(), "COMMIT");
  ASSERT_TRUE(result.ok) << result.reason.toStdString();
  EXPECT_EQ(CheckStagedDataFile(path, QStringLiteral("select count(*) from stress")), QStringLiteral("501"));
}

TEST_F(BackupStressTest, KilledExitBackupLeavesTheDataSoundAndNoRowForAnIncompleteArchive) {
  // Enough data that a backup takes a while.
  ExecData(
      {QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<6000) "
                      "insert into stress(who, payload) select 'seed', hex(randomblob(400)) from n")});
  const QStringList before = DataRows(QStringLiteral("select count(*), sum(length(payload)) from stress"));
  QElapsedTimer budget;
  budget.start();
  for (int round = 0; round < 8 && budget.elapsed() < 60000; ++round) {
    StartChild("exitloop");
    // Early kills land in the child's start or the snapshot, later ones in any step of a run.
    QThread::msleep(300 + round * 350 + QRandomGenerator::global()->bounded(300));
    KillChild();
  }
  // On a loaded machine no run may have come to its end yet: one more is let
  // finish a backup before it is killed, so there is a logged archive to check.
  if (DataRows(QStringLiteral("select count(*) from xt_baklog")) == QStringList{"0"}) {
    StartChild("exitloop");
    QElapsedTimer wait;
    wait.start();
    while (DataRows(QStringLiteral("select count(*) from xt_baklog")) == QStringList{"0"} &&
           wait.elapsed() < 180000) {
      QThread::msleep(200);
    }
    KillChild();
  }
  // The data file: sound and unchanged but for the log rows.
  EXPECT_EQ(DataRows(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
  EXPECT_EQ(DataRows(QStringLiteral("select count(*), sum(length(payload)) from stress")), before);
  // Every logged archive is complete and holds a sound data file.
  const QStringList logged = DataRows(QStringLiteral("select bakfile from xt_baklog"));
  EXPECT_FALSE(logged.isEmpty()) << "no run of the child came to its end";
  for (const QString& archive : logged) {
    SCOPED_TRACE(archive.toStdString());
    ASSERT_TRUE(plat::archive::ZipReader::IsValid(archive));
    EXPECT_EQ(CheckStagedDataFile(archive, QStringLiteral("select count(*) from stress")),
              before.value(0).section(',', 0, 0));
  }
  // Archives without a row may exist (killed between the archive and the row), but no partial .zip.
  for (const QString& name :
       QDir(AppPath(QStringLiteral("自动备份数据"))).entryList({QStringLiteral("*.zip")}, QDir::Files)) {
    EXPECT_TRUE(plat::archive::ZipReader::IsValid(AppPath(QStringLiteral("自动备份数据/")) + name))
        << name.toStdString();
  }
  // What a killed run was writing stays under a temporary name until the next start removes it.
  { data::TClt_DM1 dm; }
  EXPECT_EQ(QDir(AppPath(QStringLiteral("自动备份数据")))
                .entryList({QStringLiteral("*.zoravin-partial*")}, QDir::Files),
            QStringList());
}

}  // namespace
}  // namespace backuptest
