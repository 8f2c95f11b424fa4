// Dictionary names and counterparties that a saved bill or invoice names:
// found, linked or created inside the caller's transaction.
#include <optional>
#include <vector>

#include "NumberingFixture.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "records/BillReferences.h"
#include "records/DictionaryNames.h"

namespace numberingtest {
namespace {

class NumberingReferenceTest : public NumberingTest {
 protected:
  // An exception from the call leaves nothing behind, because InTransaction rolls back and passes
  // it on. In these tests a type is given only for aa_chargetype.
  void Ensure(const QString& name, const QString& table, const QString& key, std::optional<int> type = {}) {
    InTransaction([&](plat::db::Connection& c) { records::EnsureDictionaryName(name, c, table, key, type); });
  }
  void Resolve(int id, int kind) {
    InTransaction([&](plat::db::Connection& c) { records::AutoCreateBillReferences(id, kind, c); });
  }
  // Highest key handed out so far for the table, or an empty list when the table has no counter
  // row.
  QStringList Counter(const QString& table) {
    return Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='%1'").arg(table));
  }
};

TEST_F(NumberingReferenceTest, ADictionaryNameIsFoundOrAddedOnce) {
  // useflag 1 marks a stopped entry. The two aa_chargeitem names differ only in letter case and go
  // in without moving the counter, which must stay put when OFFICE is found.
  Exec({"update aa_chargetype set useflag=1 where chargetypeid=2",
        "insert into aa_chargeitem(chargeitemid,name,namecode) values(7,'Office','O'),(8,'office','O')"});
  struct Case {
    const char* what;
    QString name;
    QString table;
    QString key;
    std::optional<int> type;
    QString added;  // the new row, "" when none
  };
  // A name counts as found whatever the row's useflag, type or letter case, so the first four
  // cases add nothing. The type matters only for a new row, as with 杂费, which gets key 6 and type
  // 1. The short code takes the pinyin initials of a Chinese name, ZSYH for 招商银行, and keeps the
  // text of " Xi'an  " unchanged.
  const std::vector<Case> cases = {
      {"existing name", "销售收入", "aa_chargetype", "chargetypeid", 0, ""},
      {"stopped row", "其他收入", "aa_chargetype", "chargetypeid", 0, ""},
      {"name of the other type", "日常费用", "aa_chargetype", "chargetypeid", 0, ""},
      {"several rows, other letter case", "OFFICE", "aa_chargeitem", "chargeitemid", {}, ""},
      {"new category of an expense", "杂费", "aa_chargetype", "chargetypeid", 1, "6,杂费,ZF,1,0,0"},
      {"new account", "招商银行", "aa_chargeaccount", "chargeaccountid", {}, "3,招商银行,ZSYH,0,0,0,0"},
      {"quote and blanks kept", " Xi'an  ", "aa_invoicetype", "invoicetypeid", {}, "3, Xi'an  , Xi'an  ,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sorting by the key column puts an added row last, which is where the expected list has it.
    const QString all = QStringLiteral("select * from ") + c.table + QStringLiteral(" order by 1");
    const QStringList before = Rows(all);
    const QStringList counterBefore = Counter(c.table);
    Ensure(c.name, c.table, c.key, c.type);
    QStringList expected = before;
    if (!c.added.isEmpty()) expected << c.added;
    EXPECT_EQ(Rows(all), expected);
    // The first column of an added row is its key, so after "6,杂费,ZF,1,0,0" the counter must read
    // 6.
    const QStringList counter =
        c.added.isEmpty() ? counterBefore : QStringList{c.added.section(QLatin1Char(','), 0, 0)};
    EXPECT_EQ(Counter(c.table), counter);
  }
}

TEST_F(NumberingReferenceTest, ATableWithoutCounterStartsAtOne) {
  // Clearing the rows as well keeps key 1 free for the new name.
  Exec({"delete from aa_remark", "delete from xt_tablekey where tablename='aa_remark'"});
  Ensure(QStringLiteral("月结"), QStringLiteral("aa_remark"), QStringLiteral("remarkid"));
  EXPECT_EQ(Rows("select remarkid,name,namecode from aa_remark"), QStringList{"1,月结,YJ"});
  EXPECT_EQ(Counter("aa_remark"), QStringList{"1"});
}

TEST_F(NumberingReferenceTest, ARefusedInsertIsLoggedAndFailsTheCaller) {
  Exec({"create trigger refuse before insert on aa_chargeitem begin select raise(abort,'refused'); end"});
  // The throw skips the Commit in InTransaction, so the counter is back at 1 below, while the log
  // is a plain file outside the transaction and keeps its entry.
  EXPECT_THROW(Ensure(QStringLiteral("新项目"), "aa_chargeitem", "chargeitemid"), plat::AppException);
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-01-15 09:30:00] [B_10009] [0_-1_0] ")))
      << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("refused")));
  EXPECT_EQ(Counter("aa_chargeitem"), QStringList{"1"});  // rolled back with the caller
}

// Text goes into the SQL as it stands, so an apostrophe must arrive doubled, as in Xi''an. Empty
// arguments are stored as '' and not as NULL.
QString SaleRow(int id, int type, const QString& company, int companyId, const QString& item,
                const QString& category, const QString& account) {
  // Each single arg call fills the lowest open placeholder, so the calls must keep the column
  // order. The last three names go in together, and a percent sign in one is not taken for the
  // place of another.
  return QStringLiteral(
             "insert into ss_sale(saleid,billtype,company_name,companyid,ywxm_name,jsfs_name,jszh_name)"
             " values(%1,%2,'%3',%4,'%5','%6','%7')")
      .arg(id)
      .arg(type)
      .arg(company)
      .arg(companyId)
      .arg(item, category, account);
}

TEST_F(NumberingReferenceTest, ANewCounterpartyIsCreatedAndLinked) {
  // Key and code start from different numbers, 41 and DW0007, so the new row shows that each
  // advances by itself, to 42 and DW0008.
  Exec({SaleRow(37, 0, "华新商贸", 0, "", "销售收入", "现金"),
        "update xt_tablekey set maxkey=41 where tablename='aa_company'",
        "insert into aa_company(companyid,tablecode,name) values(41,'DW0007','旧单位')"});
  Resolve(37, records::kReferenceKindBill);
  // The dates come from the fixed clock and the operator from CurrentStaffName, both set in SetUp.
  EXPECT_EQ(Rows("select companyid,tablecode,name,namecode,startdate,updatetime,updateop,remark,useflag "
                 "from aa_company where companyid=42"),
            QStringList{"42,DW0008,华新商贸,HXSM,2024-01-15,2024-01-15 09:30:00,管理员,[系统自动新增],0"});
  EXPECT_EQ(Rows("select companyid from ss_sale where saleid=37"), QStringList{"42"});
  EXPECT_EQ(Counter("aa_company"), QStringList{"42"});
  // Known names add nothing.
  EXPECT_EQ(Rows("select count(*) from aa_chargetype"), QStringList{"5"});
  EXPECT_EQ(Rows("select count(*) from aa_chargeaccount"), QStringList{"2"});
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(NumberingReferenceTest, ATypedNameOfAKnownCounterpartyIsLinked) {
  // Rows 3, 5 and 9 all match when letter case is ignored. Row 3 is stopped, and of the two active
  // ones the lower id wins, so 5 is linked although 9 has the exact spelling. 仅停用 exists only as a
  // stopped row and is still linked, to 11, instead of being created again.
  Exec(
      {"insert into aa_company(companyid,tablecode,name,useflag) values(3,'DW0003','Xi''an Trading',1),"
       "(5,'DW0005','xi''an trading',0),(9,'DW0009','Xi''an Trading',0)",
       "update xt_tablekey set maxkey=9 where tablename='aa_company'",
       SaleRow(1, 1, "Xi''an Trading", 0, "", "", ""),
       "insert into ss_invoicebill(invoicebillid,company_name,companyid) values(1,'Xi''an Trading',0)",
       "insert into aa_company(companyid,tablecode,name,useflag) values(11,'DW0011','仅停用',1)",
       SaleRow(2, 0, "仅停用", 0, "", "", "")});
  Resolve(1, records::kReferenceKindBill);
  Resolve(1, records::kReferenceKindInvoice);
  Resolve(2, records::kReferenceKindBill);
  EXPECT_EQ(Rows("select companyid from ss_sale order by saleid"), (QStringList{"5", "11"}));
  EXPECT_EQ(Rows("select companyid from ss_invoicebill"), QStringList{"5"});
  EXPECT_EQ(Rows("select count(*) from aa_company"), QStringList{"4"});
  // Still 9 although id 11 exists, because linking to a known row takes no key.
  EXPECT_EQ(Counter("aa_company"), QStringList{"9"});
}

TEST_F(NumberingReferenceTest, WhatIsLeftAlone) {
  Exec({SaleRow(1, 0, "无此单位", 7, "", "", ""),              // linked already
        SaleRow(2, 0, "", 0, "", "", "新账户"),                // no counterparty name
        "insert into ss_sale(saleid,billtype) values(3,0)"});  // NULL names
  // Five counts in one row, so a single comparison shows whether one of these tables grew.
  const QString dictionaries = QStringLiteral(
      "select (select count(*) from aa_company),(select count(*) from aa_chargeitem),"
      "(select count(*) from aa_chargetype),(select count(*) from aa_chargeaccount),"
      "(select count(*) from aa_invoicetype)");
  const QStringList before = Rows(dictionaries);
  // Other kinds, and below them ids without a row, must pass quietly: a throw would come back
  // through InTransaction and fail the test.
  for (int kind : {2, -1}) Resolve(1, kind);
  Resolve(99, records::kReferenceKindBill);
  Resolve(99, records::kReferenceKindInvoice);
  // The row keeps companyid 7 although aa_company has no 无此单位: with a link already set, the name
  // creates nothing.
  Resolve(1, records::kReferenceKindBill);
  Resolve(3, records::kReferenceKindBill);
  EXPECT_EQ(Rows(dictionaries), before);
  EXPECT_EQ(Rows("select companyid from ss_sale order by saleid"), (QStringList{"7", "0", "0"}));
  Resolve(2, records::kReferenceKindBill);  // only the account is new
  // Accounts rise from 2 to 3 and the other counts stay. This row is resolved last because its new
  // account would upset the comparison with the earlier counts.
  EXPECT_EQ(Rows(dictionaries), QStringList{"0,1,5,3,2"});
}

TEST_F(NumberingReferenceTest, DictionaryNamesOfBillsAndInvoices) {
  // Bill type 1 becomes the type of a newly added category, so 杂费 is expected with typeflag 1.
  Exec({SaleRow(1, 1, "", 0, "装修工程", "杂费", "微信"), SaleRow(2, 1, "", 0, "", "销售收入", ""),
        "insert into ss_invoicebill(invoicebillid,fplb_name,companyid) values(1,'电子发票',0)"});
  Resolve(1, records::kReferenceKindBill);
  Resolve(2, records::kReferenceKindBill);  // an income category named on an expense bill is found
  Resolve(1, records::kReferenceKindInvoice);
  EXPECT_EQ(Rows("select chargeitemid,name,namecode from aa_chargeitem where name='装修工程'"),
            QStringList{"2,装修工程,ZXGC"});
  // The factory categories end at key 5, so a second 销售收入 added by mistake would appear here as
  // another row.
  EXPECT_EQ(Rows("select chargetypeid,name,typeflag from aa_chargetype where chargetypeid>5"),
            QStringList{"6,杂费,1"});
  EXPECT_EQ(Rows("select name from aa_chargeaccount where chargeaccountid=3"), QStringList{"微信"});
  EXPECT_EQ(Rows("select invoicetypeid,name,namecode from aa_invoicetype where invoicetypeid=3"),
            QStringList{"3,电子发票,DZFP"});
}

// A failure raises into the caller, whose rollback takes back everything the
// routine wrote: rows, links and key counters.
TEST_F(NumberingReferenceTest, FailuresAreLoggedOnceAndRollBackWithTheCaller) {
  struct Case {
    const char* what;
    QString trigger;
    QString code;
  };
  // The refused category insert is logged as B_10009, like the refused dictionary insert tested
  // above; the other three failures carry B_10007.
  const std::vector<Case> cases = {
      {"counterparty insert",
       "create trigger refuse before insert on aa_company begin select raise(abort,'no'); end", "B_10007"},
      {"link of the row",
       "create trigger refuse before update on ss_sale begin select raise(abort,'no'); end", "B_10007"},
      {"counterparty rule missing", "delete from xt_billconfig where billconfigid=2", "B_10007"},
      {"category insert",
       "create trigger refuse before insert on aa_chargetype begin select raise(abort,'no'); end", "B_10009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exec commits the trigger or the deletion, so it would stay in force for the next case.
    // Starting over gives each case a fresh database and log, and ending on SetUp leaves a live
    // fixture for the TearDown that gtest runs last.
    TearDown();
    SetUp();
    Exec({SaleRow(1, 0, "新单位", 0, "新项目", "新类别", "新账户"), c.trigger});
    // Joining all key counters into one string also reveals a key taken in a table that is not
    // counted here, such as aa_chargeaccount.
    const QString state = QStringLiteral(
        "select (select group_concat(tablename||maxkey) from xt_tablekey),(select count(*) from aa_company),"
        "(select count(*) from aa_chargeitem),(select companyid from ss_sale)");
    const QStringList before = Rows(state);
    EXPECT_THROW(Resolve(1, records::kReferenceKindBill), std::exception);
    EXPECT_EQ(Rows(state), before);
    const QStringList log = LogEntries();
    // Exactly one entry means the error is not logged again on its way up to the caller; the
    // ASSERT also protects the access to log[0].
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("] [") + c.code + QStringLiteral("] [0_-1_0] ")))
        << log[0].toStdString();
  }
}

}  // namespace
}  // namespace numberingtest
