// The check of every page after the login and the rule that keeps a restore,
// a compaction and the data initialisation off a book another program holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <memory>

#include "DataFixture.h"
#include "core/Globals.h"
#include "data/BookCheck.h"
#include "data/ConnectionDefinitions.h"
#include "data/DataCompaction.h"
#include "data/InstallSettings.h"
#include "data/PlannerStatistics.h"
#include "platform/db/BookHolders.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Files.h"
#include "support/BookHolder.h"
#include "support/ChildEnd.h"
#include "support/KillAtSync.h"
#include "support/PageSizeCopy.h"

namespace {

class BookCheck : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    QStringList statements;
    for (int i = 1; i <= 2000; ++i) {
      statements << QStringLiteral(
                        "insert into xt_log(logid,op_name,opdate,opcontent) values(%1,'管理员',"
                        "'2024-03-05 09:00:00','%2')")
                        .arg(i)
                        .arg(QString(100, QLatin1Char('x')));
    }
    ExecData(statements);
    // As the book lies with no program running.
    plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  void TearDown() override {
    plat::db::ClearWriteRefusals();
    DataTest::TearDown();
  }
  // Overwrites one page near the end of the book, where the log rows lie.
  void DamageAPage() {
    const QString path = data::DataFilePath();
    const qint64 pages = QFileInfo(path).size() / 4096;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((pages - 3) * 4096));
    file.write(QByteArray(4096, '\x33'));
  }
  // The cause a save answers with, "" when it went through.
  QString SaveFailure() {
    try {
      ExecData({QStringLiteral("update xt_log set opcontent='y' where logid=1")});
      return QString();
    } catch (const std::exception& e) {
      const QString cause = plat::db::StorageFailureCause(e);
      return cause.isEmpty() ? QStringLiteral("not refused: ") + QString::fromUtf8(e.what()) : cause;
    }
  }
};

TEST_F(BookCheck, ADamagedPageIsSaidLoggedAndTheBookTakesNoMoreSaves) {
  DamageAPage();
  // What the start looks at still passes: only the check of every page finds it.
  bool damaged = true;
  EXPECT_EQ(data::DataFileStartFailure(damaged), QString());
  ASSERT_EQ(SaveFailure(), QString()) << "the damage goes unseen until the pages are read";
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  plat::db::ConnectionPool::instance().SetActive(true);

  const QString told = data::CheckDataFilePages();
  EXPECT_TRUE(told.startsWith(QStringLiteral("数据检查发现数据文件已损坏："))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("“数据恢复”从“自动备份数据”")));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[Main_10003]"))) << log[0].toStdString();

  const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
  EXPECT_EQ(SaveFailure(), data::DamagedBookRefusal());
  // The planner statistics leave it alone too.
  EXPECT_FALSE(data::PlannerStatistics::Ensure());
  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  plat::db::ConnectionPool::instance().SetActive(true);
  EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
}

TEST_F(BookCheck, ASoundBookPassesAndAStoppedCheckSaysNothing) {
  EXPECT_EQ(data::CheckDataFilePages(), QString());
  DamageAPage();
  EXPECT_EQ(data::CheckDataFilePages([] { return true; }), QString());
  EXPECT_EQ(SaveFailure(), QString());
  EXPECT_TRUE(LogEntries().isEmpty());
}

// A book in rollback-journal mode (as an earlier version left it) killed in
// its first read-write open, while the engine switches it to WAL: a -journal
// lies beside it, hot from the second flush on. The start rolls it back and
// passes; the operator never reads that the engine is missing.
TEST_F(BookCheck, AHotJournalBesideTheBookIsRolledBackAtTheStart) {
  const QString path = data::DataFilePath();
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  int journals = 0;
  for (int n = 1; n < 20 && !HasFailure(); ++n) {
    SCOPED_TRACE("flush " + std::to_string(n));
    testsupport::RewriteAtPageSize(path, data::DatabasePassword(), plat::db::kNewFilePageSize);
    const std::string end = testsupport::RunKilledAtSync(n, [&path] {
      plat::db::CloseHandle(
          plat::db::OpenKeyedHandle(path, data::DatabasePassword(), plat::db::OpenMode::ReadWrite));
      return true;
    });
    if (end != "killed") break;
    if (QFile::exists(path + QStringLiteral("-journal"))) ++journals;
    bool damaged = true;
    EXPECT_EQ(data::DataFileStartFailure(damaged), QString());
    EXPECT_FALSE(damaged);
    plat::db::ConnectionPool::instance().SetActive(true);
    EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_log")), QStringList{"2000"});
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  }
  EXPECT_GT(journals, 0);
}

// Between the compaction's check and the copy taking the book's name, a
// program that opens the book waits; what it then answers as saved is in the
// book.
TEST_F(BookCheck, AProgramOpeningTheBookDuringACompactionWaitsAndLosesNoSave) {
  std::unique_ptr<testsupport::BookWriter> writer;
  bool heldMeanwhile = false;
  data::CompactionOptions options;
  options.onStep = [&writer, &heldMeanwhile](data::CompactionStep step) {
    if (step != data::CompactionStep::CopyWritten) return;
    writer = std::make_unique<testsupport::BookWriter>(
        data::DataFilePath(), data::DatabasePassword(),
        QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(9999,'另一个程序','之间')"));
    heldMeanwhile = writer->HeldWithin(2000);
  };
  EXPECT_EQ(data::CompactDataFile(options), data::kCompactDone);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(heldMeanwhile) << "the other program had the book open while it was replaced";
  const QString answer = writer->Result(30000);
  // The program holds the new book at once, as it held the old one: a
  // restore in another program now finds it.
  const pid_t child = fork();
  if (child == 0) _exit(plat::db::OtherProcessHolding(data::DataFilePath()) == ::getppid() ? 10 : 11);
  EXPECT_EQ(testsupport::ChildEnd(child, std::chrono::seconds(20)), "exit 10");
  const bool inBook =
      DataRows(QStringLiteral("select count(*) from xt_log where logid=9999")) == QStringList{"1"};
  EXPECT_EQ(answer == QStringLiteral("saved"), inBook) << answer.toStdString();
}

TEST_F(BookCheck, ACompactionIsRefusedWhileAnotherProgramHoldsTheBook) {
  const QByteArray before = plat::fs::ReadWholeFile(data::DataFilePath());
  testsupport::BookHolder holder(data::DataFilePath(), data::DatabasePassword());
  ASSERT_TRUE(holder.Held());
  EXPECT_EQ(data::CompactDataFile(), data::kCompactFailed);
  EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), before);
  EXPECT_TRUE(LogEntries().join(QLatin1Char('\n')).contains(QString::number(holder.Pid())));
  EXPECT_TRUE(plat::db::ConnectionPool::instance().Active());
  holder.Release();
  EXPECT_EQ(data::CompactDataFile(), data::kCompactDone);
}

}  // namespace
