#include <gtest/gtest.h>

#include <QFile>
#include <latch>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/TableKeys.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/db/RawHandle.h"
#include "platform/db/TransactionGuard.h"
#include "support/DbRows.h"
#include "support/StalePage.h"

namespace coretest {
namespace {

using plat::db::Connection;
using plat::db::Query;
using plat::db::TransactionGuard;

class TableKeysTest : public CoreTest {
 protected:
  QStringList Counter(const QString& table) {
    return Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='%1'").arg(table));
  }
  // A department saved as the editors save one: its key from the counter.
  int SaveDepartment(const QString& name) {
    Connection connection(m_def);
    TransactionGuard transaction(connection);
    Query read(connection), write(connection);
    const int key = core::GetNextTableKey(QStringLiteral("aa_department"), read, write);
    write.Close();
    write.SetSQL(QStringLiteral("insert into aa_department(departmentid,name) values(?,?)"));
    write.Bind(1, key);
    write.Bind(2, name);
    write.ExecSQL();
    transaction.Commit();
    return key;
  }
  // Every committed page in the file, the log emptied, no handle open.
  void Checkpoint() {
    {
      Connection connection(m_def);
      plat::db::ExecDirect(connection.Handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
    plat::db::ConnectionPool::instance().SetActive(true);
  }
};

TEST_F(TableKeysTest, KeysFollowTheCounterAndMoveOnlyWithTheCallersCommit) {
  Exec({QStringLiteral("delete from xt_tablekey where tablename='aa_remark'"),
        QStringLiteral("update xt_tablekey set maxkey=41 where tablename='aa_department'")});
  Connection connection(m_def);
  Query read(connection), write(connection);
  {
    TransactionGuard transaction(connection);
    EXPECT_EQ(core::GetNextTableKey(QStringLiteral("aa_remark"), read, write), 1);  // no counter row yet
    EXPECT_EQ(read.RecordCount(), 0);
    EXPECT_EQ(core::GetNextTableKey(QStringLiteral("aa_remark"), read, write), 2);
    EXPECT_EQ(read.FieldByName(QStringLiteral("maxkey")).AsInteger(), 1);  // left on the row it read
    EXPECT_EQ(core::GetNextTableKey(QStringLiteral("aa_department"), read, write), 42);
    core::AdvanceTableKey(QStringLiteral("aa_department"), read, write);
    transaction.Commit();
  }
  EXPECT_EQ(Counter(QStringLiteral("aa_remark")), QStringList{QStringLiteral("2")});
  EXPECT_EQ(Counter(QStringLiteral("aa_department")), QStringList{QStringLiteral("43")});

  {
    TransactionGuard transaction(connection);  // rolled back
    EXPECT_EQ(core::GetNextTableKey(QStringLiteral("aa_department"), read, write), 44);
    EXPECT_EQ(core::GetNextTableKey(QStringLiteral("xt_brandnew"), read, write), 1);
  }
  EXPECT_EQ(Counter(QStringLiteral("aa_department")), QStringList{QStringLiteral("43")});
  EXPECT_EQ(Counter(QStringLiteral("xt_brandnew")), QStringList());
  TransactionGuard transaction(connection);
  EXPECT_EQ(core::GetNextTableKey(QStringLiteral("aa_department"), read, write), 44);
}

TEST_F(TableKeysTest, DatabaseErrorsReachTheCallerAndItsRollbackUndoesEverything) {
  Exec(
      {QStringLiteral("create trigger no_advance before update on xt_tablekey "
                      "when new.tablename='aa_company' begin select raise(abort,'counter locked'); end")});
  Connection connection(m_def);
  Query read(connection), write(connection);
  {
    TransactionGuard transaction(connection);
    EXPECT_EQ(core::GetNextTableKey(QStringLiteral("xt_log"), read, write), 1);
    EXPECT_THROW(core::GetNextTableKey(QStringLiteral("aa_company"), read, write), std::exception);
  }
  EXPECT_EQ(Counter(QStringLiteral("xt_log")), QStringList{QStringLiteral("0")});
  EXPECT_EQ(Counter(QStringLiteral("aa_company")), QStringList{QStringLiteral("0")});

  // A table holding the highest key an int takes: the next would wrap, and is refused.
  {
    Exec({QStringLiteral("insert into aa_remark(remarkid,name) values(2147483647,'最后')")});
    TransactionGuard transaction(connection);
    EXPECT_THROW(core::GetNextTableKey(QStringLiteral("aa_remark"), read, write), plat::DbError);
  }

  Exec({QStringLiteral("drop table xt_tablekey")});
  TransactionGuard transaction(connection);
  EXPECT_THROW(core::GetNextTableKey(QStringLiteral("xt_log"), read, write), std::exception);
}

// The counters' page put back as it was some saves earlier (a lost write no
// check sees: the counters' index covers their names, not their values): the
// counter hands out keys the table holds. The save goes on past them, the
// counter is mended and the error log says so; one save behind (the likeliest
// lost write: the counter hands out the very key the table holds last) as
// much as four.
TEST_F(TableKeysTest, AStaleCounterGoesOnPastTheKeysItsTableHolds) {
  int logged = 0;
  for (const int behind : {1, 4}) {
    SCOPED_TRACE(behind);
    const int first = SaveDepartment(QStringLiteral("一部%1").arg(behind));
    Checkpoint();
    const QString older = m_app->DataFile() + QStringLiteral(".older");
    QFile::remove(older);
    ASSERT_TRUE(QFile::copy(m_app->DataFile(), older));
    int last = first;
    for (int i = 1; i <= behind; ++i) last = SaveDepartment(QStringLiteral("%1部%2").arg(i).arg(behind));
    Checkpoint();
    testsupport::PutBackRootPage(m_app->DataFile(), older, testsupport::FactoryPassword(),
                                 QStringLiteral("xt_tablekey"));
    plat::db::ConnectionPool::instance().SetActive(true);
    ASSERT_EQ(Counter(QStringLiteral("aa_department")), QStringList{QString::number(first)})
        << "the stale counter";

    EXPECT_EQ(SaveDepartment(QStringLiteral("新部门%1").arg(behind)), last + 1);
    EXPECT_EQ(Counter(QStringLiteral("aa_department")), QStringList{QString::number(last + 1)});
    EXPECT_EQ(SaveDepartment(QStringLiteral("又一部门%1").arg(behind)), last + 2);
    const QStringList log = LogEntries();
    ASSERT_EQ(log.size(), ++logged) << log.join('\n').toStdString();
    EXPECT_TRUE(log.last().contains(QStringLiteral("aa_department"))) << log.last().toStdString();

    // Keys taken several at once go past them alike.
    Connection connection(m_def);
    TransactionGuard transaction(connection);
    Query read(connection), write(connection);
    EXPECT_EQ(core::ReserveTableKeys(QStringLiteral("aa_department"), 3, read, write), last + 3);
    transaction.Commit();
    EXPECT_EQ(Counter(QStringLiteral("aa_department")), QStringList{QString::number(last + 5)});
  }
}

// Keys are int wherever the program holds them: a reservation whose last
// key would pass 2^31-1 is refused whole, one that ends on it is not; and a
// stale counter found by a transaction's first reservation is mended for
// every one after it in the same transaction, which reads the table's
// highest key no more.
TEST_F(TableKeysTest, AReservationEndsAtTheLastKeyAnIntHoldsAndEachTransactionHoldsItsCounter) {
  Exec({QStringLiteral("update xt_tablekey set maxkey=2147483644 where tablename='aa_remark'")});
  Connection connection(m_def);
  Query read(connection), write(connection);
  {
    TransactionGuard transaction(connection);
    EXPECT_THROW(core::ReserveTableKeys(QStringLiteral("aa_remark"), 4, read, write), plat::DbError);
  }
  EXPECT_EQ(Counter(QStringLiteral("aa_remark")), QStringList{QStringLiteral("2147483644")});
  {
    TransactionGuard transaction(connection);
    EXPECT_EQ(core::ReserveTableKeys(QStringLiteral("aa_remark"), 3, read, write), 2147483645);
    EXPECT_THROW(core::GetNextTableKey(QStringLiteral("aa_remark"), read, write), plat::DbError);
  }

  Exec({QStringLiteral("update xt_tablekey set maxkey=3 where tablename='aa_department'"),
        QStringLiteral("insert into aa_department(departmentid,name) values(1000,'手写')")});
  TransactionGuard transaction(connection);
  EXPECT_EQ(core::GetNextTableKey(QStringLiteral("aa_department"), read, write), 1001);
  EXPECT_EQ(core::ReserveTableKeys(QStringLiteral("aa_department"), 2, read, write), 1002);
  EXPECT_EQ(core::GetNextTableKey(QStringLiteral("aa_department"), read, write), 1004);
  transaction.Commit();
  EXPECT_EQ(Counter(QStringLiteral("aa_department")), QStringList{QStringLiteral("1004")});
  EXPECT_EQ(LogEntries().size(), 1);
}

// The read of the table's highest key once a transaction against the
// reference, a read before every reservation: over seeded runs of saves of
// several reservations each, some rolled back, with rows written by hand past
// the counter and counters put back between them, every key handed out is
// the one the reference gives (one past the larger of the counter and the
// table's highest key).
TEST_F(TableKeysTest, ReadingTheHighestKeyOnceATransactionHandsOutTheKeysEveryReadWould) {
  std::mt19937 random(20261228);
  const auto draw = [&random](int n) { return int(random() % unsigned(n)); };
  const QString table = QStringLiteral("aa_department");
  Connection connection(m_def);
  Query read(connection), write(connection), reference(connection);
  const auto expected = [&] {
    reference.Close();
    reference.SetSQL(
        QStringLiteral("select max(coalesce((select maxkey from xt_tablekey where tablename="
                       "'aa_department'),0),coalesce((select max(departmentid) from "
                       "aa_department),0))+1 as k"));
    reference.Open();
    return reference.FieldByName(QStringLiteral("k")).AsLargeInt();
  };
  int reservations = 0;
  for (int save = 0; save < 120; ++save) {
    const int between = draw(6);
    if (between == 0) {
      Exec(
          {QStringLiteral("insert into aa_department(departmentid,name) select max(departmentid)+%1,'手写%2' "
                          "from aa_department")
               .arg(1 + draw(3))
               .arg(save)});
    } else if (between == 1) {
      Exec({QStringLiteral("update xt_tablekey set maxkey=max(0,maxkey-%1) where tablename='aa_department'")
                .arg(1 + draw(4))});
    }
    TransactionGuard transaction(connection);
    for (int r = 1 + draw(4); r > 0; --r) {
      const int count = 1 + draw(3);
      const qint64 want = expected();
      const int key = core::ReserveTableKeys(table, count, read, write);
      ++reservations;
      ASSERT_EQ(key, want) << "save " << save;
      for (int k = key; k < key + count; ++k) {
        if (draw(3) == 0) continue;  // a key reserved and not used
        write.Close();
        write.SetSQL(QStringLiteral("insert into aa_department(departmentid,name) values(?,?)"));
        write.Bind(1, k);
        write.Bind(2, QStringLiteral("部门%1").arg(k));
        write.ExecSQL();
      }
    }
    if (draw(4) != 0) transaction.Commit();
  }
  EXPECT_GT(reservations, 200);
}

TEST_F(TableKeysTest, EightThreadsSavingAtOnceNeverShareAKey) {
  constexpr int kThreads = 8;
  constexpr int kSaves = 50;
  std::vector<std::vector<int>> keys(kThreads);
  std::vector<int> failures(kThreads, 0);
  WarmPool(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kSaves; ++i) {
        try {
          keys[t].push_back(SaveDepartment(QStringLiteral("T%1-%2").arg(t).arg(i)));
        } catch (const std::exception&) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  std::set<int> distinct;
  for (const auto& list : keys) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), size_t(kThreads * kSaves));
  EXPECT_EQ(*distinct.rbegin(), kThreads * kSaves);
  EXPECT_EQ(Counter(QStringLiteral("aa_department")), QStringList{QString::number(kThreads * kSaves)});
}

}  // namespace
}  // namespace coretest
