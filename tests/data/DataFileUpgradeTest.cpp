// The upgrade step of the start-up login on a book of an earlier version
// (1 KiB pages, the period indexes on two columns, no account or search
// index, no planner statistics): the book comes out with the new pages, the
// indexes and every row, shows how far it has got, and is never left
// between the two: a failure or a kill at any point leaves the book as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <ostream>
#include <thread>

#include "DataFixture.h"
#include "book/BookCheck.h"
#include "book/CompactionRecovery.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/PlannerStatistics.h"
#include "datamodule/DataFileUpgrade.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Files.h"
#include "support/BookHolder.h"
#include "support/ChildEnd.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"
#include "support/PageSizeCopy.h"

namespace {

using data::DataFileUpgrade;
using data::DataFileUpgradeResult;

const QString kNarrowIndexes = QStringLiteral(
    "CREATE INDEX ix_ss_sale_state_act on ss_sale(billstate, actdate)|"
    "CREATE INDEX ix_ss_sale_state_bill on ss_sale(billstate, billdate)");

class EarlierBook : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    QStringList statements;
    for (int i = 1; i <= 600; ++i) {
      statements << QStringLiteral(
                        "insert into ss_sale(saleid,billdate,actdate,billtype,billstate,t_amt,jszh_name,"
                        "jsfs_name,billcode) values(%1,'2024-03-%2','2024-03-%2',%3,%4,%5,'账户%6','类别%6',"
                        "'SR-%1')")
                        .arg(i)
                        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                        .arg(i % 2)
                        .arg(i % 10 == 0 ? 2 : 0)
                        .arg(i * 0.35, 0, 'f', 2)
                        .arg(1 + i % 8);
    }
    statements << QStringLiteral("delete from ss_sale where saleid>400")
               << QStringLiteral("drop index if exists ix_ss_sale_state_account")
               << QStringLiteral("drop index if exists ix_ss_invoicebill_search")
               << QStringLiteral("drop index ix_ss_sale_state_act")
               << QStringLiteral("drop index ix_ss_sale_state_bill")
               << QStringLiteral("create index ix_ss_sale_state_act on ss_sale(billstate, actdate)")
               << QStringLiteral("create index ix_ss_sale_state_bill on ss_sale(billstate, billdate)")
               << QStringLiteral("drop table if exists sqlite_stat1");
    ExecData(statements);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(),
                                   plat::db::kLegacyPageSize);
    plat::db::ConnectionPool::instance().SetActive(true);
    m_before = Contents();
    ASSERT_EQ(PageSize(), plat::db::kLegacyPageSize);
    ASSERT_EQ(PeriodIndexes(), kNarrowIndexes);
  }

  // Every table's row count and the sum of the bills: what the upgrade must keep.
  std::string Contents() {
    QStringList rows;
    for (const QString& table : DataRows(QStringLiteral("select name from sqlite_master where type='table' "
                                                        "and name not like 'sqlite%' order by name"))) {
      rows << table + QLatin1Char('=') + DataRows(QStringLiteral("select count(*) from ") + table).value(0);
    }
    rows << DataRows(QStringLiteral(
        "select sum(t_amt), group_concat(saleid) from (select saleid,t_amt from ss_sale order by saleid)"));
    return rows.join(QLatin1Char('\n')).toStdString();
  }
  int PageSize() { return DataRows(QStringLiteral("pragma cipher_page_size")).value(0).toInt(); }
  QString PeriodIndexes() {
    return DataRows(QStringLiteral("select sql from sqlite_master where name in "
                                   "('ix_ss_sale_state_act','ix_ss_sale_state_bill') order by name"))
        .join(QLatin1Char('|'));
  }
  bool StatisticsCurrent() {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    return data::PlannerStatistics::Current(connection.Handle());
  }
  DataFileUpgradeResult Run() {
    return DataFileUpgrade::Run(
        [this](const QString& what, int permille) {
          m_progress.append({what, permille});
        },
        [this](const QString& text) { m_told << text; });
  }
  void ExpectUpgraded() {
    EXPECT_EQ(PageSize(), plat::db::kNewFilePageSize);
    EXPECT_TRUE(StatisticsCurrent()) << "the added indexes and the statistics";
    EXPECT_EQ(Contents(), m_before);
    EXPECT_EQ(DataRows(QStringLiteral("pragma integrity_check")), QStringList{"ok"});
  }

  std::string m_before;
  QList<QPair<QString, int>> m_progress;
  QStringList m_told;
};

TEST_F(EarlierBook, ComesOutWithNewPagesTheAddedIndexesAndEveryRowShowingItsProgress) {
  EXPECT_EQ(Run(), DataFileUpgradeResult::Upgraded);
  ExpectUpgraded();
  EXPECT_TRUE(m_told.isEmpty());
  EXPECT_TRUE(LogEntries().isEmpty());

  // The bar only goes forward, from the start to the end, naming each stage.
  ASSERT_FALSE(m_progress.isEmpty());
  QStringList stages;
  int last = 0;
  for (const auto& [what, permille] : m_progress) {
    EXPECT_GE(permille, last) << what.toStdString();
    last = permille;
    const QString stage = what.left(what.indexOf(QStringLiteral("（")));
    if (stages.isEmpty() || stages.last() != stage) stages << stage;
  }
  EXPECT_EQ(m_progress.first().second, 0);
  EXPECT_EQ(last, 1000);
  // Each stage reads as a waiting text ("......").
  for (const auto& [what, permille] : m_progress) EXPECT_TRUE(what.endsWith("......")) << what.toStdString();
  EXPECT_EQ(stages,
            (QStringList{"正在检查数据文件......", "正在执行升级脚本......", "正在复制数据", "正在建立索引",
                         "正在校验数据......", "正在写入磁盘......", "正在更新查询统计......"}));

  // Once upgraded, a start rewrites nothing.
  m_progress.clear();
  EXPECT_EQ(Run(), DataFileUpgradeResult::NothingToDo);
  EXPECT_EQ(m_progress.size(), 2) << "only the scripts and statistics checks";
}

// The start reads a book not yet in WAL mode whole before anything writes
// into it (data::DataFileStartFailure); the upgrade step after it does not
// read the same file again. Its converted book is another file.
TEST_F(EarlierBook, ABookTheStartReadWholeIsNotReadAgainBeforeItsConversion) {
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  // As the earlier release leaves it: a rollback journal.
  testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(),
                                 plat::db::kLegacyPageSize);
  bool damaged = true;
  ASSERT_EQ(data::DataFileStartFailure(damaged), QString());
  plat::db::ConnectionPool::instance().SetActive(true);
  EXPECT_EQ(Run(), DataFileUpgradeResult::Upgraded);
  ExpectUpgraded();
  for (const auto& [what, permille] : m_progress) EXPECT_NE(what, QStringLiteral("正在检查数据文件......"));
  // Asked again, or for another file: the book is checked before it is written.
  m_progress.clear();
  ExecData({QStringLiteral("PRAGMA user_version=1")});
  EXPECT_EQ(Run(), DataFileUpgradeResult::NothingToDo);
  ASSERT_FALSE(m_progress.isEmpty());
  EXPECT_EQ(m_progress.first().first, QStringLiteral("正在检查数据文件......"));
}

TEST_F(EarlierBook, AFailedRewriteLeavesTheBookAsItWasAndTheStartSaysSo) {
  // A handle the pool does not know keeps the file in use to the end of the copy.
  sqlite3* foreign = plat::db::OpenKeyedHandle(m_app->DataFile(), testsupport::FactoryPassword(),
                                               plat::db::OpenMode::ReadWrite);
  EXPECT_EQ(Run(), DataFileUpgradeResult::Failed);
  plat::db::CloseHandle(foreign);

  ASSERT_EQ(m_told.size(), 1);
  EXPECT_TRUE(m_told[0].startsWith(QStringLiteral("数据库升级失败！"))) << m_told[0].toStdString();
  EXPECT_EQ(LogEntries().size(), 1);
  EXPECT_EQ(PageSize(), plat::db::kLegacyPageSize);
  EXPECT_EQ(PeriodIndexes(), kNarrowIndexes);
  EXPECT_EQ(Contents(), m_before);
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));

  // The next start upgrades it.
  EXPECT_EQ(Run(), DataFileUpgradeResult::Upgraded);
  ExpectUpgraded();
}

// A disk too full for the rewrite's copy (the data folder on a small tmpfs,
// filled up): nothing is written, the start names the cause and says that the
// next start converts again, which it does once there is room.
TEST_F(EarlierBook, AFullDiskIsNamedAndTheNextStartConvertsInsideTheNamespace) {
  if (qEnvironmentVariableIsEmpty(testsupport::kMountedFolderEnv)) {
    GTEST_SKIP() << "runs inside the mount namespace of AFullDiskIsNamedAndTheNextStartConverts";
  }
  ASSERT_TRUE(m_app->Path().startsWith(qEnvironmentVariable(testsupport::kMountedFolderEnv)));
  const QString filler = qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/filler");
  {
    QFile file(filler);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'f');
    while (file.write(block) == block.size() && file.flush()) {
    }
  }
  EXPECT_EQ(Run(), DataFileUpgradeResult::Failed);
  ASSERT_EQ(m_told.size(), 1);
  EXPECT_TRUE(m_told[0].startsWith(QStringLiteral(
                  "数据库升级失败！数据文件未作改动：数据文件夹所在的磁盘空间不足（转换需要约")) &&
              m_told[0].endsWith(QStringLiteral("。请腾出磁盘空间，下次启动时将再次转换！")))
      << m_told[0].toStdString();
  EXPECT_EQ(PageSize(), plat::db::kLegacyPageSize);
  EXPECT_EQ(Contents(), m_before);

  ASSERT_TRUE(QFile::remove(filler));
  m_told.clear();
  EXPECT_EQ(Run(), DataFileUpgradeResult::Upgraded);
  ExpectUpgraded();
  EXPECT_TRUE(m_told.isEmpty());
}

TEST(EarlierBookOnAFullDisk, AFullDiskIsNamedAndTheNextStartConverts) {
  QTemporaryDir folder;
  const testsupport::MountedRun run = testsupport::RunWithTmpfs(
      folder.path(), QStringLiteral("size=64m"),
      QStringLiteral("EarlierBook.AFullDiskIsNamedAndTheNextStartConvertsInsideTheNamespace"),
      {QStringLiteral("TMPDIR=") + folder.path()});
  EXPECT_MOUNTED_RUN_PASSED(run);
}

// With scripts to run as well: the rewrite is checked for before they write.
class EarlierBookWithScripts : public EarlierBook {
 protected:
  void SetUp() override {
    EarlierBook::SetUp();
    SetStoredVersion(QString::number(core::RequiredDbVersion - 1));
    WriteUpgradeFile({{1, core::RequiredDbVersion, true, "CREATE TABLE aa_upgradeprobe (probeid INTEGER)"}});
    m_before = Contents();
  }
  QString StoredVersion() {
    return DataRows(QStringLiteral("select cfgvalues from xt_accountset where cfgkey='dbver'")).value(0);
  }
  bool ScriptsRan() {
    return !DataRows(QStringLiteral("select name from sqlite_master where name='aa_upgradeprobe'")).isEmpty();
  }
};

TEST_F(EarlierBookWithScripts, AnotherProgramHoldingTheBookStopsTheStepBeforeAnythingIsWritten) {
  {
    testsupport::BookHolder holder(m_app->DataFile(), testsupport::FactoryPassword());
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(Run(), DataFileUpgradeResult::Failed);
  }
  ASSERT_EQ(m_told.size(), 1);
  EXPECT_TRUE(m_told[0].startsWith(
      QStringLiteral("数据库升级失败！数据文件未作改动：数据文件正被另一个运行中的程序使用")))
      << m_told[0].toStdString();
  EXPECT_EQ(LogEntries().size(), 1);
  EXPECT_FALSE(ScriptsRan());
  EXPECT_EQ(StoredVersion(), QString::number(core::RequiredDbVersion - 1));
  EXPECT_EQ(PageSize(), plat::db::kLegacyPageSize);
  EXPECT_EQ(Contents(), m_before);

  // Once the other program is gone, the next start does it all.
  EXPECT_EQ(Run(), DataFileUpgradeResult::Upgraded);
  EXPECT_TRUE(ScriptsRan());
  EXPECT_EQ(PageSize(), plat::db::kNewFilePageSize);
}

TEST_F(EarlierBookWithScripts, ARewriteFailingAfterTheScriptsSaysTheyRanAndTheNextStartRewrites) {
  // A handle of this program the pool does not know: only the rewrite meets it.
  sqlite3* foreign = plat::db::OpenKeyedHandle(m_app->DataFile(), testsupport::FactoryPassword(),
                                               plat::db::OpenMode::ReadWrite);
  EXPECT_EQ(Run(), DataFileUpgradeResult::Failed);
  plat::db::CloseHandle(foreign);
  ASSERT_EQ(m_told.size(), 1);
  EXPECT_TRUE(m_told[0].startsWith(QStringLiteral("数据库升级失败！升级脚本已执行")))
      << m_told[0].toStdString();
  EXPECT_TRUE(ScriptsRan());
  EXPECT_EQ(StoredVersion(), QString::number(core::RequiredDbVersion));
  EXPECT_EQ(PageSize(), plat::db::kLegacyPageSize);

  EXPECT_EQ(Run(), DataFileUpgradeResult::Upgraded);
  EXPECT_EQ(PageSize(), plat::db::kNewFilePageSize);
}

// ---- a damaged book ---------------------------------------------------------------------------

struct DamagedCase {
  const char* what;
  int pageSize;       // the book's: an earlier release's 1 KiB pages are converted
  bool scripts;       // upgrade scripts wait to run
  const char* table;  // the table whose root page is overwritten
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }

// The first start of a book with one interior page overwritten, while the
// upgrade has something to write: the mend of imported bills always, the
// scripts, the conversion of earlier pages. The step mended the bills and
// moved the mark in page 1 (the operation log's table damaged, which the
// mend does not read), or ran the scripts (the bills' table damaged, which
// they do not read), before the conversion or the mend met the damage, and
// said "数据文件未作改动" or went on as upgraded. Now the book is checked first:
// it is told damaged and left byte for byte, and saves into it are refused.
class DamagedBookFirstStart : public datatest::DataTest, public ::testing::WithParamInterface<DamagedCase> {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    const DamagedCase& c = GetParam();
    ExecData({QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                             "INSERT INTO xt_log(logid,op_name,opdate,opcontent) SELECT 1000+i,'出纳',"
                             "'2024-03-05 09:00:00',printf('%0200d',i) FROM n"),
              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                             "INSERT INTO ss_sale(saleid,billdate,actdate,billtype,billstate,t_amt,jszh_name,"
                             "jsfs_name,billcode) SELECT i,'2024-03-05','2024-03-05',0,0,i,'现金',"
                             "printf('%0200d',i),'SR-'||i FROM n")});
    if (c.scripts) {
      SetStoredVersion(QString::number(core::RequiredDbVersion - 1));
      WriteUpgradeFile(
          {{1, core::RequiredDbVersion, true, "CREATE TABLE aa_upgradeprobe (probeid INTEGER)"}});
    }
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    if (c.pageSize != plat::db::kNewFilePageSize) {
      testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(), c.pageSize);
    }
    // As the book lies after the program's last run: opened once, in WAL mode.
    plat::db::ConnectionPool::instance().SetActive(true);
    ASSERT_EQ(DataRows(QStringLiteral("pragma user_version")), QStringList{"1"}) << "the mend waits";
    const int root = DataRows(QStringLiteral("select rootpage from sqlite_master where name='%1'")
                                  .arg(QString::fromLatin1(c.table)))
                         .value(0)
                         .toInt();
    ASSERT_GT(root, 1);
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    {
      QFile file(m_app->DataFile());
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.seek(qint64(root - 1) * c.pageSize));
      ASSERT_EQ(file.write(QByteArray(c.pageSize, '\x33')), c.pageSize);
    }
    m_bytes = plat::fs::ReadWholeFile(m_app->DataFile());
    plat::db::ConnectionPool::instance().SetActive(true);
  }
  void TearDown() override {
    plat::db::ClearWriteRefusals();
    DataTest::TearDown();
  }

  QByteArray m_bytes;
};

TEST_P(DamagedBookFirstStart, IsToldDamagedAndLeftByteForByte) {
  QStringList told;
  EXPECT_EQ(DataFileUpgrade::Run({}, [&told](const QString& text) { told << text; }),
            DataFileUpgradeResult::Failed);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(
      told[0].startsWith(QStringLiteral("数据库升级失败！数据文件未作改动。\n数据检查发现数据文件已损坏：")))
      << told[0].toStdString();
  // The pool's last close ends the log: whatever was written is in the file then.
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  EXPECT_TRUE(plat::fs::ReadWholeFile(m_app->DataFile()) == m_bytes) << "the book was written";
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
  EXPECT_FALSE(plat::db::WritesRefused(m_app->DataFile()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Books, DamagedBookFirstStart,
                         ::testing::Values(DamagedCase{"earlier pages, the log damaged",
                                                       plat::db::kLegacyPageSize, false, "xt_log"},
                                           DamagedCase{"earlier pages, scripts to run, the bills damaged",
                                                       plat::db::kLegacyPageSize, true, "ss_sale"},
                                           DamagedCase{
                                               "this release's pages, scripts to run, the bills damaged",
                                               plat::db::kNewFilePageSize, true, "ss_sale"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- killed at each point -------------------------------------------------------------------

// Runs the upgrade in a forked child that kills itself with SIGKILL when the
// bar first names `killAt`. Returns the child's end ("killed" or "exit N").
std::string UpgradeInChildKilledAt(const QString& killAt) {
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    // The parent closed the pool before the fork; the child starts as a program does.
    plat::db::ConnectionPool::instance().SetActive(true);
    const DataFileUpgradeResult result = DataFileUpgrade::Run(
        [killAt](const QString& what, int) {
          if (!killAt.isEmpty() && what.startsWith(killAt)) ::kill(::getpid(), SIGKILL);
        },
        [](const QString&) { _exit(12); });
    _exit(result == DataFileUpgradeResult::Upgraded ? 10 : 11);
  }
  return testsupport::ChildEnd(child, std::chrono::seconds(30));
}

class EarlierBookKilled : public EarlierBook, public ::testing::WithParamInterface<const char*> {};

TEST_P(EarlierBookKilled, TheNextStartFindsTheBookWholeAndFinishesTheUpgrade) {
  const QString killAt = QString::fromUtf8(GetParam());
  // No handle of this process may be open on the file across fork().
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  ASSERT_EQ(UpgradeInChildKilledAt(killAt), killAt.isEmpty() ? "exit 10" : "killed");

  // What the next start does: the work files are resolved, the data file
  // opens with every row, and the upgrade runs to its end.
  data::ResolveInterruptedCompaction(testsupport::FactoryPassword());
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("temp.mdb"))));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("bak"))));
  data::OpenConnectionPool();
  EXPECT_EQ(Contents(), m_before);
  EXPECT_NE(Run(), DataFileUpgradeResult::Failed);
  ExpectUpgraded();
}

std::string KillPointName(const ::testing::TestParamInfo<const char*>& info) {
  static const char* const names[] = {"Scripts", "Copy",       "IndexBuild", "Check",
                                      "Write",   "Statistics", "NotKilled"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(EachPoint, EarlierBookKilled,
                         ::testing::Values("正在执行升级脚本", "正在复制数据", "正在建立索引", "正在校验数据",
                                           "正在写入磁盘", "正在更新查询统计", ""),
                         KillPointName);

// ---- bills an earlier import stored ------------------------------------------------------------

// A book of this version holding bills as the import stored them before it
// wrote every column the way the bill window does, beside a typed one.
class BookWithImportedBills : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ExecData(
        {QStringLiteral(
             "insert into aa_company(companyid,tablecode,name,useflag) values(41,'C41','甲公司',0)"),
         QStringLiteral(
             "insert into aa_staff(staffid,tablecode,name,namecode,department_name,useflag,jbr_flag) "
             "values(42,'YG042','张三','ZS','销售部',0,0)"),
         // imported: the key without its name, '' for the empty cells
         QStringLiteral("insert into ss_sale(saleid,billtype,billcode,billdate,actdate,op_name,companyid,"
                        "jsfs_name,jszh_name,jbr_name,m_summary,m_remark,department_name,ywxm_name,t_amt) "
                        "values(1,0,'SR-1','2024-03-01','2024-03-01','张三',41,'销售收入','现金','张三','',"
                        "'','','',10)"),
         // imported without a counterparty, handler and item unmapped: no
         // mark tells it from a typed bill whose summary an edit cleared
         QStringLiteral("insert into ss_sale(saleid,billtype,billcode,billdate,actdate,op_name,companyid,"
                        "jsfs_name,jszh_name,m_summary,t_amt) values(2,1,'ZC-2','2024-03-02','2024-03-02',"
                        "'张三',0,'办公费','银行','',20)"),
         // typed in the bill window: left as it is
         QStringLiteral("insert into ss_sale(saleid,billtype,billcode,billdate,actdate,op_name,company_name,"
                        "companyid,jsfs_name,jszh_name,jbr_name,t_amt) values(3,0,'SR-3','2024-03-03',"
                        "'2024-03-03','张三','甲公司',41,'销售收入','现金','李四',30)")});
  }
  QStringList Bills() {
    return DataRows(QStringLiteral(
        "select saleid,ifnull(company_name,'<null>'),ifnull(ywxm_name,'<null>'),ifnull(jbr_name,'<null>'),"
        "ifnull(department_name,'<null>'),ifnull(m_summary,'<null>'),ifnull(m_remark,'<null>') "
        "from ss_sale order by saleid"));
  }
  QStringList MendLines() {
    QStringList lines;
    for (const QString& entry : LogEntries()) {
      if (entry.contains(QStringLiteral("ImportedBillMend_10001"))) lines << entry;
    }
    return lines;
  }
};

// The start's upgrade step mends them once: the counterparty's name from its
// key and the defaults the window fills, and the error log says how many. The
// next start finds the book marked, mends nothing, even a bill stored with
// the same marks since, and writes no line.
TEST_F(BookWithImportedBills, TheStartsUpgradeStepMendsThemOnceAndLogsHowMany) {
  ASSERT_EQ(DataRows(QStringLiteral("pragma user_version")), QStringList{"1"}) << "as the factory writes it";
  EXPECT_EQ(DataFileUpgrade::Run({}), DataFileUpgradeResult::Upgraded);
  const QStringList mended = Bills();
  EXPECT_EQ(mended, (QStringList{"1,甲公司,日常业务,张三,销售部,<null>,<null>",
                                 "2,<null>,<null>,<null>,<null>,,<null>",
                                 "3,甲公司,<null>,李四,<null>,<null>,<null>"}));
  const QStringList lines = MendLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("：1张单据"))) << lines[0].toStdString();
  EXPECT_EQ(DataRows(QStringLiteral("pragma user_version")), QStringList{"2"});

  ExecData({QStringLiteral("update ss_sale set m_summary='',ywxm_name='' where saleid=3")});
  EXPECT_EQ(DataFileUpgrade::Run({}), DataFileUpgradeResult::NothingToDo);
  EXPECT_EQ(DataRows(QStringLiteral("select m_summary,ywxm_name from ss_sale where saleid=3")),
            QStringList{","});
  EXPECT_EQ(Bills().mid(0, 2), mended.mid(0, 2));
  EXPECT_EQ(MendLines().size(), 1) << "no second line";
}

}  // namespace
