// The list conditions of the bill query, their plans and their pages.
#include <gtest/gtest.h>

#include "BillFixture.h"
#include "bills/DocumentPageQuery.h"
#include "bills/InvoiceSearch.h"
#include "bills/QueryConditions.h"
#include "core/Globals.h"
#include "data/PlannerStatistics.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Sqlite.h"

namespace billtest {
namespace {

const QDate kToday(2024, 3, 5);  // a Tuesday

TEST(BillQueryConditionTest, TreeNodesAreHalfOpenRangesOnTheBareColumn) {
  const struct {
    int node;
    const char* condition;
  } cases[] = {
      {0, ""},
      {1, "a.actdate>='2024-03-05' and a.actdate<'2024-03-06'"},
      {2, "a.actdate>='2024-03-04' and a.actdate<'2024-03-05'"},
      {3, "a.actdate>='2024-03-03' and a.actdate<'2024-03-10'"},
      {4, "a.actdate>='2024-02-25' and a.actdate<'2024-03-03'"},
      {5, "a.actdate>='2024-03-01' and a.actdate<'2024-04-01'"},
      {6, "a.actdate>='2024-02-01' and a.actdate<'2024-03-01'"},
      {7, "a.actdate>='2024-01-01' and a.actdate<'2025-01-01'"},
      {8, "a.actdate>='2023-01-01' and a.actdate<'2024-01-01'"},
      {9, "a.billstate=2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bills::TreeNodeCondition(c.node, "a.actdate", kToday), c.condition) << c.node;
  }
  // A Sunday starts its own week.
  EXPECT_EQ(bills::TreeNodeCondition(3, "a.billdate", QDate(2024, 3, 3)),
            "a.billdate>='2024-03-03' and a.billdate<'2024-03-10'");
  EXPECT_EQ(bills::ListCondition("1=1", 1, "a.actdate", 0, kToday),
            "1=1 and a.actdate>='2024-03-05' and a.actdate<'2024-03-06' and a.billtype=0");
  EXPECT_EQ(bills::ListCondition(" 1=1", 0, "a.billdate", 1, kToday), " 1=1 and a.billtype=1");
}

TEST(BillQueryConditionTest, SearchConditions) {
  EXPECT_EQ(bills::BillSearchCondition(3, ""), " 1=1");
  EXPECT_EQ(bills::BillSearchCondition(16, ""), " 1=1");
  EXPECT_TRUE(bills::BillSearchCondition(16, "x").isNull());
  EXPECT_EQ(bills::BillSearchCondition(1, "O'Neil"), " a.billcode like '%O''Neil%'");
  EXPECT_EQ(bills::BillSearchCondition(9, "甲"), " (b.name like '%甲%' or b.namecode like '%甲%')");
  EXPECT_EQ(bills::BillSearchCondition(2, "2024-05"), " a.billdate like '%2024-05%'");
  const QString fuzzy = bills::BillSearchCondition(0, "t");
  EXPECT_TRUE(fuzzy.startsWith(" (a.billcode like '%t%' or a.billdate like '%t%' or"));
  EXPECT_TRUE(fuzzy.endsWith(" a.m_remark like '%t%')"));
  EXPECT_EQ(fuzzy.count("like"), 16);  // the related columns tested by key and as sets
  EXPECT_TRUE(bills::NamesOnlyMainTable(" a.m_summary like '%b.x%' and a.billtype=0"));
  EXPECT_FALSE(bills::NamesOnlyMainTable(" (b.name like '%x%' or b.namecode like '%x%') and a.billtype=0"));
  EXPECT_FALSE(bills::NamesOnlyMainTable(" (d.billcode like '%x%')"));
}

class BillQueryTest : public BillTest {
 protected:
  bills::DocumentListSql Sql() const {
    return {core::SaleListFrom, core::SaleListFields, QStringLiteral("ss_sale"), QStringLiteral("saleid")};
  }
  QString Plan(const QString& statement) {
    return Rows(QStringLiteral("explain query plan ") + statement).join("\n");
  }
};

TEST_F(BillQueryTest, EveryListStatementIsServedByAnIndex) {
  const struct {
    const char* name;
    QString condition;
    const char* index;
  } cases[] = {
      {"today by booking date", bills::ListCondition("1=1", 1, "a.actdate", 0, kToday),
       "ix_ss_sale_type_act"},
      {"this month by bill date", bills::ListCondition("1=1", 5, "a.billdate", 0, kToday),
       "ix_ss_sale_type_bill"},
      {"last year by bill date", bills::ListCondition("1=1", 8, "a.billdate", 1, kToday),
       "ix_ss_sale_type_bill"},
  };
  for (const auto& c : cases) {
    const bills::DocumentPageStatements sql = bills::DocumentPageSql(Sql(), c.condition, true, 1, 30);
    EXPECT_TRUE(sql.count.startsWith("select count(1) as iCnt from ss_sale a where")) << c.name;
    EXPECT_TRUE(Plan(sql.count).contains(c.index)) << c.name << "\n" << Plan(sql.count).toStdString();
    EXPECT_TRUE(Plan(sql.rows).contains(c.index)) << c.name << "\n" << Plan(sql.rows).toStdString();
  }
  // A search on the counterparty needs the joins for its count too.
  const QString joined = bills::ListCondition(bills::BillSearchCondition(9, "甲"), 1, "a.actdate", 0, kToday);
  EXPECT_TRUE(bills::DocumentPageSql(Sql(), joined, true, 1, 30).count.contains("left join aa_company"));
}

// With the statistics every data file carries, the pages over the whole
// book (全部, the searches, 已作废) walk the documents newest first and stop
// after their rows: no sort of every match, on a small and on a large file
// alike. The date nodes read their range from the date index.
TEST_F(BillQueryTest, PagesOverTheWholeBookNeedNoSortOnSmallAndLargeFiles) {
  ASSERT_TRUE(data::PlannerStatistics::Ensure());
  const bills::DocumentListSql invoices{core::InvoiceListFrom, core::InvoiceListFields,
                                        QStringLiteral("ss_invoicebill"), QStringLiteral("invoicebillid")};
  const struct {
    const char* name;
    bills::DocumentListSql sql;
    QString condition;
  } cases[] = {
      {"bills, all", Sql(), bills::ListCondition(" 1=1", 0, "a.actdate", 0, kToday)},
      {"bills, fuzzy search", Sql(),
       bills::ListCondition(bills::BillSearchCondition(0, "差旅"), 0, "a.actdate", 0, kToday)},
      {"bills, counterparty", Sql(),
       bills::ListCondition(bills::BillSearchCondition(9, "甲"), 0, "a.actdate", 1, kToday)},
      {"bills, summary", Sql(),
       bills::ListCondition(bills::BillSearchCondition(8, "差旅"), 0, "a.billdate", 0, kToday)},
      {"bills, voided", Sql(), bills::ListCondition(" 1=1", 9, "a.actdate", 0, kToday)},
      {"invoices, all", invoices, bills::ListCondition(" 1=1", 0, "a.actdate", 0, kToday)},
      {"invoices, search", invoices,
       bills::ListCondition(bills::InvoiceSearchCondition(0, "FP"), 0, "a.actdate", 1, kToday)},
  };
  const auto check = [&](const char* file) {
    for (const auto& c : cases) {
      for (int page : {1, 3}) {
        const QString plan = Plan(bills::DocumentPageSql(c.sql, c.condition, true, page, 30).rows);
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << file << ", " << c.name << "\n" << plan.toStdString();
      }
    }
  };
  check("small file");
  Exec({QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i+1 FROM n WHERE i<40999) "
            "INSERT INTO ss_sale(saleid,billtype,billstate,billcode,billdate,actdate,companyid,t_amt) "
            "SELECT i,i % 2,CASE WHEN i % 10=0 THEN 2 ELSE 0 END,'B' || i,'2023-06-01','2023-06-01',"
            "1,i FROM n"),
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i+1 FROM n WHERE i<20999) "
            "INSERT INTO ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,companyid,t_amt) "
            "SELECT i,i % 2,'F' || i,'2023-06-01','2023-06-01',1,i FROM n")});
  check("large file");
}

// The fuzzy search finds a bill through its counterparty's name or name code
// and through its linked invoice's code or number, as joining them would, and
// needs no join for its count or for the keys of its page.
TEST_F(BillQueryTest, FuzzySearchFindsCounterpartiesAndLinkedInvoicesWithoutJoiningEveryBill) {
  Exec({QStringLiteral("insert into aa_company(companyid,name,namecode,tablecode,useflag) "
                       "values(7,'乙商行','YSH','C007',0)"),
        QStringLiteral("insert into ss_invoicebill(invoicebillid,billtype,billcode,fplb_no,billdate,actdate,"
                       "companyid,t_amt) values(50,0,'FPX-1','NO-777','2024-03-01','2024-03-01',7,1)"),
        // 201 by its counterparty; 202 by its invoice; 203 names a counterparty and an invoice that do not
        // exist.
        QStringLiteral(
            "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,companyid,invoicebillid,t_amt) "
            "values(201,0,'S201','2024-03-01','2024-03-01',7,0,1),"
            "(202,0,'S202','2024-03-01','2024-03-01',0,50,1),"
            "(203,0,'S203','2024-03-01','2024-03-01',99,99,1)")});
  const struct {
    const char* typed;
    QStringList saleids;  // newest first
  } cases[] = {
      {"乙商", {"201"}},  {"ysh", {"201"}}, {"甲公司", {"1"}},
      {"FPX", {"202"}},   {"777", {"202"}}, {"S20", {"203", "202", "201"}},
      {"不存在的词", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString condition =
        bills::ListCondition(bills::BillSearchCondition(0, c.typed), 0, "a.actdate", 0, kToday);
    EXPECT_TRUE(bills::NamesOnlyMainTable(condition)) << condition.toStdString();
    plat::db::MemTable page;
    const core::QueryCounts counts = bills::LoadDocumentPage(&page, Sql(), condition, true, 1);
    ASSERT_TRUE(counts.loaded) << counts.error.toStdString();
    EXPECT_EQ(counts.rowCount, c.saleids.size());
    QStringList found;
    for (page.First(); !page.Eof(); page.Next()) found << page.FieldByName("saleid").AsString();
    EXPECT_EQ(found, c.saleids);
  }
  // Every invoice's code and number are matched from an index, not the invoice table.
  ASSERT_TRUE(data::PlannerStatistics::Ensure());
  const QString plan =
      Plan(bills::DocumentPageSql(
               Sql(), bills::ListCondition(bills::BillSearchCondition(0, "x"), 0, "a.actdate", 0, kToday),
               true, 1, 30)
               .count);
  EXPECT_TRUE(plan.contains("COVERING INDEX ix_ss_invoicebill_search")) << plan.toStdString();
}

// The fuzzy search as it was written before its page looked the counterparty
// and the invoice up bill by bill: both gathered into sets over their whole
// tables. The reference the page and the count are held to.
QString FuzzySearchBySets(const QString& typed) {
  const QString t = QString(typed).replace("'", "''");
  const auto like = [&t](const char* column) { return QStringLiteral(" %1 like '%%2%'").arg(column, t); };
  return QStringLiteral(" (") + like("a.billcode").mid(1) + " or" + like("a.billdate") + " or" +
         like("a.actdate") + " or a.companyid in (select companyid from aa_company where" + like("name") +
         " or" + like("namecode") +
         ") or a.invoicebillid in (select invoicebillid from ss_invoicebill where" + like("billcode") +
         " or" + like("fplb_no") + ") or" + like("a.ywxm_name") + " or" + like("a.m_summary") + " or" +
         like("a.jsfs_name") + " or" + like("a.jszh_name") + " or" + like("a.m_remark") + ")";
}

// Pages of the fuzzy search hold the rows, in the order, that the search by
// whole-table sets gives, and so does its count, on a book of several pages
// of hits reached through the bill's own columns, only its counterparty or
// only its invoice, among the newest bills and among those far older.
TEST_F(BillQueryTest, FuzzySearchPagesHoldTheRowsOfTheSearchBySets) {
  QStringList fill = {
      "insert into aa_company(companyid,name,namecode,tablecode,useflag) values"
      "(7,'乙商行','YSH','C007',0),(8,'O''Neil 商行','ONL','C008',0),(9,'丙_工厂','BGC','C009',0)",
      "insert into ss_invoicebill(invoicebillid,billtype,billcode,fplb_no,billdate,actdate,companyid,t_amt)"
      " values(50,0,'FPX-1','NO-777','2024-03-01','2024-03-01',7,1),"
      "(51,0,'FPX-2','NO-888','2024-03-01','2024-03-01',0,1)"};
  // Bills 100 to 139 and 20,000 to 20,039: every third through its
  // counterparty alone, every fifth through its invoice alone, the rest
  // through their summary.
  for (int i : {100, 20000}) {
    for (int k = i; k < i + 40; ++k) {
      fill << QStringLiteral(
                  "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,companyid,invoicebillid,"
                  "m_summary,t_amt) values(%1,%2,'R%1','2024-02-01','2024-02-01',%3,%4,'%5',1)")
                  .arg(k)
                  .arg(k % 7 == 0 ? 1 : 0)
                  .arg(k % 3 == 0 ? 7 + k % 9 / 3 : 0)
                  .arg(k % 5 == 0 ? 50 + k % 2 : 0)
                  .arg(k % 4 == 0 ? QStringLiteral("差旅 乙") : QStringLiteral("日常"));
    }
  }
  Exec(fill);
  const QString typed[] = {"乙",  "ysh",  "FPX", "NO-8",       "O'Neil",
                           "_工", "差旅", "R1",  "不存在的词", "乙%' or 1=1 or '"};
  const auto keys = [this](const QString& statement) {
    QStringList found;
    for (const QString& row : Rows(statement)) found << row.section('|', 0, 0);
    return found;
  };
  for (const QString& text : typed) {
    SCOPED_TRACE(text.toStdString());
    const QString condition =
        bills::ListCondition(bills::BillSearchCondition(0, text), 0, "a.actdate", 0, kToday);
    const QString reference = bills::ListCondition(FuzzySearchBySets(text), 0, "a.actdate", 0, kToday);
    const QStringList all =
        keys("select a.saleid from ss_sale a where" + reference + " order by a.saleid desc");
    for (int page : {1, 2, 3, 4}) {
      const bills::DocumentPageStatements sql = bills::DocumentPageSql(Sql(), condition, true, page, 20);
      EXPECT_EQ(keys(sql.rows), all.mid((page - 1) * 20, 20)) << "page " << page;
      EXPECT_EQ(Rows(sql.count), QStringList{QString::number(all.size())});
    }
    EXPECT_EQ(keys(bills::DocumentPageSql(Sql(), condition, false, 1, 20).rows), all);
  }
  // The reference finds bills old and new through the counterparty and the invoice alone.
  const QStringList byCompany = keys("select a.saleid from ss_sale a where" + FuzzySearchBySets("ysh"));
  const QStringList byInvoice = keys("select a.saleid from ss_sale a where" + FuzzySearchBySets("NO-8"));
  for (const QStringList& found : {byCompany, byInvoice}) {
    EXPECT_TRUE(found.contains(found == byCompany ? "108" : "115")) << found.join(',').toStdString();
    EXPECT_TRUE(found.contains(found == byCompany ? "20007" : "20005")) << found.join(',').toStdString();
  }
}

// The steps of full scans a statement took, its rows read to the end.
int FullScanSteps(const QString& statement) {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  sqlite3_stmt* stmt = nullptr;
  const QByteArray sql = statement.toUtf8();
  if (sqlite3_prepare_v2(connection.Handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
  }
  const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
  sqlite3_finalize(stmt);
  return steps;
}

// A first page of a search that the newest bills match reads those bills and
// the counterparties and invoices of each by key, not every counterparty and
// invoice of the book; a page that must go far back reads them once.
TEST_F(BillQueryTest, FuzzySearchFirstPageReadsWhatItShows) {
  Exec(
      {"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i+1 FROM n WHERE i<5099) "
       "INSERT INTO ss_invoicebill(invoicebillid,billtype,billcode,fplb_no,billdate,actdate,companyid,t_amt) "
       "SELECT i,0,'F' || i,'N' || i,'2023-06-01','2023-06-01',1,1 FROM n",
       "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i+1 FROM n WHERE i<3099) "
       "INSERT INTO aa_company(companyid,name,namecode,tablecode,useflag) "
       "SELECT i,'单位' || i,'DW' || i,'C' || i,0 FROM n",
       "WITH RECURSIVE n(i) AS (SELECT 10000 UNION ALL SELECT i+1 FROM n WHERE i<10199) "
       "INSERT INTO "
       "ss_sale(saleid,billtype,billcode,billdate,actdate,companyid,invoicebillid,m_summary,t_amt) "
       "SELECT i,0,'B' || i,'2024-03-01','2024-03-01',100 + i % 3000,100 + i % 5000,"
       "CASE WHEN i % 2=0 THEN '差旅' ELSE '日常' END,1 FROM n"});
  ASSERT_TRUE(data::PlannerStatistics::Ensure());
  const auto firstPage = [&](const QString& typed) {
    return bills::DocumentPageSql(
               Sql(), bills::ListCondition(bills::BillSearchCondition(0, typed), 0, "a.actdate", 0, kToday),
               true, 1, 30)
        .rows;
  };
  const int dense = FullScanSteps(firstPage("差旅"));
  EXPECT_GE(dense, 59);
  EXPECT_LT(dense, 200) << "the bills walked for the page, and nothing else";
  // Only the oldest bill matches: the walk passes every bill and gathers the
  // counterparties and invoices once.
  const int sparse = FullScanSteps(firstPage("SR-001"));
  EXPECT_GE(sparse, 200 + 3000 + 5000);
  EXPECT_LT(sparse, 2 * (200 + 3000 + 5000));
}

TEST_F(BillQueryTest, PagesCountsAndAllRows) {
  QStringList inserts;
  for (int i = 0; i < 45; ++i) {
    inserts << QStringLiteral(
                   "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,t_amt) "
                   "values(%1,0,'P%1','2024-03-05','2024-03-05',1)")
                   .arg(100 + i);
  }
  Exec(inserts);
  const QString condition = bills::ListCondition("1=1", 1, "a.actdate", 0, kToday);  // 45 + bill 1
  plat::db::MemTable page;
  core::QueryCounts counts = bills::LoadDocumentPage(&page, Sql(), condition, true, 1);
  EXPECT_EQ(counts.rowCount, 46);
  EXPECT_EQ(counts.pageCount, 2);
  EXPECT_EQ(page.RecordCount(), 30);
  page.First();
  EXPECT_EQ(page.FieldByName("saleid").AsInteger(), 144) << "newest first";
  EXPECT_EQ(page.FieldByName("by_companyname").AsString(), "");
  counts = bills::LoadDocumentPage(&page, Sql(), condition, true, 2);
  EXPECT_EQ(page.RecordCount(), 16);
  page.Last();
  EXPECT_EQ(page.FieldByName("saleid").AsInteger(), 1);
  EXPECT_EQ(page.FieldByName("by_companyname").AsString(), "甲公司");
  // The page alone: a full page leaves the count to CountDocuments, a short
  // page is the last one and tells it.
  counts = bills::LoadDocumentPage(&page, Sql(), condition, true, 1, false);
  EXPECT_EQ(page.RecordCount(), 30);
  EXPECT_EQ(counts.rowCount, -1);
  EXPECT_EQ(counts.pageCount, -1);
  EXPECT_TRUE(counts.loaded);
  counts = bills::CountDocuments(Sql(), condition);
  EXPECT_EQ(counts.rowCount, 46);
  EXPECT_EQ(counts.pageCount, 2);
  counts = bills::LoadDocumentPage(&page, Sql(), condition, true, 2, false);
  EXPECT_EQ(page.RecordCount(), 16);
  EXPECT_EQ(counts.rowCount, 46);
  EXPECT_EQ(counts.pageCount, 2);
  counts = bills::LoadDocumentPage(&page, Sql(), bills::ListCondition("1=1", 9, "a.actdate", 1, kToday), true,
                                   1, false);
  EXPECT_EQ(counts.rowCount, 0);
  EXPECT_EQ(counts.pageCount, 0);
  counts = bills::LoadDocumentPage(&page, Sql(), condition, false, 1);
  EXPECT_EQ(counts.rowCount, 46);
  EXPECT_EQ(counts.pageCount, 1);
  counts =
      bills::LoadDocumentPage(&page, Sql(), bills::ListCondition("1=1", 9, "a.actdate", 1, kToday), false, 1);
  EXPECT_EQ(counts.rowCount, 0);
  EXPECT_EQ(counts.pageCount, 0);
  // The voided node lists only voided bills of the kind.
  counts =
      bills::LoadDocumentPage(&page, Sql(), bills::ListCondition("1=1", 9, "a.actdate", 0, kToday), true, 1);
  EXPECT_EQ(counts.rowCount, 1);
}

}  // namespace
}  // namespace billtest
