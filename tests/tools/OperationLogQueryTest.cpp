// The statements behind the log windows: one document's rows, the date tree's
// periods, the keyword search, paging, and the indexes that serve them.
#include <QDate>

#include "OperationLogFixture.h"
#include "platform/dataset/MemTable.h"
#include "support/DbRows.h"
#include "tools/LogPaging.h"
#include "tools/LogQueries.h"

namespace {

using namespace tools;
using logtest::OperationLogTest;

// Reads one field from all rows in the table's own order, so a comparison with the result checks
// the sorting as well as the contents.
QStringList Column(plat::db::MemTable& table, const QString& field) {
  QStringList values;
  for (int r = 0; r < table.RecordCount(); ++r) values << table.Value(r, table.FieldIndex(field)).toString();
  return values;
}

TEST_F(OperationLogTest, DocumentLogShowsOnlyItsOwnKindOldestFirst) {
  // The rows go in out of order. Row 3 shares bill 57 but has flag 1, and row 4 has flag 0 but
  // bill 58, so a query that dropped either condition would list a wrong row.
  Exec({LogRow(5, "2024-03-01 10:00:00", "【修改】收入单", 57, 0),
        LogRow(2, "2024-03-01 09:00:00", "【新增】收入单", 57, 0),
        LogRow(3, "2024-03-01 09:30:00", "【新增】发票", 57, 1),
        LogRow(4, "2024-03-01 09:40:00", "【新增】收入单", 58, 0)});
  plat::db::MemTable bill;
  const core::QueryCounts counts = QueryDocumentLog(&bill, 57, kLogKindBill);
  EXPECT_TRUE(counts.loaded);
  EXPECT_EQ(Column(bill, "logid"), QStringList({"2", "5"}));
  plat::db::MemTable invoice;
  QueryDocumentLog(&invoice, 57, kLogKindInvoice);
  EXPECT_EQ(Column(invoice, "opcontent"), QStringList({"【新增】发票"}));
  plat::db::MemTable none;
  // A document without log rows gives a count of 0.
  EXPECT_EQ(QueryDocumentLog(&none, 99, kLogKindBill).rowCount, 0);
}

// The upper bound is the first day after the period and is excluded. A stored time such as
// 2024-03-05 23:59:59 sorts before '2024-03-06' as text, so the last day counts in full without a
// time in the condition.
TEST(OperationLogDates, EveryNodeIsAHalfOpenRangeOfItsPeriod) {
  const QDate tuesday(2024, 3, 5);
  struct Case {
    const char* node;
    const char* condition;
  } const cases[] = {
      {"全部", ""},
      {"", ""},
      {"今日", "opdate>='2024-03-05' and opdate<'2024-03-06'"},
      {"昨日", "opdate>='2024-03-04' and opdate<'2024-03-05'"},
      {"本周", "opdate>='2024-03-03' and opdate<'2024-03-10'"},  // weeks start on Sunday
      {"上周", "opdate>='2024-02-25' and opdate<'2024-03-03'"},
      {"本月", "opdate>='2024-03-01' and opdate<'2024-04-01'"},
      {"上月", "opdate>='2024-02-01' and opdate<'2024-03-01'"},
      {"今年", "opdate>='2024-01-01' and opdate<'2025-01-01'"},
      {"去年", "opdate>='2023-01-01' and opdate<'2024-01-01'"},
      {"明年", "1=1"},
  };
  // A node name outside the known ones, here 明年, yields 1=1 and so does not narrow the list, while
  // 全部 and the empty name yield no condition at all.
  for (const Case& c : cases)
    EXPECT_EQ(LogDateCondition(QString::fromUtf8(c.node), tuesday), c.condition) << c.node;
  // On a Sunday the week is the one that starts that day; in January last month is December.
  EXPECT_EQ(LogDateCondition("本周", QDate(2024, 3, 10)), "opdate>='2024-03-10' and opdate<'2024-03-17'");
  // The month before January crosses the year: 2024-01-15 gives December 2023 up to, but not
  // including, 2024-01-01.
  EXPECT_EQ(LogDateCondition("上月", QDate(2024, 1, 15)), "opdate>='2023-12-01' and opdate<'2024-01-01'");
  // The period is joined to the first condition with "and". When the period is empty the first
  // condition comes back unchanged, with no dangling "and".
  EXPECT_EQ(LogListFilter("1=1", "今日", tuesday), "1=1 and opdate>='2024-03-05' and opdate<'2024-03-06'");
  EXPECT_EQ(LogListFilter("1=1", "全部", tuesday), "1=1");
}

TEST_F(OperationLogTest, KeywordSearchesEveryTextColumnAndKeepsQuotesAndWildcards) {
  // Each row can be found through a different column: SR-001 by its code, 2023-12 by its date, 李四
  // by the operator and 【打印】 by the content.
  Exec({LogRow(1, "2024-03-05 08:00:00", "【新增】收入单", 0, 0, "李四", "SR-001"),
        LogRow(2, "2024-03-04 08:00:00", "王五's note", 0, 0, "王五", "ZC-002"),
        LogRow(3, "2023-12-31 23:00:00", "【打印】单据【ZC-002】", 0, 0, "赵六", "ZC-002"),
        LogRow(4, "2024-03-05 09:00:00", "100% done", 0, 0, "钱七", "")});
  // Newest means the highest logid, not the latest opdate: row 3 is dated 2023 and still comes
  // before rows 2 and 1. The % and _ in a keyword act as LIKE wildcards, so ZC_00 finds ZC-002,
  // while the quote in 's has to be escaped or the statement would break.
  struct Case {
    const char* keyword;
    QStringList ids;  // newest first
  } const cases[] = {
      {"", {"4", "3", "2", "1"}},
      {"SR-001", {"1"}},
      {"2023-12", {"3"}},
      {"【打印】", {"3"}},
      {"李四", {"1"}},
      {"'s", {"2"}},
      {"100%", {"4"}},
      {"ZC_00", {"3", "2"}},
      {"无此内容", {}},
  };
  for (const Case& c : cases) {
    plat::db::MemTable page;
    const core::QueryCounts counts =
        QuerySystemLog(&page, 1, 1, LogKeywordCondition(QString::fromUtf8(c.keyword)));
    EXPECT_TRUE(counts.loaded) << c.keyword << counts.error.toStdString();
    EXPECT_EQ(Column(page, "logid"), c.ids) << c.keyword;
  }
  // The keyword keeps the period of the selected node.
  plat::db::MemTable thisMonth;
  // Rows 2 and 3 both carry ZC, but row 3 dates from December 2023, so the month leaves row 2
  // alone.
  QuerySystemLog(&thisMonth, 1, 1, LogListFilter(LogKeywordCondition("ZC"), "本月", QDate(2024, 3, 5)));
  EXPECT_EQ(Column(thisMonth, "logid"), QStringList({"2"}));
}

TEST_F(OperationLogTest, PagesCountAllRowsAndFetchOnlyTheirOwn) {
  QStringList rows;
  // 31 rows are one more than the fixture's page size of 30, the smallest number that needs a
  // second page. The minutes are padded to two digits so that the times sort correctly as text.
  for (int i = 1; i <= 31; ++i)
    rows << LogRow(i, QStringLiteral("2024-03-05 10:%1:00").arg(i, 2, 10, QChar('0')), "x");
  Exec(rows);
  plat::db::MemTable page;
  // Page 2 starts after the 30 newest rows, 31 down to 2, and so holds just logid 1, while
  // rowCount still covers the whole result.
  core::QueryCounts counts = QuerySystemLog(&page, 1, 2, "1=1");
  EXPECT_EQ(counts.rowCount, 31);
  EXPECT_EQ(counts.pageCount, 2);
  EXPECT_EQ(Column(page, "logid"), QStringList({"1"}));
  // With 0 in place of 1 the query does not page: all 31 rows arrive and count as one page.
  counts = QuerySystemLog(&page, 0, 1, "1=1");
  EXPECT_EQ(counts.rowCount, 31);
  EXPECT_EQ(counts.pageCount, 1);
  EXPECT_EQ(page.RecordCount(), 31);
}

TEST_F(OperationLogTest, DateFilterCountAndDocumentLogUseTheirIndexes) {
  // SQLite's query plan names the index it uses, so searching the plan for that name shows whether
  // the index serves the statement. The selects are written out here, so a change to the real
  // queries has to be repeated in this test.
  const QString month = LogListFilter("1=1", "本月", QDate(2024, 3, 5));
  const QStringList count = Rows("explain query plan select count(1) as iCnt from xt_log a where " + month);
  EXPECT_TRUE(count.join('\n').contains("ix_xt_log_date")) << count.join('\n').toStdString();
  const QStringList doc =
      Rows("explain query plan select * from xt_log where billid=57 and logflag=0 order by logid asc");
  EXPECT_TRUE(doc.join('\n').contains("ix_xt_log_doc")) << doc.join('\n').toStdString();
}

TEST(OperationLogPaging, ButtonsFollowTheCommandAndThePagesFound) {
  using B = LogPagingButtons;
  // The first two flags belong to moving back, the next two to moving forward and the fifth to
  // showing all rows. With one page or none, all five are off and the current page is 1. A page
  // past the end is pulled back: page 4 of 3 becomes 3 and gets the buttons of a last page.
  struct Case {
    const char* what;
    B before;
    int action, page, pages;
    B after;
    int pageAfter;
  } const cases[] = {
      {"empty log", B{true, true, true, true, true}, kPageFirst, 1, 0, B{}, 1},
      {"exactly one page", B{}, kPageFirst, 1, 1, B{}, 1},
      {"two pages", B{}, kPageFirst, 1, 2, B{false, false, true, true, true}, 1},
      {"next to the last", B{false, false, true, true, true}, kPageNext, 2, 2,
       B{true, true, false, false, true}, 2},
      {"last", B{false, false, true, true, true}, kPageLast, 3, 3, B{true, true, false, false, true}, 3},
      {"prior to the first", B{true, true, false, false, true}, kPagePrior, 1, 2,
       B{false, false, true, true, true}, 1},
      {"prior to a middle page", B{true, true, false, false, true}, kPagePrior, 2, 3,
       B{true, true, true, true, true}, 2},
      {"next beyond the pages left", B{true, true, true, true, true}, kPageNext, 4, 3,
       B{true, true, false, false, true}, 3},
      {"all rows", B{true, true, true, true, true}, kPageAll, 1, 1, B{}, 1},
  };
  for (const Case& c : cases) {
    const LogPagingState s = RefreshLogPaging(c.before, c.action, c.page, c.pages);
    EXPECT_EQ(s.buttons, c.after) << c.what;
    EXPECT_EQ(s.currentPage, c.pageAfter) << c.what;
  }
}

}  // namespace
