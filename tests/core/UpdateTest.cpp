/*
 * Exercises an update guarded by two checks: the record must exist, and no row may match the
 * duplicate condition. The outcome is a text, empty on success and otherwise the message for the
 * user, so the tests compare that text, then the stored rows, then the log. A refusal by a check
 * is an ordinary result and logs nothing, while a database error gives the bare failure message
 * and one log line. Further tests cover the reload of the changed row into a target table, threads
 * competing for one name, and a database that cannot be reached.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "WriteFixture.h"
#include "core/Globals.h"
#include "core/UpdateWithDuplicateCheck.h"

namespace coretest {
namespace {

// The existence, duplicate and update texts are three independent SQL conditions, so a case can
// let one match while another does not. The check query runs after the call and shows what was
// really stored.
struct UpdateCase {
  const char* label;
  const char* table;
  const char* assignments;
  const char* existence;
  const char* duplicate;
  const char* update;
  const char* result;
  const char* check;
  const char* rows;  // joined by ";"
  int logLines;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// case instead of the struct's raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.label; }

class UpdateTest : public WriteTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTest, ChecksThenUpdates) {
  const UpdateCase& c = GetParam();
  const QString table = QString::fromUtf8(c.table);
  // No target is passed, so the reload arguments at the end are not read and can be the same for
  // every case.
  EXPECT_EQ(
      core::UpdateWithDuplicateCheck(table, QString::fromUtf8(c.assignments), QString::fromUtf8(c.existence),
                                     QString::fromUtf8(c.duplicate), QString::fromUtf8(c.update), table,
                                     QStringLiteral("rowid"), QStringLiteral("*")),
      QString::fromUtf8(c.result));
  EXPECT_EQ(Rows(QString::fromUtf8(c.check)).join(QLatin1Char(';')), QString::fromUtf8(c.rows));
  const QStringList log = LogEntries();
  // Fatal on a mismatch, because the first entry is indexed below.
  ASSERT_EQ(log.size(), c.logLines);
  if (c.logLines) {
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-03-05 14:07:31] [A_10002] [0_-1_0] ")));
  }
}

// A refused or failed case must still show the fixture's three names in this order; only the
// rename changes the first.
const char* const kNames = "select name from aa_department order by departmentid";
const char* const kCodes = "select tablecode from aa_companytype order by companytypeid";
// Counts the rows that carry the new remark, so 0 proves that a refused style update wrote
// nothing.
const char* const kStyles = "select count(*) from pr_printcfg where remark='x'";

// The wording of a clash depends on the table and on the text of the duplicate condition. The
// style wording needs the table name in lower case. A condition on tablecode gives the number
// wording even when it also tests name, but the word inside a quoted value does not count. Column
// names match by case, so "Name=" gets the general wording. Empty conditions match every row: an
// empty existence condition fails only on an empty table, an empty duplicate one refuses any
// update of a filled table, and an empty update one changes all rows. An update that matches
// nothing still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateTest,
    ::testing::Values(
        UpdateCase{"Renamed", "aa_department", "name='行政部'", "departmentid=1", "name='行政部'",
                   "departmentid=1", "", kNames, "行政部;销售部;xtablecodex", 0},
        UpdateCase{"RecordGone", "aa_department", "name='行政部'", "departmentid=9", "departmentid<0",
                   "departmentid=9", "保存失败！该资料不存在！", kNames, "财务部;销售部;xtablecodex", 0},
        UpdateCase{"EmptyTableHasNoRecord", "xt_userloginpwd", "name='a'", "", "userloginpwdid<0", "",
                   "保存失败！该资料不存在！", "select count(*) from xt_userloginpwd", "0", 0},
        UpdateCase{"StyleGone", "pr_printcfg", "remark='x'", "printcfgid=99", "printcfgid<0", "printcfgid=99",
                   "保存失败！该样式不存在！", kStyles, "0", 0},
        UpdateCase{"StyleNameTaken", "pr_printcfg", "remark='x'", "printcfgid=1", "printcfgid=2",
                   "printcfgid=1", "保存失败！样式名称重复！", kStyles, "0", 0},
        UpdateCase{"StyleTableInOtherCaseGetsTheGeneralWording", "PR_PRINTCFG", "remark='x'", "printcfgid=1",
                   "printcfgid=2", "printcfgid=1", "保存失败！该资料已存在！", kStyles, "0", 0},
        UpdateCase{"NameTaken", "aa_department", "name='销售部'", "departmentid=1", "name='销售部'",
                   "departmentid=1", "保存失败！名称重复！", kNames, "财务部;销售部;xtablecodex", 0},
        UpdateCase{"NamecodeTaken", "aa_department", "namecode='XSB'", "departmentid=1", "namecode='XSB'",
                   "departmentid=1", "保存失败！名称重复！", kNames, "财务部;销售部;xtablecodex", 0},
        UpdateCase{"CodeTaken", "aa_companytype", "tablecode='02'", "companytypeid=1",
                   "tablecode='02' or name='类二'", "companytypeid=1", "保存失败！编号重复！", kCodes,
                   "01;02", 0},
        UpdateCase{"ANameHoldingTheWordTablecodeIsANameClash", "aa_department", "name='xtablecodex'",
                   "departmentid=1", "name='xtablecodex'", "departmentid=1", "保存失败！名称重复！", kNames,
                   "财务部;销售部;xtablecodex", 0},
        UpdateCase{"OtherCondition", "aa_department", "name='x'", "departmentid=1", "departmentid=2",
                   "departmentid=1", "保存失败！该资料已存在！", kNames, "财务部;销售部;xtablecodex", 0},
        UpdateCase{"CapitalisedColumnName", "aa_department", "name='x'", "departmentid=1", "Name='销售部'",
                   "departmentid=1", "保存失败！该资料已存在！", kNames, "财务部;销售部;xtablecodex", 0},
        UpdateCase{"EmptyDuplicateConditionFindsEveryRow", "aa_department", "name='x'", "departmentid=1", "",
                   "departmentid=1", "保存失败！该资料已存在！", kNames, "财务部;销售部;xtablecodex", 0},
        UpdateCase{"EmptyUpdateConditionUpdatesEveryRow", "aa_department", "useflag=1", "departmentid=1",
                   "departmentid<0", "", "", "select useflag from aa_department", "1;1;1", 0},
        UpdateCase{"UpdateConditionMatchesNothing", "aa_department", "name='x'", "departmentid=1",
                   "departmentid<0", "departmentid=9", "", kNames, "财务部;销售部;xtablecodex", 0},
        UpdateCase{"RejectedAssignment", "aa_department", "nosuchcol=1", "departmentid=1", "departmentid<0",
                   "departmentid=1", "保存失败！", kNames, "财务部;销售部;xtablecodex", 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(WriteTest, ASuccessfulUpdateReloadsTheChangedRowIntoTheTarget) {
  // The reload reads from a join, not from the updated table alone, so the target can hold columns
  // that belong to the company's type.
  const QString from =
      QStringLiteral("(aa_company a left join aa_companytype b on a.companytypeid=b.companytypeid)");
  const QString fields = QStringLiteral("a.*,b.levelcode,b.name as by_companytype");
  plat::db::MemTable target;
  EXPECT_EQ(core::UpdateWithDuplicateCheck(QStringLiteral("aa_company"), QStringLiteral("companytypeid=1"),
                                           QStringLiteral("companyid=1"), QStringLiteral("companyid<0"),
                                           QStringLiteral("companyid=1"), from, QStringLiteral("companyid"),
                                           fields, &target),
            QString());
  ASSERT_TRUE(target.Active());
  EXPECT_EQ(target.RecordCount(), 1);
  // The type's name comes through the join, so it shows that the reload saw the companytypeid just
  // written.
  EXPECT_EQ(target.FieldByName(QStringLiteral("by_companytype")).AsString(), QStringLiteral("类一"));

  // A refused or failed update reloads nothing, and without a target the reload texts are not read.
  EXPECT_EQ(core::UpdateWithDuplicateCheck(QStringLiteral("aa_company"), QStringLiteral("companytypeid=2"),
                                           QStringLiteral("companyid=1"), QStringLiteral("companyid=2"),
                                           QStringLiteral("companyid=1"), QStringLiteral("garbage ("),
                                           QStringLiteral("companyid"), QStringLiteral("garbage"), &target),
            QStringLiteral("保存失败！该资料已存在！"));
  // The duplicate condition matched company 2, so nothing was saved and the target still holds the
  // row of the first update.
  EXPECT_EQ(target.FieldByName(QStringLiteral("by_companytype")).AsString(), QStringLiteral("类一"));
  // The same malformed reload texts, now with no target and a duplicate condition that matches
  // nothing: the update goes through and the texts are never run.
  EXPECT_EQ(core::UpdateWithDuplicateCheck(QStringLiteral("aa_company"), QStringLiteral("companytypeid=2"),
                                           QStringLiteral("companyid=1"), QStringLiteral("companyid<0"),
                                           QStringLiteral("companyid=1"), QStringLiteral("garbage ("),
                                           QStringLiteral("companyid"), QStringLiteral("garbage")),
            QString());
  // Running the malformed texts would have failed and left an entry, so an empty log confirms that
  // neither call tried them.
  EXPECT_EQ(LogEntries(), QStringList());
}

TEST_F(WriteTest, ConcurrentRenamesToOneNameStoreItOnce) {
  constexpr int kThreads = 8;
  QStringList seed;
  // Each thread gets its own row, ids 11 to 18, with distinct names, so the threads compete only
  // for the new name.
  for (int id = 11; id < 11 + kThreads; ++id) {
    seed << QStringLiteral("insert into aa_department(departmentid,name) values(%1,'D%1')").arg(id);
  }
  Exec(seed);
  WarmPool(kThreads);
  // A check that takes a while, so that the saves' checks overlap unless they are serialised.
  const QString duplicate = QStringLiteral(
      "name='同名' and (with recursive c(x) as (select 1 union all select x+1 from c where x<100000) "
      "select count(*) from c)>0");
  std::vector<QString> results(kThreads);
  // Holds every thread until all eight have arrived, so that the saves start together.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Serves as both the existence and the update condition, so each thread finds and changes
      // its own row only.
      const QString key = QStringLiteral("departmentid=%1").arg(11 + t);
      start.arrive_and_wait();
      results[t] = core::UpdateWithDuplicateCheck(
          QStringLiteral("aa_department"), QStringLiteral("name='同名'"), key, duplicate, key,
          QStringLiteral("aa_department"), QStringLiteral("departmentid"), QStringLiteral("*"));
    });
  }
  for (std::thread& th : threads) th.join();
  // One thread finds the name free and saves; the other seven must see its row and be refused. If
  // the check and the update were not one serialised step, two threads could both find no clash
  // and both store the name.
  EXPECT_EQ(std::count(results.begin(), results.end(), QString()), 1);
  EXPECT_EQ(std::count(results.begin(), results.end(), QStringLiteral("保存失败！名称重复！")), kThreads - 1);
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from aa_department where name='同名'")),
            QStringList{QStringLiteral("1")});
}

TEST_F(WriteTest, UpdateOnAnUnreachableDatabaseFails) {
  // The failure comes from opening the connection, before any condition is tested. The caller
  // still gets the plain failure text, not an exception, and the log gains one entry.
  core::DbPoolName = QStringLiteral("no-such-definition");
  EXPECT_EQ(core::UpdateWithDuplicateCheck(QStringLiteral("aa_department"), QStringLiteral("name='x'"),
                                           QStringLiteral("departmentid=1"), QStringLiteral("departmentid<0"),
                                           QStringLiteral("departmentid=1"), QStringLiteral("aa_department"),
                                           QStringLiteral("departmentid"), QStringLiteral("*")),
            QStringLiteral("保存失败！"));
  EXPECT_EQ(LogEntries().size(), 1);
}

}  // namespace
}  // namespace coretest
