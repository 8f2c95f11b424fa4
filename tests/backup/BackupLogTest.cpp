// The backup log: its date filters on the real engine, the paging rules,
// deleting backups with their archives, and the window offscreen.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "BackupFixture.h"
#include "backup/BackupLogDelete.h"
#include "backup/BackupLogList.h"
#include "backup/TFrm_Clt_BakLog.h"
#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ScriptedPrompts.h"

namespace backuptest {
namespace {

using backup::BackupLogPaging;
using backup::NextBackupLogPaging;

// Fixture for the tests that need the real book: rows go in as plain SQL and come back through the
// log's own loading and deleting functions, so the engine's date arithmetic and ordering are under
// test too.
class BackupLogTest : public BackupTest {
 protected:
  // n rows; row i dated `days(i)` days before 2024-03-05 at 08:00.
  void AddRows(int n, const std::function<int(int)>& days) {
    QStringList sql;
    for (int i = 1; i <= n; ++i) {
      // The time is literal text in the format, since digits and colons are not format letters;
      // only the date varies.
      const QString date = m_now.addDays(-days(i)).toString(QStringLiteral("yyyy-MM-dd 08:00:00"));
      sql << QStringLiteral(
                 "insert into xt_baklog(baklogid,accountname,bakdate,bakfile,operator) "
                 "values(%1,'手动备份','%2','%3','出纳')")
                 .arg(i)
                 .arg(date, AppPath(QStringLiteral("arch/%1.zip").arg(i)));
    }
    ExecData(sql);
  }
  // Keeps the table's own row order, so comparing the result checks the sorting as well as the
  // filter.
  QStringList Ids(plat::db::MemTable& t) {
    QStringList ids;
    for (int r = 0; r < t.RecordCount(); ++r)
      ids << t.Value(r, t.FieldIndex(QStringLiteral("baklogid"))).toString();
    return ids;
  }
};

TEST_F(BackupLogTest, DateNodesFilterTheLogAndPagesComeNewestFirst) {
  // Today is Tuesday 2024-03-05; weeks start on Sunday (this week from 03-03).
  const int ages[] = {0, 0, 1, 3, 8, 20, 40, 70, 400};
  // Ids start at 1 and the array at 0: id 1 is 0 days old, id 9 is 400 days old. Higher ids are
  // older here, yet they are expected first, so pages are ordered by descending id and not by
  // bakdate.
  AddRows(9, [&](int i) { return ages[i - 1]; });
  struct Case {
    int node;
    const char* ids;
  };
  // The rows fall on 03-05 (ids 1 and 2), 03-04, 03-02, 02-26, 02-14, 01-25, 2023-12-26 and
  // 2023-01-30. Id 4, on Saturday 03-02, tells the week nodes from the month nodes: it is outside
  // the week begun on 03-03, so node 4 has it and node 3 does not, but it is still in March, so
  // node 5 has it.
  const Case cases[] = {
      {0, "9,8,7,6,5,4,3,2,1"}, {1, "2,1"}, {2, "3"}, {3, "3,2,1"}, {4, "5,4"}, {5, "4,3,2,1"}, {6, "6,5"},
      {7, "7,6,5,4,3,2,1"},     {8, "9,8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    plat::db::MemTable t;
    const core::QueryCounts counts =
        backup::LoadBackupLogPage(&t, 0, 1, backup::BackupLogFilter(QStringLiteral("1=1"), c.node));
    EXPECT_TRUE(counts.loaded) << counts.error.toStdString();
    EXPECT_EQ(Ids(t).join(','), QString::fromLatin1(c.ids));
  }
  EXPECT_EQ(backup::BackupLogFilter(QStringLiteral("1=1"), 1),
            QStringLiteral("1=1 and datediff('d',bakdate,date())=0"));
  // A node of -1 adds no condition and returns the base filter unchanged.
  EXPECT_EQ(backup::BackupLogFilter(QStringLiteral("1=1"), -1), QStringLiteral("1=1"));
}

TEST_F(BackupLogTest, PagingOfThirtyOneRows) {
  AddRows(31, [](int) { return 0; });
  plat::db::MemTable t;
  core::QueryCounts counts = backup::LoadBackupLogPage(&t, 1, 2, QStringLiteral("1=1"));
  EXPECT_EQ(counts.rowCount, 31);
  EXPECT_EQ(counts.pageCount, 2);
  // All rows share one date, so the id alone decides the order: ids 31 to 2 fill page 1 and id 1
  // is left for page 2.
  EXPECT_EQ(Ids(t), QStringList{QStringLiteral("1")});
}

TEST_F(BackupLogTest, FailedQueryIsReportedNotShownAsNoData) {
  // With the table gone the query itself fails, which must differ from a query that finds no rows:
  // loaded stays false, the error has text and one entry is logged.
  ExecData({QStringLiteral("drop table xt_baklog")});
  plat::db::MemTable t;
  const core::QueryCounts counts = backup::LoadBackupLogPage(&t, 1, 1, QStringLiteral("1=1"));
  EXPECT_FALSE(counts.loaded);
  EXPECT_FALSE(counts.error.isEmpty());
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries().first().contains(QStringLiteral("[A_10000]")));
}

// The paging rules are a plain function of the previous state, the counts and the action, so no
// database or window is needed.
TEST(BackupLogPagingTest, ButtonsAfterEachRequest) {
  struct Case {
    const char* name;
    int page, pages, rows, action;
    const char* buttons;  // first prior next last all
    int pageAfter;
  };
  // In "next past a shrunk list" page 3 was asked for but only 2 pages remain, so the page is
  // brought back to 2 and the buttons are those of a last page. With a single page or no rows
  // every button is off, and the page stays 1 even when the page count is 0.
  const Case cases[] = {
      {"no rows", 1, 0, 0, backup::kLogFirst, "00000", 1},
      {"exactly one page", 1, 1, 30, backup::kLogFirst, "00000", 1},
      {"page 1 of 2", 1, 2, 31, backup::kLogFirst, "00111", 1},
      {"next to page 2 of 2", 2, 2, 31, backup::kLogNext, "11001", 2},
      {"last of 3", 3, 3, 75, backup::kLogLast, "11001", 3},
      {"prior to 2 of 3", 2, 3, 75, backup::kLogPrior, "11111", 2},
      {"next past a shrunk list", 3, 2, 60, backup::kLogNext, "11001", 2},
      {"all rows", 1, 1, 75, backup::kLogAll, "00000", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupLogPaging before;
    // Every button starts enabled, so each 0 in the expected string must come from the function
    // switching it off.
    before.first = before.prior = before.next = before.last = before.all = true;
    before.currentPage = c.page;
    if (c.page != 1) before.all = true;
    core::QueryCounts counts;
    counts.rowCount = c.rows;
    counts.pageCount = c.pages;
    counts.loaded = true;
    // Later pages keep 全部 as page 1 left it; "prior to 2 of 3" came from page 3.
    const BackupLogPaging p = NextBackupLogPaging(before, counts, c.action);
    QString b;
    for (bool on : {p.first, p.prior, p.next, p.last, p.all}) b += on ? '1' : '0';
    EXPECT_EQ(b, QString::fromLatin1(c.buttons));
    EXPECT_EQ(p.currentPage, c.pageAfter);
    EXPECT_EQ(p.PagesText(), QStringLiteral("总页数：%1").arg(c.pages));
  }
}

TEST_F(BackupLogTest, DeletingRemovesRowsWithTheirArchivesAndReportsEachFailure) {
  AddRows(4, [](int) { return 0; });
  QDir().mkpath(AppPath(QStringLiteral("arch")));
  MakeFile(QStringLiteral("arch/1.zip"));
  MakeFile(QStringLiteral("arch/2.zip"));
  // Row 3's archive cannot be moved (a folder stands in the way of its
  // deletion, as a file in use or without rights would); row 4's is gone already.
  QDir().mkpath(AppPath(QStringLiteral("locked")));
  MakeFile(QStringLiteral("locked/3.zip"));
  // A folder already sits at the name the archive would be moved to, so the move fails whatever
  // rights the test runs with.
  MakeFile(QStringLiteral("locked/3.zip.deleting/inside"));
  ExecData({QStringLiteral("update xt_baklog set bakfile='%1' where baklogid=3")
                .arg(AppPath(QStringLiteral("locked/3.zip")))});

  // The failing row is placed between two that succeed, to show that one failure does not stop the
  // rows after it.
  const backup::BackupLogDeleteResult r =
      backup::DeleteBackupLogRows({{4, 4, AppPath(QStringLiteral("arch/4.zip"))},
                                   {3, 3, AppPath(QStringLiteral("locked/3.zip"))},
                                   {2, 2, AppPath(QStringLiteral("arch/2.zip"))}});

  EXPECT_EQ(r.text, QStringLiteral("序号3：删除失败！\r\n"));
  // The ids keep the order of the request. Row 4 counts as deleted although its archive was
  // missing.
  EXPECT_EQ(r.deletedIds, (QVector<qint64>{4, 2}));
  // Row 3 stays because its archive stayed: row and file are kept or removed together. Row 1 was
  // not in the request.
  EXPECT_EQ(DataRows(QStringLiteral("select baklogid from xt_baklog order by 1")), QStringList({"1", "3"}));
  EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("locked/3.zip"))));
  EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("arch/2.zip"))));
  EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("arch/1.zip"))));
}

TEST_F(BackupLogTest, DatabaseFailureKeepsTheArchive) {
  AddRows(1, [](int) { return 0; });
  QDir().mkpath(AppPath(QStringLiteral("arch")));
  MakeFile(QStringLiteral("arch/1.zip"));
  // The trigger aborts any delete on the table, so here the database step fails while the archive
  // could have been removed. The file must still be there afterwards.
  ExecData({QStringLiteral(
      "create trigger no_delete before delete on xt_baklog begin select raise(abort,'locked'); end")});
  const backup::BackupLogDeleteResult r =
      backup::DeleteBackupLogRows({{1, 1, AppPath(QStringLiteral("arch/1.zip"))}});
  EXPECT_EQ(r.text, QStringLiteral("序号1：删除失败！\r\n"));
  EXPECT_TRUE(r.deletedIds.isEmpty());
  EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("arch/1.zip"))));
}

// The window, offscreen.
class BackupLogWindowTest : public BackupLogTest {
 protected:
  void SetUp() override {
    BackupLogTest::SetUp();
    m_dm = std::make_unique<data::TClt_DM1>();
    auto prompts = std::make_unique<plat::ui::ScriptedPrompts>();
    // Ownership moves to Install below, so this raw pointer is kept for scripting answers and is
    // not to be used after TearDown restores the earlier prompts.
    m_prompts = prompts.get();
    m_prompts->OnFailure([](const QString& f) { ADD_FAILURE() << f.toStdString(); });
    m_previousPrompts = plat::ui::Prompts::Install(std::move(prompts));
  }
  void TearDown() override {
    // Workers finish first, while the window they report to still exists; then the window goes
    // before the prompts and data module that were set up ahead of it.
    Wait();
    m_window.reset();
    plat::ui::Prompts::Restore(std::move(m_previousPrompts));
    m_dm.reset();
    BackupLogTest::TearDown();
  }
  void Wait() {
    QElapsedTimer timer;
    timer.start();
    // Results arrive through the event loop, so it has to be pumped here. After 30 seconds the
    // loop gives up without failing, leaving the test's own checks to show the stale state.
    // Without a window it is skipped.
    while (m_window && m_window->ActiveWorkers() > 0 && timer.elapsed() < 30000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // One more pass delivers events still queued when the last worker ended.
    QCoreApplication::processEvents();
  }
  QString Panels() const {
    return m_window->StatusPanels[0]->text() + QLatin1Char(' ') + m_window->StatusPanels[1]->text() +
           QLatin1Char(' ') + m_window->StatusPanels[2]->text();
  }
  std::unique_ptr<data::TClt_DM1> m_dm;
  plat::ui::ScriptedPrompts* m_prompts = nullptr;
  std::unique_ptr<plat::ui::Prompts> m_previousPrompts;
  std::unique_ptr<backup::TFrm_Clt_BakLog> m_window;
};

TEST_F(BackupLogWindowTest, OpensOnTodayPagesAndDeletesTheSelection) {
  // Set before the window loads its first page; the page counts below rest on it.
  core::ListPageSize = 30;
  AddRows(35, [](int i) { return i <= 31 ? 0 : 1; });  // 31 of today, 4 of yesterday
  QDir().mkpath(AppPath(QStringLiteral("arch")));
  MakeFile(QStringLiteral("arch/31.zip"));
  m_window = std::make_unique<backup::TFrm_Clt_BakLog>();
  m_window->show();
  Wait();
  // The window opens with today's filter: 31 of the 35 rows, hence 2 pages with 30 rows on the
  // first.
  EXPECT_EQ(Panels(), QStringLiteral("总记录：31 总页数：2 当前页：1"));
  EXPECT_EQ(m_window->FDM_Master1.RecordCount(), 30);
  EXPECT_FALSE(m_window->SpBtPrior->isEnabled());
  EXPECT_TRUE(m_window->SpBtNext->isEnabled());
  // Saves a picture of the window only when the variable gives a file name.
  if (qEnvironmentVariableIsSet("BAKLOG_SCREENSHOT"))
    m_window->grab().save(qEnvironmentVariable("BAKLOG_SCREENSHOT"));

  m_window->SpBtNextClick();
  Wait();
  EXPECT_EQ(Panels(), QStringLiteral("总记录：31 总页数：2 当前页：2"));
  EXPECT_EQ(m_window->FDM_Master1.RecordCount(), 1);
  EXPECT_FALSE(m_window->SpBtNext->isEnabled());
  EXPECT_TRUE(m_window->SpBtAll->isEnabled());

  // Node 0 has no date limit, so yesterday's 4 rows join the total, and the page returns from 2 to
  // 1.
  m_window->SelectNode(0);
  m_window->TreeView1Click();
  Wait();
  EXPECT_EQ(Panels(), QStringLiteral("总记录：35 总页数：2 当前页：1"));

  // After a load the first row (the newest, id 35) is selected.
  m_prompts->ExpectQuestion(QStringLiteral("是否确定删除？备份文件将同时被删除，请慎重！"),
                            plat::ui::Answer::Yes);
  // The answer has to be scripted before the click that asks the question. Row 35 is dated
  // yesterday but comes first by its id; no archive was made for it, which does not stop the
  // delete.
  m_window->SpBtDelClick();
  Wait();
  EXPECT_EQ(DataRows(QStringLiteral("select count(*) from xt_baklog where baklogid=35")), QStringList{"0"});
  // The row is taken out of the page shown, 30 - 1 = 29, and none is drawn in from page 2. The
  // total falls to 34, which still needs 2 pages.
  EXPECT_EQ(m_window->FDM_Master1.RecordCount(), 29);
  EXPECT_EQ(Panels(), QStringLiteral("总记录：34 总页数：2 当前页：1")) << "the counts follow the delete";
  // Nothing pending proves that the confirmation was really asked.
  EXPECT_EQ(m_prompts->Pending(), 0);
}

}  // namespace
}  // namespace backuptest
