// The save request of the bill frame and the save through the engine.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include "BillFixture.h"
#include "bills/BillSaveRequest.h"
#include "bills/DocumentFrame.h"
#include "bills/DocumentPageQuery.h"
#include "bills/QueryConditions.h"
#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"

namespace billtest {
namespace {

using bills::BillInput;

// The baseline the tests below vary. Counterparty 1 is the one the fixture stores, and the literal
// values return in the expected SQL text, so a change here must be carried into those strings.
BillInput NewIncome() {
  BillInput bill;
  bill.billDate = QDate(2024, 3, 5);
  bill.actDate = QDate(2024, 3, 5);
  bill.billCode = QStringLiteral("SR-100");
  bill.companyName = QStringLiteral("甲公司");
  bill.companyId = 1;
  bill.categoryName = QStringLiteral("销售收入");
  bill.accountName = QStringLiteral("现金");
  bill.amount = 100;
  return bill;
}

// The bill as the edit window loads it from a stored row.
BillInput Loaded(const BillInput& bill) {
  BillInput loaded = bill;
  // The stored dates are kept as text, not as QDate, so that a stored value with a time part can
  // be told from a plain day.
  loaded.storedBillDate = bill.billDate.toString(QStringLiteral("yyyy-MM-dd"));
  loaded.storedActDate = bill.actDate.toString(QStringLiteral("yyyy-MM-dd"));
  loaded.storedCompanyName = bill.companyName;
  return loaded;
}

// Fields left unset in the baseline, such as summary and remark, must not appear among the
// columns. A zero number still counts as filled: invoicebillid is listed with the value 0.
TEST(BillSaveRequestTest, InsertListsNameOnlyFilledColumnsInOrder) {
  const bills::InsertLists lists = bills::BillInsertLists(NewIncome(), 0, QStringLiteral("管理员"));
  EXPECT_EQ(lists.fields,
            "billsource,billdate,op_name,billtype,useflag,company_name,companyid,actdate,jsfs_name,jszh_name,"
            "invoicebillid,t_amt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1");
  // Only the start is compared, up to t_amt; the values of the columns derived from the amount are
  // not pinned here.
  EXPECT_TRUE(
      lists.values.startsWith("0,'2024-03-05','管理员',0,0,'甲公司',1,'2024-03-05','销售收入','现金',0,100,"))
      << lists.values.toStdString();
}

// Builds the request without a program folder or a database, so only the mapping from the bill to
// the request's keys is checked.
TEST(BillSaveRequestTest, RequestKeysForIncomeAndExpense) {
  bills::BillSave save;
  save.bill = NewIncome();
  save.saleType = 1;
  save.bill.refund = true;
  save.bill.amount = -20.05;
  const QJsonObject request = bills::BuildSaleBillRequest(save);
  EXPECT_EQ(request.value("m_tbname").toString(), "ss_sale");
  EXPECT_EQ(request.value("updateflag").toString(), "1");
  EXPECT_EQ(request.value("m_billid").toInt(), 5);
  EXPECT_EQ(request.value("m_billcodde").toString(), "SR-100");
  // Going through QVariant accepts the count both as a JSON number and as a string.
  EXPECT_EQ(request.value("picfilecnt").toVariant().toString(), "0");
  EXPECT_TRUE(request.value("m_content").toString().contains(",1,1,'甲公司'")) << "billtype 1, useflag 1";
  // The commas on both sides make the match cover the whole value, so 20.05 without its sign or
  // with further digits would fail.
  EXPECT_TRUE(request.value("m_content").toString().contains(",-20.05,")) << "amount in plain decimal";
}

// Each case changes one thing in a fresh copy of the baseline and compares it with the same loaded
// bill, so no change leaks into the next case.
TEST(BillSaveRequestTest, SetListHoldsOnlyChangedColumns) {
  const BillInput base = NewIncome();
  const BillInput loaded = Loaded(base);
  struct Case {
    const char* name;
    std::function<void(BillInput&)> change;
    std::function<bool(const QString&)> expect;
  };
  const Case cases[] = {
      {"nothing", [](BillInput&) {}, [](const QString& set) { return set.isEmpty(); }},
      {"remark only", [](BillInput& b) { b.remark = QStringLiteral("O'Neil"); },
       [](const QString& set) { return set == "m_remark='O''Neil'"; }},
      {"refund ticked", [](BillInput& b) { b.refund = true; },
       [](const QString& set) { return set == "useflag=1"; }},
      {"same amount", [](BillInput& b) { b.amount = 100.00; },
       [](const QString& set) { return set.isEmpty(); }},
      {"amount", [](BillInput& b) { b.amount = 1234.5; },
       [](const QString& set) {
         // An amount never changes alone: t_amt, cnamt and the 14 columns from f1 to qy1 that the
         // insert list names make 16 assignments. The missing closing quote leaves room for a
         // suffix after the words.
         return set.startsWith("t_amt=1234.5,cnamt='壹仟贰佰叁拾肆元伍角") && set.count('=') == 16;
       }},
      {"linked invoice", [](BillInput& b) { b.invoiceId = 7; },
       [](const QString& set) { return set == "invoicebillid=7"; }},
  };
  for (const Case& c : cases) {
    BillInput bill = base;
    c.change(bill);
    const QString set = bills::BillSetList(bill, loaded);
    EXPECT_TRUE(c.expect(set)) << c.name << ": " << set.toStdString();
  }
  // The day is the same, but the stored text has a time part and so differs from '2024-03-05'; the
  // date is therefore written again.
  BillInput timed = Loaded(base);
  timed.storedBillDate = QStringLiteral("2024-03-05 10:00:00");
  EXPECT_EQ(bills::BillSetList(base, timed), "billdate='2024-03-05'");
}

// Carries quotes, LIKE wildcards and long text through the whole round: saved by the engine, read
// back by SQL, then found by the list search.
TEST_F(BillTest, HostileTextIsSavedAndFoundAgainExactly) {
  const QString hostile =
      QStringLiteral("O'Neil \"引号\" 100% a_b ") + QString(280, QChar(u'长')) + QStringLiteral(" 😀");
  bills::BillSave save;
  save.bill = NewIncome();
  // A counterparty name holds 200 characters, summary and remark 255, as their boxes do.
  const QString company = QStringLiteral("新'公司%_😀") + QString(190, QChar(u'名'));
  // Six characters, two UTF-16 units for the emoji and 190 repeats make 198, within the limit of
  // 200.
  save.bill.companyName = company;
  // Zero means the name is not tied to a stored counterparty yet. The save has to supply one,
  // which the column companyid>0 in the query below confirms with its closing 1.
  save.bill.companyId = 0;
  // The cut falls inside the run of 长: 21 characters stand before it, so 234 of the 280 remain.
  save.bill.summary = hostile.left(255);
  save.bill.remark = hostile.left(255);
  save.bill.handlerName = QStringLiteral("张'三");
  save.bill.departmentName = QStringLiteral("部%门");
  save.bill.itemName = QStringLiteral("项_目");
  save.bill.billCode = QStringLiteral("X'1%_");
  save.operatorName = QStringLiteral("管理员");
  const bills::BillSaveResult result = bills::SaveSaleBill(save);
  // An empty reply means success; otherwise the log entries are printed to show the cause.
  ASSERT_EQ(result.reply, QString()) << LogEntries().join("\n").toStdString();
  // The fixture uses the ids 1 to 3, so a new bill must lie above them.
  ASSERT_GT(result.saleId, 3);
  const QStringList row = Rows(
      QStringLiteral("select m_summary,m_remark,company_name,jbr_name,department_name,ywxm_name,billcode,"
                     "companyid>0 from ss_sale where saleid=%1")
          .arg(result.saleId));
  ASSERT_EQ(row.size(), 1);
  EXPECT_EQ(row[0],
            hostile.left(255) + "|" + hostile.left(255) + "|" + company + "|张'三|部%门|项_目|X'1%_|1");
  // The search finds it by the very text typed, quotes, percent sign and all.
  const bills::DocumentListSql sql{core::SaleListFrom, core::SaleListFields, "ss_sale", "saleid"};
  // 0 searches all the fuzzy columns, 8 the summary and 9 the counterparty. Item 9 matches on the
  // joined aa_company row, so it also proves that the new name was stored there.
  for (int item : {0, 8, 9}) {
    plat::db::MemTable found;
    const QString typed = item == 9 ? company : QStringLiteral("O'Neil \"引号\" 100%");
    const QString condition =
        bills::ListCondition(bills::BillSearchCondition(item, typed), 0, "a.actdate", 0, QDate(2024, 3, 5));
    const core::QueryCounts counts = bills::LoadDocumentPage(&found, sql, condition, true, 1);
    ASSERT_TRUE(counts.loaded) << item;
    ASSERT_EQ(counts.rowCount, 1) << item;
    found.First();
    EXPECT_EQ(found.FieldByName("saleid").AsInteger(), result.saleId);
  }
}

TEST_F(BillTest, AnEditOfABillVoidedOrDeletedMeanwhileIsRefused) {
  Exec({"delete from ss_sale where saleid=1"});
  // Taken after the delete, so the comparison at the end covers just what the two refused saves
  // might have touched.
  const QStringList before = Rows("select * from ss_sale order by saleid");
  // Bill 2 needs no preparation, as the fixture stores it with billstate 2.
  for (int saleId : {1, 2}) {  // 1 deleted, 2 voided since the window opened
    bills::BillSave save;
    save.editMode = 1;
    save.saleId = saleId;
    save.bill = NewIncome();
    save.loaded = Loaded(save.bill);
    // A real change is needed: an unchanged bill is answered with kNothingChanged before its state
    // is looked at, as a later test shows.
    save.bill.remark = QStringLiteral("changed");
    EXPECT_EQ(bills::SaveSaleBill(save).reply, bills::kBillStateChangedText) << saleId;
  }
  EXPECT_EQ(Rows("select * from ss_sale order by saleid"), before);
  EXPECT_TRUE(Rows("select logid from xt_log").isEmpty());
}

TEST_F(BillTest, AFailingSaveAnswersFailureAndStoresNothing) {
  // The trigger makes SQLite abort the insert itself, so the failure arises inside the engine's
  // save and not in the checks before it.
  Exec({"create trigger failsale before insert on ss_sale begin select raise(abort,'disk full'); end"});
  bills::BillSave save;
  save.bill = NewIncome();
  save.operatorName = QStringLiteral("管理员");
  const bills::BillSaveResult result = bills::SaveSaleBill(save);
  EXPECT_EQ(result.reply, "保存失败！");
  EXPECT_EQ(result.saleId, 0);
  EXPECT_EQ(Rows("select count(*) from ss_sale"), QStringList{"3"});
  // xt_log, a table in the database, must stay empty, while the failure goes to the program's log
  // read by LogEntries().
  EXPECT_TRUE(Rows("select logid from xt_log").isEmpty());
  const QStringList logged = LogEntries();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains("[B_10013]") && logged[0].contains("disk full")) << logged[0].toStdString();
}

// The outer guard of every bill save: whatever the save itself did not
// answer is answered as a failed save, and the log line keeps the cause.
TEST_F(BillTest, ASaveWorkerThatThrowsLogsTheCause) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    QString cause;
  };
  // The second case throws an int, which a handler for std::exception does not catch; its log line
  // can then hold only a general cause.
  const QList<Case> cases = {
      {"std::exception", [] { throw std::runtime_error("rows out of memory"); }, "rows out of memory"},
      {"anything else", [] { throw 7; }, "unknown failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty guard: the steps run here without any window. The results are checked with no wait,
    // so both callbacks must have run when RunSaveSteps returns.
    plat::ui::HandBack back{plat::ui::WindowGuard()};
    QList<bool> overlay;
    bills::SavedDocument answered;
    bills::RunSaveSteps(
        back, [&overlay](bool show) { overlay << show; }, "bill save worker", 42,
        [&c]() -> bills::SavedDocument {
          c.fail();
          return {};
        },
        [&answered](const bills::SavedDocument& saved) { answered = saved; });
    // The overlay must be taken away after a throw too, or the window would stay covered.
    EXPECT_EQ(overlay, (QList<bool>{true, false}));
    EXPECT_EQ(answered.reply, "保存失败！");
    // The failed worker returns no document, so the id in the answer is the 42 passed in.
    EXPECT_EQ(answered.id, 42);
    const QStringList logged = LogEntries();
    ASSERT_FALSE(logged.isEmpty());
    // Looking at the last entry alone keeps the check free of what the earlier case logged.
    EXPECT_TRUE(logged.last().contains("[B_10013]") && logged.last().contains("bill save worker: " + c.cause))
        << logged.last().toStdString();
  }
}

TEST_F(BillTest, AnEditThatChangesNothingSendsNoRequest) {
  bills::BillSave save;
  save.editMode = 1;
  save.saleId = 1;
  save.bill = NewIncome();
  save.loaded = Loaded(save.bill);
  // If the save did look at the row, the answer would be kBillStateChangedText, as for the deleted
  // bill in the test above.
  Exec({"delete from ss_sale where saleid=1"});  // not even read: nothing is sent
  EXPECT_EQ(bills::SaveSaleBill(save).reply, bills::kNothingChanged);
}

TEST_F(BillTest, StagedAttachmentsWhoseFileWentAreCountedButNotSent) {
  const QString first = m_app->FilePath("a.txt");
  const QString third = m_app->FilePath("c.txt");
  for (const QString& path : {first, third}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  bills::BillSave save;
  save.bill = NewIncome();
  // The missing file stands in the middle on purpose: the count stays 3, yet the data keys are
  // numbered without a gap, so c.txt moves from position 2 to picfiledata1.
  save.attachments = {{"a.txt", first}, {"b.txt", m_app->FilePath("gone.txt")}, {"c.txt", third}};
  const QJsonObject request = bills::BuildSaleBillRequest(save);
  EXPECT_EQ(request.value("picfilecnt").toVariant().toInt(), 3);
  EXPECT_EQ(request.value("picfiledata0").toArray().at(3).toString(), "a.txt");
  EXPECT_EQ(request.value("picfiledata1").toArray().at(3).toString(), "c.txt");
  EXPECT_FALSE(request.contains("picfiledata2"));
}

}  // namespace
}  // namespace billtest
