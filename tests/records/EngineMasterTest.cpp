// The master row of a save: insert with code and key, update, nothing; the
// duplicate check of master data; the invoice re-link of an edited bill.
#include "EngineFixture.h"
#include "records/MasterFields.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"
#include "records/SavedSinceStart.h"

namespace enginetest {
namespace {

using records::ExecuteSave;
using records::SaveReply;
using records::SaveRequestBuilder;

using MasterTest = EngineTest;

// Sends built requests through the save engine and reads the outcome from three places: the reply,
// the stored rows and the error log. SaveNewBill stores a bill and returns its key in m_pkid;
// EditBill takes such a key with a list of assignments, so a test of an edit stores its row first.
// Plain SQL between the two plays the part of another window that changed the row meanwhile.
// Expected keys and codes start from 1, which holds only while a test begins with no bills stored.
// A refused edit of a document answers with a message and key 0 and leaves the error log empty.
SaveReply SaveNewBill(const QString& code, double amount = 10, int invoiceId = 0) {
  const BillFields f = NewBillFields(QStringLiteral("备注"), amount, invoiceId);
  return ExecuteSave(SaveRequestBuilder::Bill(0).Insert(f.fields, f.values, code).Build());
}

// setList goes into the request as SQL assignments, so text values in it carry their own quotes,
// and an empty list means that the master did not change. The code serves the reply and the log
// row; the stored billcode keeps its value.
SaveReply EditBill(int id, const QString& setList, const QString& code = QStringLiteral("C")) {
  return ExecuteSave(SaveRequestBuilder::Bill(0).Update(id, setList, code).Build());
}

TEST_F(MasterTest, NewBillGetsKeyLogRowAndReply) {
  const SaveReply reply = SaveNewBill(QStringLiteral("SR-1"));
  EXPECT_EQ(reply.msg, QString());
  EXPECT_EQ(reply.m_pkid, 1);
  EXPECT_EQ(reply.m_billcode, QStringLiteral("SR-1"));
  EXPECT_EQ(Rows(QStringLiteral("select saleid,billcode,m_remark,t_amt from ss_sale")),
            QStringList{QStringLiteral("1|SR-1|备注|10")});
  // billid is the new key, billcode the stored code and logid the first key of xt_log. The time
  // matches to the second, so the test needs a clock that stands still.
  EXPECT_EQ(Rows(QStringLiteral("select op_name,opdate,opcontent,billcode,billid,logflag,logid from xt_log")),
            QStringList{QStringLiteral("管理员|2024-03-05 14:07:31|【新增】单据|SR-1|1|0|1")});
  // The key counters moved with the rows. A counter left behind would hand the next insert a key
  // that is already in use.
  EXPECT_EQ(MaxKey("ss_sale"), 1);
  EXPECT_EQ(MaxKey("xt_log"), 1);
  EXPECT_EQ(LogEntries(), QStringList());
}

// An empty code gives serial 0001. The lower-case spelling of that code then counts as taken, so
// the second bill gets 0002, while the third code is free and stays as typed. The reply has to
// carry the final code, or the caller would not learn of the replacement.
TEST_F(MasterTest, EmptyOrTakenCodeIsReplacedByTheRulesNextCode) {
  const SaveReply generated = SaveNewBill(QString());
  EXPECT_EQ(generated.msg, QString());
  EXPECT_EQ(generated.m_billcode, QStringLiteral("SR-20240305-0001"));
  const SaveReply taken = SaveNewBill(QStringLiteral("sr-20240305-0001"));  // codes compare without case
  EXPECT_EQ(taken.msg, QString());
  EXPECT_EQ(taken.m_billcode, QStringLiteral("SR-20240305-0002"));
  const SaveReply typed = SaveNewBill(QStringLiteral("A'1"));
  EXPECT_EQ(typed.m_billcode, QStringLiteral("A'1"));
  EXPECT_EQ(Rows(QStringLiteral("select billcode from ss_sale order by saleid")),
            (QStringList{QStringLiteral("SR-20240305-0001"), QStringLiteral("SR-20240305-0002"),
                         QStringLiteral("A'1")}));
  // The log holds the codes as stored, not as asked for. The lists can be compared in key order
  // because each of the three saves writes one row to each table.
  EXPECT_EQ(Rows(QStringLiteral("select billcode from xt_log order by logid")),
            Rows(QStringLiteral("select billcode from ss_sale order by saleid")));
}

TEST_F(MasterTest, EditAndUnchangedMaster) {
  ASSERT_EQ(SaveNewBill(QStringLiteral("SR-1")).m_pkid, 1);
  const SaveReply edited = EditBill(1, QStringLiteral("m_remark='新备注',t_amt=20"), QStringLiteral("typed"));
  EXPECT_EQ(edited.msg, QString());
  EXPECT_EQ(edited.m_pkid, 1);
  EXPECT_EQ(edited.m_billcode, QStringLiteral("typed"));  // never looked up or replaced on an edit
  // The remark and the amount change, while billcode stays SR-1 although the request and the reply
  // say typed.
  EXPECT_EQ(Scalar(QStringLiteral("select m_remark,t_amt,billcode from ss_sale")),
            QStringLiteral("新备注|20|SR-1"));
  // logid 1 belongs to the insert, so the edit's row is number 2. It carries the code of the
  // request, not the stored one.
  EXPECT_EQ(Scalar(QStringLiteral("select opcontent||'|'||billcode||'|'||billid from xt_log where logid=2")),
            QStringLiteral("【修改】主单据|typed|1"));

  // Nothing of the master changed and no detail rows: no statement, no log row.
  const SaveReply unchanged = EditBill(1, QString());
  // An edit with nothing to write still counts as a success and answers with the key of the bill.
  EXPECT_EQ(unchanged.msg, QString());
  EXPECT_EQ(unchanged.m_pkid, 1);
  EXPECT_EQ(Count(QStringLiteral("xt_log")), 2);
  // The counter shows that no key was drawn either, which the row count alone would not reveal.
  EXPECT_EQ(Scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='xt_log'")),
            QStringLiteral("2"));
}

// Bills and invoices both carry billstate, so each change is played against one of each. In a
// change, %1 stands for the table and %2 for its key column.
TEST_F(MasterTest, EditOfADocumentVoidedAuditedOrDeletedMeanwhileIsRefused) {
  struct Case {
    const char* name;
    QString change;
  };
  const Case cases[] = {
      {"deleted", QStringLiteral("delete from %1 where %2=1")},
      {"voided", QStringLiteral("update %1 set billstate=2 where %2=1")},
      {"audited", QStringLiteral("update %1 set billstate=1 where %2=1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: clear the last round's rows, store fresh ones with key 1, and change them
    // last. Without the deletes, leftovers of the round before would turn up in the remark and log
    // checks below.
    Exec({QStringLiteral("delete from ss_sale"), QStringLiteral("delete from ss_invoicebill"),
          QStringLiteral("delete from xt_log"),
          QStringLiteral("insert into ss_sale(saleid,billcode,m_remark,t_amt) values(1,'SR-1','旧',10)"),
          QStringLiteral(
              "insert into ss_invoicebill(invoicebillid,billcode,m_remark,t_amt) values(1,'KP-1','旧',10)"),
          c.change.arg(QStringLiteral("ss_sale"), QStringLiteral("saleid")),
          c.change.arg(QStringLiteral("ss_invoicebill"), QStringLiteral("invoicebillid"))});
    const SaveReply bill = EditBill(1, QStringLiteral("m_remark='新'"));
    const SaveReply invoice = ExecuteSave(SaveRequestBuilder::Invoice(0)
                                              .Update(1, QStringLiteral("m_remark='新'"), QStringLiteral("C"))
                                              .Build());
    for (const SaveReply& reply : {bill, invoice}) {
      EXPECT_EQ(reply.msg, QStringLiteral("单据状态已改变或已删除！"));
      // Key 0 tells the caller that nothing was saved, though the request named key 1.
      EXPECT_EQ(reply.m_pkid, 0);
    }
    // The deleted case leaves both tables empty; the other two keep the old remark in each. It has
    // to be union all, as a plain union would merge the two equal remarks into one row.
    EXPECT_EQ(
        Rows(QStringLiteral("select m_remark from ss_sale union all select m_remark from ss_invoicebill")),
        (c.change.startsWith(QLatin1String("delete")) ? QStringList() : QStringList{"旧", "旧"}));
    EXPECT_EQ(Count(QStringLiteral("xt_log")), 0);
    EXPECT_EQ(LogEntries(), QStringList());  // a refusal, not a failure
  }
  // Master data has no state: an edit of a row deleted meanwhile fails.
  const SaveReply staff = ExecuteSave(
      SaveRequestBuilder::Staff().Update(999, QStringLiteral("staffname='x'"), QStringLiteral("C")).Build());
  EXPECT_EQ(staff.msg, QStringLiteral("保存失败！"));
  // ASSERT rather than EXPECT, because the next check reads entry 0, which must exist.
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries()[0].contains(QStringLiteral("[B_10013] [0_-1_0] ")))
      << LogEntries()[0].toStdString();
}

// What a damaged book's notice names: every bill and invoice committed since
// the start, once each, with the code and amount stored last; nothing of a
// refused save or of master data.
TEST_F(MasterTest, CommittedBillsAndInvoicesAreNotedWithTheirStoredCodeAndAmount) {
  // The list of saved documents belongs to the process, not to the database, so entries of tests
  // that ran before have to go first.
  records::ClearSavedDocuments();
  Exec({QStringLiteral(
      "insert into ss_invoicebill(invoicebillid,billcode,m_remark,t_amt) values(7,'KP-7','旧',30)")});
  // Bill 1 is saved with 10 here and with 20 by the edit below; the list must hold it once, with
  // 20.
  ASSERT_EQ(SaveNewBill(QStringLiteral("SR-1"), 10).m_pkid, 1);
  ASSERT_EQ(SaveNewBill(QStringLiteral("SR-2"), 12.5).m_pkid, 2);
  ASSERT_EQ(EditBill(1, QStringLiteral("t_amt=20"), QStringLiteral("typed")).msg, QString());
  // The invoice came in by plain SQL, so it is this edit that puts it on the list, as KP-7 and not
  // as the C of the request.
  ASSERT_EQ(
      ExecuteSave(
          SaveRequestBuilder::Invoice(0).Update(7, QStringLiteral("t_amt=35"), QStringLiteral("C")).Build())
          .msg,
      QString());
  // Makes the next edit a refused one, so its amount of 99 must not replace 12.5 in the list.
  Exec({QStringLiteral("update ss_sale set billstate=2 where saleid=2")});
  EXPECT_EQ(EditBill(2, QStringLiteral("t_amt=99")).msg, QStringLiteral("单据状态已改变或已删除！"));
  ExecuteSave(
      SaveRequestBuilder::Staff().Update(999, QStringLiteral("staffname='x'"), QStringLiteral("C")).Build());

  // The flag is true for an invoice and false for a bill. Bill 1 stands ahead of bill 2 although
  // it was saved again after it.
  EXPECT_EQ(records::SavedDocuments(),
            (QList<records::SavedDocument>{{false, 1, QStringLiteral("SR-1"), 20},
                                           {false, 2, QStringLiteral("SR-2"), 12.5},
                                           {true, 7, QStringLiteral("KP-7"), 35}}));
  // With a limit of 2 the heading still counts all 3 documents, two are written out, and the last
  // line gives the remaining 3 - 2 = 1. Amounts show two decimals, so 12.5 reads 12.50.
  EXPECT_EQ(
      records::SavedDocumentsText(2, QStringLiteral("Main_10003")),
      QStringLiteral("本次启动以来保存的单据和发票共 3 张，恢复备份后请重新录入：\n"
                     "单据 SR-1，金额 20.00\n单据 SR-2，金额 12.50\n……另有 1 张，完整清单已写入错误日志。"));
  records::ClearSavedDocuments();
  EXPECT_EQ(records::SavedDocumentsText(2, QStringLiteral("Main_10003")), QString());
}

// An invoice that a bill settled part of since its window read it keeps its
// amount: written as all unsettled, the new amount would open what is paid.
TEST_F(MasterTest, EditOfAnInvoiceSettledMeanwhileIsRefused) {
  Exec(
      {QStringLiteral("insert into ss_invoicebill(invoicebillid,billcode,m_remark,t_amt,yj_amt,wj_amt) "
                      "values(1,'KP-1','旧',100,0,100)")});
  // The third argument links the bill to invoice 1, and its 30 moves from open to settled: 100
  // open becomes 30 settled and 70 open.
  ASSERT_EQ(SaveNewBill(QStringLiteral("SR-1"), 30, 1).msg, QString());
  ASSERT_EQ(Scalar(QStringLiteral("select yj_amt,wj_amt from ss_invoicebill")), QStringLiteral("30|70"));
  // The window still believes that nothing is settled and sends the whole new amount as open.
  // Written over the row, that would give 30 settled plus 50 open, 80 in all, on an invoice of 50.
  const SaveReply reply =
      ExecuteSave(SaveRequestBuilder::Invoice(0)
                      .Update(1, QStringLiteral("m_remark='新',t_amt=50,wj_amt=50"), QStringLiteral("C"))
                      .Build());
  EXPECT_EQ(reply.msg, QStringLiteral("单据状态已改变或已删除！"));
  EXPECT_EQ(reply.m_pkid, 0);
  EXPECT_EQ(Scalar(QStringLiteral("select m_remark,t_amt,yj_amt,wj_amt from ss_invoicebill")),
            QStringLiteral("旧|100|30|70"));
  EXPECT_EQ(Count(QStringLiteral("xt_log")), 1);  // the bill's row only
  EXPECT_EQ(LogEntries(), QStringList());         // a refusal, not a failure

  // Once the bill no longer settles it, the edit goes through.
  Exec({QStringLiteral("update ss_sale set billstate=2 where saleid=1")});
  // Puts the sums where they stand without the bill, 0 settled and 100 open. That is what the
  // window assumed, so the same edit is now accepted.
  Exec({QStringLiteral("update ss_invoicebill set yj_amt=0,wj_amt=100 where invoicebillid=1")});
  EXPECT_EQ(
      ExecuteSave(SaveRequestBuilder::Invoice(0)
                      .Update(1, QStringLiteral("m_remark='新',t_amt=50,wj_amt=50"), QStringLiteral("C"))
                      .Build())
          .msg,
      QString());
  EXPECT_EQ(Scalar(QStringLiteral("select m_remark,t_amt,yj_amt,wj_amt from ss_invoicebill")),
            QStringLiteral("新|50|0|50"));
}

TEST_F(MasterTest, EditedBillMovesBetweenInvoicesAndKeepsItsOwnState) {
  Exec({QStringLiteral(
      "insert into ss_invoicebill(invoicebillid,billcode,t_amt) values(1,'KP-1',100),(2,'KP-2',200)")});
  const int bill = SaveNewBill(QStringLiteral("SR-1"), 30, 1).m_pkid;
  const int other = SaveNewBill(QStringLiteral("SR-2"), 5, 1).m_pkid;
  // Invoice 1 carries both bills: 30 + 5 = 35 settled, 100 - 35 = 65 open. Invoice 2 was stored
  // without sums and no bill has touched it, so it still reads 0|0 despite its amount of 200.
  EXPECT_EQ(Rows(QStringLiteral("select yj_amt,wj_amt from ss_invoicebill order by invoicebillid")),
            (QStringList{QStringLiteral("35|65"), QStringLiteral("0|0")}));

  ASSERT_EQ(EditBill(bill, QStringLiteral("invoicebillid=2")).msg, QString());
  // The move has to work out both invoices anew: the old one falls to 5 settled and 95 open, the
  // new one gets 30 settled and 200 - 30 = 170 open. Leaving one out would count the 30 twice or
  // not at all.
  EXPECT_EQ(Rows(QStringLiteral("select yj_amt,wj_amt from ss_invoicebill order by invoicebillid")),
            (QStringList{QStringLiteral("5|95"), QStringLiteral("30|170")}));
  EXPECT_EQ(Scalar(QStringLiteral("select billstate from ss_sale where saleid=%1").arg(bill)),
            QStringLiteral("0"));

  // Voided from the list while its edit window stayed open, then saved: refused,
  // the bill stays void and out of its invoice's sums.
  Exec({QStringLiteral("update ss_sale set billstate=2 where saleid=%1").arg(other)});
  EXPECT_EQ(EditBill(other, QStringLiteral("m_remark='改'")).msg, QStringLiteral("单据状态已改变或已删除！"));
  EXPECT_EQ(Scalar(QStringLiteral("select billstate,m_remark from ss_sale where saleid=%1").arg(other)),
            QStringLiteral("2|备注"));
}

TEST_F(MasterTest, DuplicateMasterDataIsRefusedWithItsMessage) {
  records::MasterFields staff;
  staff.Add(QStringLiteral("name"), QStringLiteral("张三"))
      .Add(QStringLiteral("department_name"), QStringLiteral("财务部"));
  struct Case {
    const char* name;
    int billflag;
    int updateflag;
    QString condition;
    QString message;
  };
  // Taken before the loop so that the end can show that the refused saves drew no keys.
  const QStringList keys = TableKeys();
  // The requests are all for staff and differ in billflag, so the message follows the flag: 201
  // and 204 have their own text, 150 gets the general one. In the last case the condition finds
  // the very row that is edited and the save is refused, so a caller has to exclude that row in
  // its condition.
  const Case cases[] = {
      {"staff code taken", 201, 1, QStringLiteral("tablecode='YG001'"), QStringLiteral("员工编号重复！")},
      {"customer", 204, 1, QStringLiteral("tablecode='YG001'"), QStringLiteral("客户户号重复！")},
      {"kind without message", 150, 1, QStringLiteral("tablecode='YG001'"), QStringLiteral("保存失败！")},
      {"update matching itself", 201, 2, QStringLiteral("staffid=1"), QStringLiteral("员工编号重复！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveRequestBuilder builder = SaveRequestBuilder::Staff();
    if (c.updateflag == 1) {
      builder.Insert(staff.FieldList(), staff.ValueList(), QStringLiteral("YG001"));
    } else {
      builder.Update(1, staff.SetList(), QStringLiteral("YG001"));
    }
    QJsonObject request = builder.CheckCondition(c.condition).Build();
    request.insert(QStringLiteral("billflag"), QString::number(c.billflag));
    const SaveReply reply = ExecuteSave(request);
    EXPECT_EQ(reply.msg, c.message);
    EXPECT_EQ(reply.m_pkid, 0);
    // Unlike a bill with a taken code, refused master data keeps the code as it was sent; no new
    // one is generated.
    EXPECT_EQ(reply.m_billcode, QStringLiteral("YG001"));
  }
  // One row with its old name shows that no insert got through and that the update of staffid 1
  // did not either.
  EXPECT_EQ(Rows(QStringLiteral("select staffid||'|'||name from aa_staff")),
            QStringList{QStringLiteral("1|管理员")});
  EXPECT_EQ(TableKeys(), keys);
  EXPECT_EQ(LogEntries(), QStringList());
}

TEST_F(MasterTest, NewStaffGetsGeneratedCodeAndNoLogRow) {
  records::MasterFields staff;
  staff.Add(QStringLiteral("name"), QStringLiteral("李四"));
  // The condition staffid<0 matches no row, so the duplicate check lets the save pass. The empty
  // code then becomes YG002, the one after the YG001 that is already there.
  const SaveReply reply = ExecuteSave(SaveRequestBuilder::Staff()
                                          .Insert(staff.FieldList(), staff.ValueList(), QString())
                                          .CheckCondition(QStringLiteral("staffid<0"))
                                          .Build());
  EXPECT_EQ(reply.msg, QString());
  EXPECT_EQ(reply.m_billcode, QStringLiteral("YG002"));
  EXPECT_EQ(
      Scalar(QStringLiteral("select tablecode||'|'||name from aa_staff where staffid=%1").arg(reply.m_pkid)),
      QStringLiteral("YG002|李四"));
  EXPECT_EQ(Count(QStringLiteral("xt_log")), 0);
}

}  // namespace
}  // namespace enginetest
