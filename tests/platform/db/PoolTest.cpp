// The pool reuses physical handles, drops those of an old registration,
// cleans up what a connection leaves behind, and serves many threads at once.
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QSet>
#include <thread>

#include "DbFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/BookHolders.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeptLog.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TransactionGuard.h"

namespace dbtest {
namespace {

using plat::DbError;
using plat::db::Connection;
using plat::db::ConnectionPool;
using plat::db::PoolLimits;
using plat::db::Query;
using plat::db::TransactionGuard;

using PoolTest = DbTest;

TEST_F(PoolTest, RegisteringOpensNothingAndCheckoutsReuseOneHandle) {
  ConnectionPool& pool = ConnectionPool::instance();
  const qint64 opens = pool.OpenCount();
  const QString def = Register(FilePath(QStringLiteral("not-there.db")));  // opens nothing, fails nothing
  EXPECT_TRUE(pool.HasDefinition(def));
  EXPECT_EQ(pool.OpenCount(), opens);

  sqlite3* first = nullptr;
  for (int i = 0; i < 5; ++i) {
    Connection c(m_def);
    c.Open();
    if (!first) first = c.Handle();
    EXPECT_EQ(c.Handle(), first);
  }
  EXPECT_EQ(pool.OpenCount(), opens + 1);
  EXPECT_EQ(pool.IdleCount(m_def), 1);

  // Two at once need two handles; both are kept.
  {
    Connection a(m_def), b(m_def);
    a.Open();
    b.Open();
    EXPECT_NE(a.Handle(), b.Handle());
  }
  EXPECT_EQ(pool.OpenCount(), opens + 2);
  EXPECT_EQ(pool.IdleCount(m_def), 2);
}

TEST_F(PoolTest, ReRegistrationClosesOldHandlesWhenTheyComeBack) {
  ConnectionPool& pool = ConnectionPool::instance();
  Connection old(m_def);
  old.Open();
  {
    Connection idle(m_def);
    idle.Open();
  }  // one idle handle of the old registration
  const qint64 opens = pool.OpenCount();
  ASSERT_EQ(pool.LiveHandleCount(), 2);

  pool.RemoveDefinition(m_def);
  EXPECT_EQ(pool.LiveHandleCount(), 1);  // the idle one is closed at once
  pool.AddDefinition(m_def, m_path, kPassword, false);

  Connection fresh(m_def);
  fresh.Open();
  EXPECT_EQ(pool.OpenCount(), opens + 1);
  EXPECT_EQ(pool.LiveHandleCount(), 2);
  old.Close();  // came back after the re-registration: closed, not pooled
  EXPECT_EQ(pool.LiveHandleCount(), 1);
  EXPECT_EQ(pool.IdleCount(m_def), 0);
  fresh.Close();
  EXPECT_EQ(pool.IdleCount(m_def), 1);
}

TEST_F(PoolTest, HandleReturnedInsideATransactionIsRolledBack) {
  {
    Connection c(m_def);
    c.StartTransaction();
    Query q(c);
    q.SetSQL(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1)"));
    q.ExecSQL();
    EXPECT_TRUE(c.InTransaction());
  }  // no commit
  {
    Connection c(m_def);
    TransactionGuard guard(c);
    Query q(c);
    q.SetSQL(QStringLiteral("INSERT INTO t (id, v) VALUES (2, 2)"));
    q.ExecSQL();
  }  // guard without Commit
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"0"});
  Connection c(m_def);
  EXPECT_FALSE(c.InTransaction());
  c.Open();
  EXPECT_FALSE(c.InTransaction());  // the reused handle carries no transaction
}

TEST_F(PoolTest, HandleReturnedWithALiveStatementIsNotPooled) {
  ConnectionPool& pool = ConnectionPool::instance();
  sqlite3_stmt* stmt = nullptr;
  {
    Connection c(m_def);
    ASSERT_EQ(sqlite3_prepare_v2(c.Handle(), "SELECT * FROM t", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_step(stmt);  // a read left open would pin the WAL for whoever reuses the handle
  }
  EXPECT_EQ(pool.IdleCount(m_def), 0);
  EXPECT_EQ(pool.LiveHandleCount(), 0);
  sqlite3_finalize(stmt);  // the handle closes with its last statement
}

TEST_F(PoolTest, CloseAllRefusesWhileAHandleIsOutAndClosesEverythingOtherwise) {
  ConnectionPool& pool = ConnectionPool::instance();
  Exec(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 1)"));
  {
    Connection out(m_def);
    out.Open();
    EXPECT_FALSE(pool.CloseAll(std::chrono::milliseconds(0)));
    Connection other(m_def);  // the pool stays open
    EXPECT_NO_THROW(other.Open());
  }
  EXPECT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  EXPECT_EQ(pool.LiveHandleCount(), 0);
  EXPECT_FALSE(QFile::exists(m_path + QStringLiteral("-wal")));  // checkpointed into the file
  Connection refused(m_def);
  EXPECT_THROW(refused.Open(), DbError);

  pool.SetActive(true);
  EXPECT_EQ(Rows(QStringLiteral("SELECT id FROM t")), QStringList{"1"});
}

// A book that keeps its log out (found with the log of a killed run, not yet
// checked) takes saves into its log alone: past the engine's 1000 frames no
// commit copies them into the file, until the book may let its log in again.
TEST_F(PoolTest, SavesIntoABookThatKeepsItsLogOutStayInItsLog) {
  ConnectionPool& pool = ConnectionPool::instance();
  Exec(QStringLiteral("INSERT INTO t (id, v) VALUES (0, 0)"));
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  const QByteArray file = FileBytes(m_path);
  plat::db::KeepLogOut(m_path);
  pool.SetActive(true);
  // Three pages or more a save: past 1000 frames in the log.
  for (int i = 1; i <= 350; ++i)
    Exec(QStringLiteral("INSERT INTO t (id, v) VALUES (%1, zeroblob(9000))").arg(i));
  EXPECT_EQ(FileBytes(m_path), file);
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"351"});
  ASSERT_TRUE(pool.CloseAll(std::chrono::milliseconds(0)));
  EXPECT_EQ(FileBytes(m_path), file) << "the close copied the log in";
  EXPECT_TRUE(QFile::exists(m_path + QStringLiteral("-wal")));

  plat::db::LetLogIn(m_path);
  pool.SetActive(true);
  Exec(QStringLiteral("INSERT INTO t (id, v) VALUES (351, 351)"));
  EXPECT_NE(FileBytes(m_path), file) << "the next commit copies the log in";
}

// Idle handles expire, but the last one on a book the program writes stays
// for the program's life: its read lock is what another program's check
// "is this book held" finds, however long this one stood idle.
TEST_F(PoolTest, LimitsExpireIdleHandlesButTheLastOnAWrittenBookAndCapTheirNumber) {
  ConnectionPool& pool = ConnectionPool::instance();
  pool.CloseAll(std::chrono::milliseconds(0));
  pool.SetActive(true);
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "read-write");
    const QString expiring = QStringLiteral("expiring-def");
    pool.AddDefinition(expiring, m_path, kPassword, readOnly, PoolLimits{0, 0, 1000});
    const qint64 opens = pool.OpenCount();
    for (int i = 0; i < 3; ++i) {
      Connection c(expiring);
      c.Open();
    }
    EXPECT_EQ(pool.OpenCount(), opens + (readOnly ? 3 : 1));
    EXPECT_EQ(pool.IdleCount(expiring), readOnly ? 0 : 1);
    // What another program's check finds.
    const pid_t child = fork();
    if (child == 0) _exit(plat::db::OtherProcessHolding(m_path) == ::getppid() ? 0 : 1);
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, !readOnly);
    pool.RemoveDefinition(expiring);
  }

  const QString single = QStringLiteral("single-def");
  pool.AddDefinition(single, m_path, kPassword, false, PoolLimits{36000, 600000, 1});
  Connection a(single), b(single);
  a.Open();
  EXPECT_THROW(b.Open(), DbError);
  a.Close();
  EXPECT_NO_THROW(b.Open());
  b.Close();
  pool.RemoveDefinition(single);
}

// GetNextTableKey's shape: read the counter, write it back, inside one
// transaction, from many threads at once.
TEST_F(PoolTest, EightThreadsDrawDistinctKeysWithoutBusyErrors) {
  Exec(QStringLiteral("INSERT INTO xt_tablekey VALUES ('ss_sale', 0)"));
  constexpr int kThreads = 8;
  constexpr int kRounds = 150;
  const qint64 opens = ConnectionPool::OpenCount();
  std::vector<std::vector<int>> keys(kThreads);
  std::vector<QString> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &keys, &errors] {
      try {
        for (int i = 0; i < kRounds; ++i) {
          Connection c(m_def);
          TransactionGuard guard(c);
          Query q(c);
          q.SetSQL(QStringLiteral("SELECT maxkey FROM xt_tablekey WHERE tablename = :name"));
          q.Bind(QStringLiteral("name"), QStringLiteral("SS_SALE"));
          q.Open();
          const int key = q.Data().Value(0, 0).toInt() + 1;
          q.SetSQL(QStringLiteral("UPDATE xt_tablekey SET maxkey = ? WHERE tablename = 'ss_sale'"));
          q.Bind(1, key);
          if (q.ExecSQL() != 1) throw std::runtime_error("counter row not updated");
          guard.Commit();
          keys[t].push_back(key);
        }
      } catch (const std::exception& e) {
        errors[t] = QString::fromUtf8(e.what());
      }
    });
  }
  for (std::thread& th : threads) th.join();

  QSet<int> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(errors[t], QString());
    for (int k : keys[t]) distinct.insert(k);
  }
  EXPECT_EQ(distinct.size(), kThreads * kRounds);
  EXPECT_EQ(Rows(QStringLiteral("SELECT maxkey FROM xt_tablekey")),
            QStringList{QString::number(kThreads * kRounds)});
  EXPECT_LE(ConnectionPool::OpenCount() - opens, kThreads);  // handles were reused, not reopened
}

}  // namespace
}  // namespace dbtest
