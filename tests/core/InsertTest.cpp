/*
 * Checks how core::InsertWithDuplicateCheck hands out keys and refuses duplicates. A new row's key
 * comes from the table's counter in xt_tablekey, and the counter may advance only together with a
 * stored row. The tests compare message, rows, counter and error log after stored, duplicate and
 * failing inserts, and then let eight threads save at once. An empty message means that the row
 * was stored.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "WriteFixture.h"
#include "core/Globals.h"
#include "core/InsertWithDuplicateCheck.h"

namespace coretest {
namespace {

const QString kBakColumns = QStringLiteral("accountname,bakdate,bakfile,operator");

// The two-argument arg() fills both places in one pass, so a "%2" inside kind would not be
// replaced. Nothing is escaped here: neither argument may contain an apostrophe.
QString BakValues(const QString& kind, const QString& date = QStringLiteral("2024-03-05 14:07:31")) {
  return QStringLiteral("'%1','%2','/data/20240305140731.zip','管理员'").arg(kind, date);
}

class InsertTest : public WriteTest {
 protected:
  // The default condition matches no row because keys start at 1, so a caller that leaves it out
  // gets past the duplicate check.
  QString InsertBakLog(const QString& values, const QString& duplicate = QStringLiteral("baklogid=0")) {
    return core::InsertWithDuplicateCheck(QStringLiteral("xt_baklog"), kBakColumns, values, duplicate,
                                          QStringLiteral("备份日志"), QStringLiteral("baklogid"));
  }
  QStringList BakLog() {
    return Rows(QStringLiteral("select baklogid,accountname from xt_baklog order by 1"));
  }
  // Gives the last key handed out for the table, or 0 while none has been.
  QStringList Counter(const QString& table) {
    return Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='%1'").arg(table));
  }
};

TEST_F(InsertTest, KeysComeFromTheCounterAndOnlyStoredRowsTakeOne) {
  EXPECT_EQ(InsertBakLog(BakValues(QStringLiteral("退出备份"))), QString());
  // The new row's own name is different; the condition alone decides what counts as a duplicate.
  EXPECT_EQ(InsertBakLog(BakValues(QStringLiteral("手动备份")), QStringLiteral("accountname='退出备份'")),
            QStringLiteral("备份日志重复！"));
  // A value the column refuses: the statement reaches the log with the key it would have used.
  EXPECT_EQ(InsertBakLog(BakValues(QStringLiteral("手动备份"), QStringLiteral("not a date"))),
            QStringLiteral("保存失败！"));
  // Gets key 2: the first insert took 1, the duplicate took none, and the refused date tried 2
  // without keeping it.
  EXPECT_EQ(InsertBakLog(BakValues(QStringLiteral("手动备份"))), QString());

  EXPECT_EQ(BakLog(), (QStringList{QStringLiteral("1,退出备份"), QStringLiteral("2,手动备份")}));
  EXPECT_EQ(Counter(QStringLiteral("xt_baklog")), QStringList{QStringLiteral("2")});
  const QStringList log = LogEntries();
  // The duplicate is an ordinary answer and is not logged, so the one entry belongs to the refused
  // date.
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-03-05 14:07:31] [A_10001] [0_-1_0] ")));
  // The key column and its value are appended behind the caller's own columns and values.
  EXPECT_TRUE(log[0].contains(
      QStringLiteral("insert into xt_baklog(accountname,bakdate,bakfile,operator,baklogid)"
                     "values('手动备份','not a date','/data/20240305140731.zip','管理员',2)")))
      << log[0].toStdString();
}

TEST_F(InsertTest, DuplicateConditions) {
  const auto insertCategory = [](const QString& code, const QString& duplicate) {
    return core::InsertWithDuplicateCheck(QStringLiteral("aa_companytype"),
                                          QStringLiteral("name,namecode,parentid,tablecode,levelcode"),
                                          QStringLiteral("'类三','LS',-1,'%1','2'").arg(code), duplicate,
                                          QString(), QStringLiteral("companytypeid"));
  };
  // The category tree's empty caption reads just "重复！".
  EXPECT_EQ(insertCategory(QStringLiteral("01"), QStringLiteral("tablecode='01'")), QStringLiteral("重复！"));
  EXPECT_EQ(insertCategory(QStringLiteral("03"), QString()), QStringLiteral("重复！"));  // any row clashes
  // Both refusals left the counter at 2, so the next stored category gets key 3.
  EXPECT_EQ(Counter(QStringLiteral("aa_companytype")), QStringList{QStringLiteral("2")});
  EXPECT_EQ(insertCategory(QStringLiteral("03"), QStringLiteral("tablecode='03'")), QString());
  EXPECT_EQ(Rows(QStringLiteral("select companytypeid,tablecode from aa_companytype where tablecode='03'")),
            QStringList{QStringLiteral("3,03")});

  // Into an empty table the empty condition finds nothing.
  EXPECT_EQ(InsertBakLog(BakValues(QStringLiteral("退出备份")), QString()), QString());
  EXPECT_EQ(LogEntries(), QStringList());
}

TEST_F(InsertTest, FailuresWriteNothing) {
  EXPECT_EQ(core::InsertWithDuplicateCheck(QStringLiteral("xt_baklog"), QStringLiteral("nosuchcol"),
                                           QStringLiteral("1"), QStringLiteral("baklogid=0"), QString(),
                                           QStringLiteral("baklogid")),
            QStringLiteral("保存失败！"));
  // The error log lies in the program folder, not in the database, so this failure is still
  // recorded and makes the second entry.
  core::DbPoolName = QStringLiteral("no-such-definition");
  EXPECT_EQ(InsertBakLog(BakValues(QStringLiteral("退出备份"))), QStringLiteral("保存失败！"));
  core::DbPoolName = m_def;
  EXPECT_EQ(BakLog(), QStringList());
  EXPECT_EQ(Counter(QStringLiteral("xt_baklog")), QStringList{QStringLiteral("0")});
  EXPECT_EQ(LogEntries().size(), 2);
}

TEST_F(InsertTest, ConcurrentSavesOfOneNameStoreItOnceAndKeysStayDistinct) {
  constexpr int kThreads = 8;
  constexpr int kNames = 5;
  // A check that takes a while, so that the saves' checks overlap unless they are serialised.
  const QString slow = QStringLiteral(
      " and (with recursive c(x) as (select 1 union all select x+1 from c where x<30000) select count(*) "
      "from c)>0");
  // Each thread writes only to its own row here and its own element of distinctFailures, so no
  // lock is needed; the main thread reads them after the joins.
  std::vector<std::vector<QString>> results(kThreads, std::vector<QString>(kNames));
  std::vector<int> distinctFailures(kThreads, 0);
  WarmPool(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Holds every thread until the eighth has arrived, so that the first saves compete.
      start.arrive_and_wait();
      for (int n = 0; n < kNames; ++n) {
        const QString name = QStringLiteral("同名%1").arg(n);
        results[t][n] = InsertBakLog(BakValues(name), QStringLiteral("accountname='%1'").arg(name) + slow);
        // A name such as T2-3 belongs to one thread alone, so this save must succeed in spite of
        // the others.
        if (!InsertBakLog(BakValues(QStringLiteral("T%1-%2").arg(t).arg(n))).isEmpty()) ++distinctFailures[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // For each shared name one thread must get the empty message. The other seven must be told of a
  // duplicate; a save that failed for another reason would not pass.
  for (int n = 0; n < kNames; ++n) {
    int stored = 0;
    for (int t = 0; t < kThreads; ++t) {
      if (results[t][n].isEmpty()) {
        ++stored;
      } else {
        EXPECT_EQ(results[t][n], QStringLiteral("备份日志重复！"));
      }
    }
    EXPECT_EQ(stored, 1) << "name " << n;
  }
  EXPECT_EQ(distinctFailures, std::vector<int>(kThreads, 0));
  // 5 shared names and 8 * 5 own ones make 45 rows. When the number of distinct keys and the
  // highest key are both 45, the counter has neither repeated nor skipped one.
  const int rows = kNames + kThreads * kNames;
  EXPECT_EQ(Rows(QStringLiteral("select count(distinct baklogid), max(baklogid) from xt_baklog")),
            QStringList{QStringLiteral("%1,%1").arg(rows)});
  EXPECT_EQ(LogEntries(), QStringList());
}

}  // namespace
}  // namespace coretest
