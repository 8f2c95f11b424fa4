/*
 * Exercises the loading of query results into an in-memory table: paging, row and page counts,
 * failures and threads. Each fixture test starts with 31 departments, and the table-driven ones
 * first fill the target with unrelated rows, so that leftovers of an earlier load would show. A
 * load returns its counts, a loaded flag and an error text instead of throwing; a failed one also
 * closes the target and writes one log line. The page size and the connection pool's name are
 * globals read by the loads, so the tests set them before the call that depends on them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/QueryToMemTable.h"
#include "core/TableInstall.h"

namespace coretest {
namespace {

using plat::db::MemTable;

class SelectTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    QStringList inserts;
    // One row more than a page of 30, so that page 2 exists and holds a single row.
    for (int id = 1; id <= 31; ++id) {
      // The id fills both places, since arg() replaces every occurrence of the same marker.
      inserts << QStringLiteral("insert into aa_department(departmentid,name) values(%1,'部门%1')").arg(id);
    }
    Exec(inserts);
  }

  // A target that holds other rows and fields and a sort, as after an earlier load.
  void PreloadTarget() {
    ASSERT_TRUE(core::OpenQueryToMemTable(&m_target, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                                          QStringLiteral("billconfigid asc"), QString(), QString())
                    .loaded);
    // The sort names a field that the departments lack, so a load that kept it would leave the
    // target sorted on a missing field.
    m_target.SetIndexFieldNames(QStringLiteral("billconfigid:D"));
  }

  MemTable m_target;
};

struct PageCase {
  const char* label;
  // Mode 1 reads one page, mode 0 reads all rows as one page, and mode 2 ignores the order and
  // reports no counts.
  int mode;
  const char* fields;
  const char* filter;
  const char* order;
  int page;
  int pageSize;
  int rowCount, pageCount;  // counts
  // A firstId of 0 or less skips the key check: an empty target has no first row, and the
  // unordered mode promises none.
  int rows, firstId;        // rows in the target and the first one's key
};

TEST_F(SelectTest, ModesPagesAndCounts) {
  // In mode 1 the counts ignore a "top" in the field list, while the rows respect it. "top 5"
  // paged by 2 still counts 31 rows and (31+1)/2 = 16 pages, yet page 3 starts after four rows and
  // holds only the fifth. In mode 0 the count is that of the rows loaded, so "top 1" counts 1.
  const PageCase cases[] = {
      {"page 1 of 31 rows", 1, "*", "", "departmentid asc", 1, 30, 31, 2, 30, 1},
      {"page 2 holds the 31st row", 1, "*", "", "departmentid asc", 2, 30, 31, 2, 1, 31},
      {"exactly 30 rows are one page", 1, "*", "departmentid<=30", "departmentid asc", 1, 30, 30, 1, 30, 1},
      {"no rows, no pages", 1, "*", "departmentid<0", "departmentid asc", 1, 30, 0, 0, 0, 0},
      {"beyond the last page", 1, "*", "", "departmentid asc", 5, 30, 31, 2, 0, 0},
      {"page 0 reads page 1", 1, "*", "", "departmentid asc", 0, 30, 31, 2, 30, 1},
      {"page size 0 counts as 30", 1, "*", "", "departmentid asc", 1, 0, 31, 2, 30, 1},
      {"page size -3 counts as 30", 1, "*", "", "departmentid asc", 2, -3, 31, 2, 1, 31},
      {"page size 20, page 2", 1, "*", "", "departmentid asc", 2, 20, 31, 2, 11, 21},
      {"descending order pages from the top", 1, "*", "", "departmentid desc", 2, 30, 31, 2, 1, 1},
      {"top 5 paged by 2", 1, "top 5 *", "", "departmentid asc", 3, 2, 31, 16, 1, 5},
      {"all rows: one page", 0, "*", "", "departmentid asc", 1, 30, 31, 1, 31, 1},
      {"all rows, none found", 0, "*", "departmentid<0", "departmentid asc", 1, 30, 0, 0, 0, 0},
      {"top 1 of all rows", 0, "top 1 *", "", "departmentid desc", 1, 30, 1, 1, 1, 31},
      {"unordered: no counts", 2, "departmentid", "", "ignored", 1, 30, 0, 0, 31, -1},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.label);
    PreloadTarget();
    // The page size is no parameter of the call; it is taken from this global.
    core::ListPageSize = c.pageSize;
    const core::QueryCounts counts = core::OpenPagedQuery(
        &m_target, c.mode, QStringLiteral("aa_department a"), QString::fromUtf8(c.fields),
        QString::fromUtf8(c.order), QStringLiteral("departmentid"), c.page, QString::fromUtf8(c.filter));
    EXPECT_EQ(counts, (core::QueryCounts{c.rowCount, c.pageCount, true, QString()}));
    // A load that finds no rows, or a page past the end, still leaves the target open with the new
    // fields.
    ASSERT_TRUE(m_target.Active());
    EXPECT_EQ(m_target.IndexFieldNames(), QString());
    EXPECT_EQ(m_target.FindField(QStringLiteral("billconfigid")), nullptr);
    EXPECT_EQ(m_target.RecordCount(), c.rows);
    if (c.firstId > 0) {
      EXPECT_EQ(m_target.FieldByName(QStringLiteral("departmentid")).AsInteger(), c.firstId);
    }
  }
}

TEST_F(SelectTest, TheFormWithoutAPageNumberReadsTheFirstPage) {
  const core::QueryCounts counts =
      core::OpenPagedQuery(&m_target, 1, QStringLiteral("aa_department"), QStringLiteral("*"),
                           QStringLiteral("departmentid asc"), QString(), QString());
  EXPECT_EQ(counts, (core::QueryCounts{31, 2, true, QString()}));
  EXPECT_EQ(m_target.RecordCount(), 30);
}

TEST_F(SelectTest, TheWorkedExampleReadsOneAccount) {
  const core::QueryCounts counts = core::OpenQueryToMemTable(
      &m_target, QStringLiteral("aa_chargeaccount"), QStringLiteral("*"),
      QStringLiteral("chargeaccountid asc"), QString(), QStringLiteral("chargeaccountid=2"));
  EXPECT_EQ(counts, (core::QueryCounts{1, 1, true, QString()}));
  EXPECT_EQ(m_target.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("银行存款"));
}

// The call is stored as a function so that each case can pick its own entry point and arguments,
// and can disturb the globals just before loading.
struct FailCase {
  const char* label;
  std::function<core::QueryCounts(MemTable*)> call;
  QString statement;  // as logged
  int rowCount, pageCount;
};

TEST_F(SelectTest, AFailedLoadLogsItsStatementClosesTheTargetAndKeepsTheCountsSoFar) {
  const FailCase cases[] = {
      {"empty order",
       [](MemTable* t) {
         // The order clause is written even when the order is empty, so the statement ends in a
         // bare "order by" and the database rejects it.
         return core::OpenQueryToMemTable(t, QStringLiteral("aa_chargeaccount"), QStringLiteral("*"),
                                          QString(), QString(), QStringLiteral("chargeaccountid=12"));
       },
       QStringLiteral("select * from aa_chargeaccount where chargeaccountid=12 order by "), 0, 0},
      {"a filter of blanks is not empty",
       [](MemTable* t) {
         // Only a filter of length zero is left out. Two blanks go into the where clause as they
         // are, which makes the statement invalid.
         return core::OpenQueryToMemTable(t, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                                          QStringLiteral("billconfigid asc"), QString(),
                                          QStringLiteral("  "));
       },
       QStringLiteral("select * from xt_billconfig where    order by billconfigid asc"), 0, 0},
      {"top 1 becomes LIMIT 1",
       [](MemTable* t) {
         // The "top 1" is taken out of the field list and comes back as LIMIT 1 at the end; the
         // unknown column then makes the load fail.
         return core::OpenQueryToMemTable(t, QStringLiteral("pr_printcfg"), QStringLiteral("top 1 nosuchcol"),
                                          QStringLiteral("curno desc"), QString(),
                                          QStringLiteral("DefaultName='收入单' and flag=0"));
       },
       QStringLiteral(
           "select nosuchcol from pr_printcfg where DefaultName='收入单' and flag=0 order by curno desc "
           "LIMIT 1"),
       0, 0},
      {"unordered form on a missing table",
       [](MemTable* t) {
         return core::OpenPagedQuery(t, 2, QStringLiteral("nosuchtable"), QStringLiteral("*"),
                                     QStringLiteral("x asc"), QString(), 1, QString());
       },
       QStringLiteral("select * from nosuchtable where 1=1"), 0, 0},
      {"the count fails: the data statement is logged",
       [](MemTable* t) {
         // Page 2 at 30 rows a page gives OFFSET 30. The count on the missing table fails too, but
         // the log must show the statement that reads the data.
         return core::OpenPagedQuery(t, 1, QStringLiteral("nosuchtable"), QStringLiteral("*"),
                                     QStringLiteral("x asc"), QString(), 2, QString());
       },
       QStringLiteral("select * from nosuchtable where 1=1 order by x asc LIMIT 30 OFFSET 30"), 0, 0},
      {"the count succeeds, the page fails",
       [](MemTable* t) {
         // The unknown column stands only in the order, which does not hinder the count. The 31
         // rows and 2 pages are therefore known before the page fails, and the result keeps them.
         return core::OpenPagedQuery(t, 1, QStringLiteral("aa_department"), QStringLiteral("*"),
                                     QStringLiteral("nosuchcol asc"), QString(), 1, QString());
       },
       QStringLiteral("select * from aa_department where 1=1 order by nosuchcol asc LIMIT 30 OFFSET 0"), 31,
       2},
      {"the database cannot be reached",
       [](MemTable* t) {
         // Changed inside the call, because the target must first be filled from the database that
         // can be reached.
         core::DbPoolName = QStringLiteral("no-such-definition");
         return core::OpenQueryToMemTable(t, QStringLiteral("aa_staff a"), QStringLiteral("*"),
                                          QStringLiteral("name asc"), QString(), QStringLiteral("staffid=1"));
       },
       QStringLiteral("select * from aa_staff a where staffid=1 order by name asc"), 0, 0},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Restores the pool name a case may have changed; the preload on the next line needs the real
    // database.
    core::DbPoolName = m_def;
    PreloadTarget();
    const int before = LogEntries().size();
    const core::QueryCounts counts = c.call(&m_target);
    EXPECT_FALSE(counts.loaded);
    EXPECT_FALSE(counts.error.isEmpty());
    EXPECT_EQ(counts.rowCount, c.rowCount);
    EXPECT_EQ(counts.pageCount, c.pageCount);
    EXPECT_FALSE(m_target.Active());
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), before + 1);
    const QString line = entries.last();
    // The line opens with the fixture's fixed time and ids, followed directly by the same error
    // text the caller receives.
    EXPECT_TRUE(line.startsWith(QStringLiteral("[2024-03-05 14:07:31] [A_10000] [0_-1_0] ") + counts.error))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QLatin1Char('(') + c.statement + QStringLiteral(")\r\n")))
        << line.toStdString();
    // The statement may stand only in the closing parentheses, so the error text must not repeat
    // it.
    EXPECT_EQ(line.count(c.statement), 1) << line.toStdString();
  }
}

TEST_F(SelectTest, ConcurrentLoadsEachGetTheirOwnCounts) {
  constexpr int kThreads = 8;
  // Each thread counts its mismatches in its own element, so no lock is needed; the vector is read
  // after the joins.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      // The threads expect 3, 6 and so on up to 24 rows, all different, so counts taken over from
      // another thread's load would be noticed.
      const int expected = (t + 1) * 3;
      for (int i = 0; i < 20; ++i) {
        MemTable target;
        const core::QueryCounts counts =
            core::OpenPagedQuery(&target, 1, QStringLiteral("aa_department"), QStringLiteral("*"),
                                 QStringLiteral("departmentid asc"), QString(), 1,
                                 QStringLiteral("departmentid<=%1").arg(expected));
        const int pages = (expected + 29) / 30;
        if (!counts.loaded || counts.rowCount != expected || counts.pageCount != pages ||
            target.RecordCount() != qMin(expected, 30)) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST_F(SelectTest, AWorkerHandsTheFinishedTableToTheGuiThreadOnce) {
  int handBacks = 0;
  // Stands in for the GUI thread's queue: it counts the hand-back and runs the step at once, on
  // the thread that called it.
  core::SetTableHandBack([&handBacks](const std::function<void()>& step) {
    ++handBacks;
    step();
  });
  const auto load = [this] {
    return core::OpenQueryToMemTable(&m_target, QStringLiteral("aa_department"), QStringLiteral("*"),
                                     QStringLiteral("departmentid asc"), QString(),
                                     QStringLiteral("departmentid<=4"));
  };
  core::QueryCounts fromWorker;
  std::thread worker([&] { fromWorker = load(); });
  // The join comes before the checks, so the counter, the counts and the target are no longer
  // being written when they are read.
  worker.join();
  EXPECT_EQ(handBacks, 1);
  EXPECT_EQ(fromWorker, (core::QueryCounts{4, 1, true, QString()}));
  EXPECT_EQ(m_target.RecordCount(), 4);

  // The test's own thread plays the GUI thread here, so the load bypasses the hand-back and the
  // counter stays at 1.
  EXPECT_TRUE(load().loaded);  // on the GUI thread: installed directly
  EXPECT_EQ(handBacks, 1);
}

TEST(PageSizeTest, StoredSettingsBelowOneOrNotWholeNumbersGiveThirty) {
  // A leading blank is accepted, so " 45" gives 45. A fraction is not cut down to its whole part:
  // "20.5" gives 30, not 20.
  const std::pair<const char*, int> cases[] = {{"0", 30},    {"-3", 30}, {"", 30},    {"abc", 30},
                                               {"20.5", 30}, {"20", 20}, {" 45", 45}, {"1", 1}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(core::ListPageSizeFromText(QString::fromUtf8(text)), expected) << text;
  }
}

}  // namespace
}  // namespace coretest
