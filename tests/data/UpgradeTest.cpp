/*
 * Runs data::UpgradeDatabase on a data file and checks what it leaves behind: result code, tables,
 * stored version, error log and operator messages. A case sets the stored version and, where
 * scripts matter, writes the upgrade file; both must be in place before the call. Each script row
 * holds a recid, a target version, a first-pass flag and its SQL. Script changes and the new
 * version are expected to be kept together or not at all.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "DataFixture.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "datamodule/DatabaseUpgrade.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/ui/ScriptedPrompts.h"

namespace {

using data::UpgradeDatabase;
using data::UpgradeResult;

// The helpers query the data file itself, so a result code alone never passes a case. m_told
// gathers messages across all runs of one test.
class Upgrade : public datatest::DataTest {
 protected:
  QString StoredVersion() {
    const QStringList rows =
        DataRows(QStringLiteral("select cfgvalues from xt_accountset where typeflag=1 and cfgkey='dbver'"));
    // value(0) gives an empty string when the row is gone, instead of indexing past the end.
    return rows.value(0);
  }
  bool TableExists(const QString& name) {
    return !DataRows(
                QStringLiteral("select name from sqlite_master where type='table' and name='%1'").arg(name))
                .isEmpty();
  }
  UpgradeResult Run() {
    return UpgradeDatabase([this](const QString& text) { m_told << text; });
  }
  QStringList m_told;
};

// Rows 1 and 2 succeed in the first pass; row 3, in the second, names a table that does not exist.
// Row 1's table must vanish too, or its CREATE TABLE would fail on the retry.
TEST_F(Upgrade, AFailingScriptLeavesTheFileAsItWasAndTheNextStartRetries) {
  SetStoredVersion(QStringLiteral("9"));
  WriteUpgradeFile({
      {1, 10, true, "CREATE TABLE aa_upgradeprobe (probeid INTEGER PRIMARY KEY, name TEXT)"},
      {2, 10, true, "INSERT INTO aa_upgradeprobe(probeid,name) VALUES(1,'a')"},
      {3, 10, false, "UPDATE aa_missing SET name='b' WHERE probeid=1"},
  });

  EXPECT_EQ(Run(), UpgradeResult::Failed);
  EXPECT_FALSE(TableExists(QStringLiteral("aa_upgradeprobe"))) << "the first pass was kept";
  EXPECT_EQ(StoredVersion(), QStringLiteral("9"));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  // The middle number is the failing row's recid, here 3. U_10001 marks a second-pass failure; a
  // first-pass one gives U_10000.
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-03-05 09:00:00] [U_10001] [0_3_-1] ")))
      << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("aa_missing")));
  EXPECT_FALSE(log[0].contains(QString::fromUtf8(testsupport::FactoryPassword())));
  ASSERT_EQ(m_told.size(), 1);
  EXPECT_TRUE(m_told[0].startsWith(QStringLiteral("数据库升级失败！")));
  EXPECT_FALSE(m_told[0].contains(QStringLiteral("aa_missing"))) << "the engine's words stay in the log";

  // The next start, with the script mended, upgrades from the same place, once.
  WriteUpgradeFile({
      {1, 10, true, "CREATE TABLE aa_upgradeprobe (probeid INTEGER PRIMARY KEY, name TEXT)"},
      {2, 10, true, "INSERT INTO aa_upgradeprobe(probeid,name) VALUES(1,'a')"},
      {3, 10, false, "UPDATE aa_upgradeprobe SET name='b' WHERE probeid=1"},
  });
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_log")), QStringList{"0"})
      << "the failure left no row";
  EXPECT_EQ(Run(), UpgradeResult::Upgraded);
  EXPECT_EQ(DataRows(QStringLiteral("select probeid,name from aa_upgradeprobe")), QStringList{"1,b"});
  EXPECT_EQ(StoredVersion(), QStringLiteral("10"));
  // 系统日志 shows the upgrade once.
  EXPECT_EQ(DataRows(QStringLiteral("select opcontent,logflag from xt_log")),
            QStringList{QStringLiteral("【升级】数据库 9 → 10,100")});
  // The stored version is now 10, so nothing runs again; the single log entry and message counted
  // below still come from the failed first run.
  EXPECT_EQ(Run(), UpgradeResult::UpToDate);
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_log")), QStringList{"1"});
  EXPECT_EQ(LogEntries().size(), 1);
  EXPECT_EQ(m_told.size(), 1);
}

// With 7 stored and 10 required, rows for 8 to 10 run and those for 7 and 11 do not. Flagged rows
// of all these versions go first, then the unflagged, each pass by version and then recid:
// 10-true-1 comes before 8-false-2. Row 1 of version 8 creates the table, so it must precede every
// insert. Empty and null scripts cause no error.
TEST_F(Upgrade, PassesRunVersionByVersionInRecidOrderFirstFlaggedThenTheRest) {
  SetStoredVersion(QStringLiteral("7"));
  WriteUpgradeFile({
      {5, 8, false, "INSERT INTO upg_order(tag) VALUES('8-false-5')"},
      {2, 9, true, "INSERT INTO upg_order(tag) VALUES('9-true-2')"},
      {1, 8, true, "CREATE TABLE upg_order (tag TEXT)"},
      {4, 10, false, "INSERT INTO upg_order(tag) VALUES('10-false-4')"},
      {3, 8, true, "INSERT INTO upg_order(tag) VALUES('8-true-3')"},
      {1, 10, true, "INSERT INTO upg_order(tag) VALUES('10-true-1')"},
      {2, 8, false, "INSERT INTO upg_order(tag) VALUES('8-false-2')"},
      {6, 10, true, ""},
      {7, 10, false, nullptr},
      {1, 11, true, "INSERT INTO upg_order(tag) VALUES('11 is above the required version')"},
      {1, 7, true, "INSERT INTO upg_order(tag) VALUES('7 is the stored version')"},
  });
  EXPECT_EQ(Run(), UpgradeResult::Upgraded);
  // Rowids grow with each insert here, so this is the order of execution.
  EXPECT_EQ(DataRows(QStringLiteral("select tag from upg_order order by rowid")),
            (QStringList{"8-true-3", "9-true-2", "10-true-1", "8-false-2", "8-false-5", "10-false-4"}));
  EXPECT_EQ(StoredVersion(), QStringLiteral("10"));
  EXPECT_TRUE(LogEntries().isEmpty());
  EXPECT_TRUE(m_told.isEmpty());
}

// The log must give 17, the recid, and not 2, the row's position in the list.
TEST_F(Upgrade, AFailingFirstPassStatementNamesItsRecid) {
  SetStoredVersion(QStringLiteral("9"));
  WriteUpgradeFile({
      {1, 10, true, "CREATE TABLE aa_upgradeprobe (probeid INTEGER)"},
      {17, 10, true, "INSERT INTO nowhere VALUES(1)"},
      {2, 10, false, "CREATE TABLE aa_secondpass (x INTEGER)"},
  });
  EXPECT_EQ(Run(), UpgradeResult::Failed);
  EXPECT_FALSE(TableExists(QStringLiteral("aa_upgradeprobe")));
  EXPECT_FALSE(TableExists(QStringLiteral("aa_secondpass")));
  EXPECT_EQ(StoredVersion(), QStringLiteral("9"));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("] [U_10000] [0_17_-1] "))) << log[0].toStdString();
}

TEST_F(Upgrade, AnUpToDateFileOrOneWithoutVersionNeverOpensTheUpgradeFile) {
  // The file is removed so that the results below must come from the stored version alone.
  ASSERT_TRUE(QFile::remove(m_app->UpdateFile()));
  EXPECT_EQ(Run(), UpgradeResult::UpToDate) << "factory files stand at the required version";
  // 12 is above the required 10: it counts as up to date and is not lowered.
  SetStoredVersion(QStringLiteral("12"));
  EXPECT_EQ(Run(), UpgradeResult::UpToDate);
  EXPECT_EQ(StoredVersion(), QStringLiteral("12"));
  ExecData({QStringLiteral("delete from xt_accountset where cfgkey='dbver'")});
  EXPECT_EQ(Run(), UpgradeResult::NoVersionRow);
  EXPECT_TRUE(LogEntries().isEmpty());
  EXPECT_TRUE(m_told.isEmpty());
}

// The leading 9 must not be taken as version 9. No script row is involved, so the log has 0 in the
// recid's place.
TEST_F(Upgrade, AVersionThatIsNotAWholeNumberIsLoggedAndTold) {
  SetStoredVersion(QStringLiteral("9a"));
  EXPECT_EQ(Run(), UpgradeResult::Failed);
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("] [U_10002] [0_0_-1] "))) << log[0].toStdString();
  EXPECT_EQ(m_told.size(), 1);
  EXPECT_EQ(StoredVersion(), QStringLiteral("9a"));
}

TEST_F(Upgrade, WithoutANotifierTheOperatorSeesAnInformationBox) {
  SetStoredVersion(QStringLiteral("9"));
  WriteUpgradeFile({{1, 10, false, "DROP TABLE aa_missing"}});
  // The scope has to exist before the call, since the prompt is read back from its log.
  plat::ui::ScriptedPrompts::Scope prompts;
  EXPECT_EQ(UpgradeDatabase(), UpgradeResult::Failed);
  const auto asked = prompts->Log();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].kind, plat::ui::ScriptedPrompts::Kind::Info);
  EXPECT_EQ(asked[0].title, QStringLiteral("提示"));
  EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("数据库升级失败！")));
}

}  // namespace
