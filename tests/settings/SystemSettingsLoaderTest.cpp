// The settings loader over a factory data file: which rows count, which row
// wins, and that one bad row or a failed query never stops the load.
#include <gtest/gtest.h>

#include "../core/CoreFixture.h"
#include "core/Globals.h"
#include "settings/SettingsValues.h"
#include "settings/SystemSettingsLoader.h"

namespace {

using namespace settings;

// The base fixture is set up first and torn down last, with the settings reset inside that span.
// The two tables are members, so a second Load in the same test reuses them as the first one left
// them.
class SystemSettingsLoaderTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetSettingsValues();
  }
  void TearDown() override {
    ResetSettingsValues();
    CoreTest::TearDown();
  }
  void Load() { LoadSystemSettings(m_sysSet, m_regUser); }
  // The two-argument arg() fills both places in one pass, so a percent sign in the value is not
  // taken for a marker. The update changes existing rows only; a key without a row stays without
  // one.
  void SetValue(const QString& key, const QString& value) {
    Exec({QStringLiteral("update xt_accountset set cfgvalues='%1' where cfgkey='%2'").arg(value, key)});
  }

  // Receives the settings rows; m_regUser below receives the company row.
  plat::db::MemTable m_sysSet;
  plat::db::MemTable m_regUser;
};

TEST_F(SystemSettingsLoaderTest, FactoryRowsFillEveryValueAndTheCompanyName) {
  SetValue("softname", "出纳账");
  SetValue("amtminus", "1");
  SetValue("desk_grid_title_fontsize", "11");
  Load();
  EXPECT_EQ(core::ListPageSize.load(), 30);
  EXPECT_EQ(CustomSoftName.Get(), QStringLiteral("出纳账"));
  EXPECT_TRUE(AllowNegativeAmount.load());
  EXPECT_EQ(AmountUnit.Get(), QStringLiteral("¥"));
  EXPECT_EQ(AmountDecimals.load(), 2);
  EXPECT_EQ(QtyThousandsSep.load(), 1);
  EXPECT_EQ(GridTitleFontSize.load(), 11);
  EXPECT_EQ(GridDataFontSize.load(), 9);
  EXPECT_FALSE(TwoDigitYear.load());
  EXPECT_EQ(CompanyName.Get(), QStringLiteral("Zoravin软件"));
  EXPECT_EQ(m_sysSet.RecordCount(), 20);  // the typeflag 1 row (dbver) is not read
}

TEST_F(SystemSettingsLoaderTest, ABadSwitchValueNeitherStopsTheLoadNorLeavesTheSwitchOn) {
  // The switch starts on, so the check fails if "x" is merely skipped: an unreadable value has to
  // turn it off.
  AllowNegativeAmount = true;
  SetValue("amtminus", "x");
  SetValue("point_amt", "3");
  SetValue("twoyear", "1");
  SetValue("pagesize", "abc");
  Exec({"update xt_userinfo set username='新公司'"});
  Load();
  EXPECT_FALSE(AllowNegativeAmount.load());
  EXPECT_EQ(core::ListPageSize.load(), 30);
  EXPECT_EQ(AmountDecimals.load(), 3);  // rows after the bad ones are still read
  EXPECT_TRUE(TwoDigitYear.load());
  EXPECT_EQ(CompanyName.Get(), QStringLiteral("新公司"));
  // A value that does not convert is handled by its fallback and is not logged, unlike a failed
  // query.
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(SystemSettingsLoaderTest, OfRepeatedKeysTheRowWithTheLowestIdDecides) {
  // For pagesize, row 105 with 20 beats row 109 with 50. For point_amt, row 110 is inserted before
  // row 106, so deciding by insertion order would give 3 instead of the fallback 2.
  Exec({"delete from xt_accountset where cfgkey in ('pagesize','point_amt')",
        "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values(105,0,'pagesize','20')",
        "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values(109,0,'pagesize','50')",
        "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values(110,0,'point_amt','3')",
        "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values(106,0,'point_amt','word')",
        "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values(120,1,'point_qty','5')"});
  Load();
  EXPECT_EQ(core::ListPageSize.load(), 20);
  EXPECT_EQ(AmountDecimals.load(), 2);  // the word in the lower row gives the fallback
  EXPECT_EQ(QtyDecimals.load(), 2);     // a typeflag 1 row changes nothing

  // With the two values exchanged the lower row holds 3 and the result follows it. Together the
  // two loads show that the id decides, not which row converts or which is applied last.
  Exec({"update xt_accountset set cfgvalues='word' where accountsetid=110",
        "update xt_accountset set cfgvalues='3' where accountsetid=106"});
  Load();
  EXPECT_EQ(AmountDecimals.load(), 3);
}

TEST_F(SystemSettingsLoaderTest, KeysWithoutARowKeepTheirValueAcrossLoads) {
  // For pagesize the start value and the fallback are both 30; point_amt tells them apart, with 0
  // against 2.
  Exec({"delete from xt_accountset where cfgkey in ('pagesize','point_amt')"});
  Load();
  EXPECT_EQ(core::ListPageSize.load(), 30);
  EXPECT_EQ(AmountDecimals.load(), 0);  // the start value, not the fallback

  SetValue("point_qty", "4");
  Load();
  ASSERT_EQ(QtyDecimals.load(), 4);
  // A load writes only the keys it finds and resets nothing beforehand, so the 4 of the previous
  // load stays when its row is gone.
  Exec({"delete from xt_accountset where cfgkey='point_qty'"});
  Load();
  EXPECT_EQ(QtyDecimals.load(), 4);
}

TEST_F(SystemSettingsLoaderTest, CompanyNameComesFromTheHighestIdOrIsEmpty) {
  // Id 3 is inserted before id 2, so taking the row added last would give the wrong name. The
  // direction is the reverse of the settings, where the lowest id wins.
  Exec({"insert into xt_userinfo(userinfoid,username) values(3,'第三')",
        "insert into xt_userinfo(userinfoid,username) values(2,'第二')"});
  Load();
  EXPECT_EQ(CompanyName.Get(), QStringLiteral("第三"));
  // Unlike a setting without a row, the company name does not keep its last value: no row empties
  // it.
  Exec({"delete from xt_userinfo"});
  Load();
  EXPECT_EQ(CompanyName.Get(), QString());
}

TEST_F(SystemSettingsLoaderTest, FailedQueriesAreLoggedAndTheRestStillLoads) {
  SetValue("point_amt", "4");
  // This load fills the name and sets the decimals to 4, so that the emptied name and the change
  // to 1 below are visible.
  Load();
  ASSERT_EQ(CompanyName.Get(), QStringLiteral("Zoravin软件"));

  // Company query fails: the name becomes empty, the settings are read.
  Exec({"alter table xt_userinfo rename to xt_userinfo_gone",
        "update xt_accountset set cfgvalues='1' where "
        "cfgkey='point_amt'"});
  // The renamed table makes only the company query fail. The decimals going from 4 to 1 show that
  // the settings were still read, and the inactive table that no old company row is left to read.
  Load();
  EXPECT_EQ(AmountDecimals.load(), 1);
  EXPECT_EQ(CompanyName.Get(), QString());
  EXPECT_FALSE(m_regUser.Active());

  // Settings query fails: every setting keeps its value, the company name is read.
  Exec({"alter table xt_userinfo_gone rename to xt_userinfo", "alter table xt_accountset rename to xt_gone"});
  // Now the roles are exchanged: the 1 is the value kept from the load before, and the name
  // returns because its table is back.
  Load();
  EXPECT_EQ(AmountDecimals.load(), 1);
  EXPECT_EQ(CompanyName.Get(), QStringLiteral("Zoravin软件"));

  const QStringList log = LogEntries();
  // One entry for each failed query, in the order of the loads; the first load, which succeeded,
  // added none.
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].contains("[A_10000]") && log[0].contains("xt_userinfo a")) << log[0].toStdString();
  EXPECT_TRUE(log[1].contains("[A_10000]") && log[1].contains("xt_accountset a")) << log[1].toStdString();
}

}  // namespace
