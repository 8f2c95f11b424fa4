// The planner statistics every data file carries, and the indexes added since
// the first release, written by the start-up check where they are missing.
#include <gtest/gtest.h>

#include <chrono>

#include "DataFixture.h"
#include "book/DataCompaction.h"
#include "core/Globals.h"
#include "data/PlannerStatistics.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"

namespace {

using data::PlannerStatistics;

class PlannerStats : public datatest::DataTest {
 protected:
  bool Current() {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    return PlannerStatistics::Current(connection.Handle());
  }
  QString StatRowCount() { return DataRows(QStringLiteral("select count(*) from sqlite_stat1")).value(0); }
};

TEST_F(PlannerStats, MissingStaleOrPartStatisticsAreWrittenAndCompactionKeepsThem) {
  const QString wanted = QString::number(PlannerStatistics::Rows().size());
  // A factory copy: the indexes, but no statistics yet.
  EXPECT_FALSE(Current());
  ASSERT_TRUE(PlannerStatistics::Ensure());
  EXPECT_TRUE(Current());
  EXPECT_EQ(StatRowCount(), wanted);

  // Measured on a nearly empty file they would mislead the planner later:
  // such rows are replaced by the large book's.
  ExecData({QStringLiteral("ANALYZE")});
  EXPECT_FALSE(Current());
  ASSERT_TRUE(PlannerStatistics::Ensure());
  EXPECT_TRUE(Current());
  EXPECT_EQ(DataRows(QStringLiteral("select stat from sqlite_stat1 where idx='ix_ss_sale_type_act'")),
            QStringList{QStringLiteral("1000000 500000 343")});

  // A file of an earlier release lacks the account index.
  ExecData({QStringLiteral("drop index ix_ss_sale_state_account")});
  EXPECT_FALSE(Current());
  ASSERT_TRUE(PlannerStatistics::Ensure());
  EXPECT_EQ(DataRows(QStringLiteral("select sql from sqlite_master where name='ix_ss_sale_state_account'")),
            QStringList{QStringLiteral(
                "CREATE INDEX ix_ss_sale_state_account on ss_sale(billstate, jszh_name, billtype, t_amt)")});
  EXPECT_TRUE(Current());

  // ... and has the period indexes on (billstate, date) alone: they are
  // widened so that a period's statements read them alone.
  ExecData({QStringLiteral("drop index ix_ss_sale_state_act"),
            QStringLiteral("create index ix_ss_sale_state_act on ss_sale(billstate, actdate)")});
  EXPECT_FALSE(Current());
  ASSERT_TRUE(PlannerStatistics::Ensure());
  EXPECT_EQ(
      DataRows(QStringLiteral("select sql from sqlite_master where name='ix_ss_sale_state_act'")),
      QStringList{QStringLiteral("CREATE INDEX ix_ss_sale_state_act on ss_sale(billstate, actdate, billtype, "
                                 "t_amt, jsfs_name, jszh_name)")});
  EXPECT_TRUE(Current());

  plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0));
  ASSERT_EQ(data::CompactDataFile(), data::kCompactDone);
  EXPECT_TRUE(Current());
}

}  // namespace
