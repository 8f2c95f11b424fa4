// A failed statement ends only itself, unless the engine rolled the whole
// transaction back; then EnsureStillInTransaction reports it.
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "DbFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"
#include "support/BookHolder.h"
#include "support/BookLockInChild.h"

namespace dbtest {
namespace {

using plat::DbError;
using plat::db::Connection;
using plat::db::Query;
using plat::db::TransactionGuard;

class TransactionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Exec(
        QStringLiteral("CREATE TABLE g (v INTEGER CHECK (v < 100));"
                       "CREATE TRIGGER g_guard BEFORE INSERT ON g WHEN NEW.v < 0 BEGIN SELECT "
                       "RAISE(ROLLBACK, 'negative v'); END"));
  }
};

TEST_F(TransactionTest, SwallowedFailureKeepsOrEndsTheTransaction) {
  struct Case {
    const char* failing;
    const char* engineMessage;
    bool transactionSurvives;
  };
  const Case cases[] = {
      {"INSERT INTO g VALUES (500)", "CHECK constraint failed", true},  // only the statement is undone
      {"INSERT INTO g VALUES (-1)", "negative v", false},               // the engine rolled everything back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    Exec(QStringLiteral("DELETE FROM g"));
    Connection connection(m_def);
    {
      TransactionGuard guard(connection);
      Query q(connection);
      q.SetSQL(QStringLiteral("INSERT INTO g VALUES (1)"));
      q.ExecSQL();
      q.SetSQL(QString::fromUtf8(c.failing));
      try {
        q.ExecSQL();
        ADD_FAILURE() << "no error";
      } catch (const DbError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String(c.engineMessage))) << e.what();
      }
      if (c.transactionSurvives) {
        EXPECT_NO_THROW(connection.EnsureStillInTransaction());
        guard.Commit();
      } else {
        EXPECT_FALSE(connection.InTransaction());
        try {
          connection.EnsureStillInTransaction();
          ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
          EXPECT_TRUE(e.Message().contains(QLatin1String("negative v"))) << e.what();
        }
        EXPECT_THROW(guard.Commit(), DbError);   // nothing left to commit
        EXPECT_NO_THROW(connection.Rollback());  // tolerated
      }
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM g")), QStringList{c.transactionSurvives ? "1" : "0"});
  }
}

TEST_F(TransactionTest, TransactionsTakeTheWriteLockAtTheStart) {
  Connection writer(m_def), other(m_def);
  writer.StartTransaction();
  EXPECT_TRUE(writer.InTransaction());
  // A second writer waits for the lock at BEGIN (not on a later upgrade),
  // about five seconds (not the handle's busy limit of fifteen), and then
  // says in the operator's words why.
  other.Open();
  const auto asked = std::chrono::steady_clock::now();
  try {
    other.StartTransaction();
    ADD_FAILURE() << "the lock was taken twice";
  } catch (const DbError& e) {
    EXPECT_EQ(e.EngineCode() & 0xff, SQLITE_BUSY) << e.what();
    EXPECT_EQ(plat::db::StorageFailureCause(e),
              QStringLiteral("数据文件正忙（正在备份，或另一个程序正在保存），请稍后再试"));
  }
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_GE(waited, std::chrono::seconds(4)) << "a save gives a busy lock a few seconds";
  EXPECT_LT(waited, std::chrono::seconds(8)) << "the operator waits for the answer";
  EXPECT_FALSE(other.InTransaction());
  writer.Commit();
  EXPECT_NO_THROW(other.StartTransaction());
  other.Rollback();
}

// Another program holds the book while a save must open a new handle: for a
// replacement (its lock bytes held for writing), or with a long write of its
// own open (a repair's rewrite of the tables). The save's whole wait, the
// open included, keeps to the few seconds it promises, and the operator reads
// which program holds the book and why, as a start that meets it reads.
// Before, the open alone waited the engine's 15 s, and the text blamed a
// backup or a save.
TEST_F(TransactionTest, ASaveThatMeetsAnotherProgramWaitsNoLongerThanItPromisesAndNamesIt) {
  struct Case {
    const char* name;
    bool replacing;  // else writing
    const char* told;
  };
  const Case cases[] = {
      {"replacing it", true,
       "另一个运行中的程序（进程号 %1）正在恢复、压缩或修复数据文件，请等该程序完成后再试"},
      {"writing into it", false, "另一个运行中的程序（进程号 %1）正在写入数据文件，请等该程序写完后再试"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    plat::db::ConnectionPool::instance().SetActive(true);
    std::unique_ptr<testsupport::BookLockInChild> replacing;
    std::unique_ptr<testsupport::BookHolder> writing;
    qint64 pid = 0;
    if (c.replacing) {
      replacing = std::make_unique<testsupport::BookLockInChild>(m_path);
      ASSERT_TRUE(replacing->Held());
      pid = replacing->Pid();
    } else {
      writing = std::make_unique<testsupport::BookHolder>(m_path, kPassword,
                                                          testsupport::BookHolder::Hold::Writing);
      ASSERT_TRUE(writing->Held());
      pid = writing->Pid();
    }
    QElapsedTimer timer;
    timer.start();
    QString cause;
    try {
      Connection saver(m_def);
      saver.Open();
      saver.StartTransaction();
      ADD_FAILURE() << "the save went through a held book";
    } catch (const DbError& e) {
      cause = plat::db::StorageFailureCause(e);
    }
    const qint64 waited = timer.elapsed();
    if (replacing) {
      EXPECT_EQ(replacing->End(), "exit 0");
    }
    if (writing) writing->Release();
    EXPECT_LT(waited, plat::db::kSaveWaitLimit.count() + 1500);
    EXPECT_EQ(cause, QString::fromUtf8(c.told).arg(pid));
  }
}

// One thread saves back to back, each save holding the lock a while (an
// import's rows on a slow disk): a save of another thread takes its turn
// after the save under way, instead of losing every poll to the thread that
// takes the lock again the moment it lets it go, and failing after its wait.
TEST_F(TransactionTest, AWriterSavingBackToBackLetsAnotherThreadsSaveIn) {
  std::atomic<bool> stop{false};
  std::atomic<int> rows{0};
  std::thread importer([&] {
    QElapsedTimer budget;
    budget.start();
    while (!stop && budget.elapsed() < 3 * plat::db::kSaveWaitLimit.count()) {
      Connection c(m_def);
      TransactionGuard guard(c);
      Query q(c);
      q.SetSQL(QStringLiteral("INSERT INTO g VALUES (1)"));
      q.ExecSQL();
      ::usleep(50000);
      guard.Commit();
      ++rows;
    }
  });
  while (rows < 3) ::usleep(1000);
  QString failure;
  QElapsedTimer waited;
  waited.start();
  try {
    Connection c(m_def);
    TransactionGuard guard(c);
    Query q(c);
    q.SetSQL(QStringLiteral("INSERT INTO g VALUES (2)"));
    q.ExecSQL();
    guard.Commit();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  const qint64 took = waited.elapsed();
  stop = true;
  importer.join();
  EXPECT_EQ(failure, QString());
  EXPECT_LT(took, 1500) << "it waited for more than the save under way";
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM g WHERE v = 2")), QStringList{"1"});
}

}  // namespace
}  // namespace dbtest
