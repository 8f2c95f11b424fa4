// Voiding, restoring and deleting bills and invoices: the state and reference
// checks with their sentences, the settlement of the linked invoice, the
// operation-log row, and failures that leave everything as it was.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "BillStatusFixture.h"
#include "bills/BillStatusChange.h"
#include "core/Globals.h"

namespace billstatustest {
namespace {

using bills::ChangeBillState;
using bills::kDocumentBill;
using bills::kDocumentInvoice;
using bills::kOperationDelete;
using bills::kOperationUnvoid;
using bills::kOperationVoid;

// The two refusal sentences are chosen by document kind and operation. A bill gets this one for
// void and unvoid and the next one for delete; an invoice gets the next one for void and this one
// for unvoid and delete.
const QString kStateChanged = QStringLiteral("单据状态已改变或已删除！");
const QString kVoidedOrDeleted = QStringLiteral("单据已作废或已删除！");

// The steps build on each other: the amounts of invoice 1 carry over from one check to the next,
// so reordering the changes alters the expected values. An empty result string means that the
// change was done.
TEST_F(BillStatusTest, BillChangesKeepTheLinkedInvoiceSettledAndLeaveOneLogRowEach) {
  // With the counter at 41 the first log row must take key 42; the five changes below use 42 to
  // 46.
  Exec({"update xt_tablekey set maxkey=41 where tablename='xt_log'"});

  EXPECT_EQ(ChangeBillState(kDocumentBill, kOperationVoid, 1), QString());
  EXPECT_EQ(Rows("select billstate,zf_name,zfdate from ss_sale where saleid=1"),
            QStringList{"2,管理员,2024-03-05 14:07:31"});
  // Bill 1 is worth 500, so voiding it takes 500 off yj_amt (900 to 400) and adds it to wj_amt
  // (100 to 600); the two still make up the invoice's 1000.
  EXPECT_EQ(Rows("select yj_amt,wj_amt,tk_amt from ss_invoicebill where invoicebillid=1"),
            QStringList{"400,600,0"});

  EXPECT_EQ(ChangeBillState(kDocumentBill, kOperationUnvoid, 1), QString());
  // Unvoiding leaves an empty string in zf_name but NULL in zfdate, which Rows prints as "<null>".
  EXPECT_EQ(Rows("select billstate,zf_name,zfdate from ss_sale where saleid=1"), QStringList{"0,,<null>"});
  EXPECT_EQ(Rows("select yj_amt,wj_amt from ss_invoicebill where invoicebillid=1"), QStringList{"900,100"});

  EXPECT_EQ(ChangeBillState(kDocumentBill, kOperationDelete, 2), QString());
  EXPECT_EQ(Rows("select count(*) from ss_sale where saleid=2"), QStringList{"0"});
  // Deleting settles the invoice as voiding does: bill 2 is worth 400, so 900 drops to 500 and 100
  // rises to 500.
  EXPECT_EQ(Rows("select yj_amt,wj_amt from ss_invoicebill where invoicebillid=1"), QStringList{"500,500"});

  EXPECT_EQ(ChangeBillState(kDocumentBill, kOperationVoid, 3), QString());
  // A bill without an invoice and with an empty code.
  Exec({"insert into ss_sale(saleid,billtype,billcode,t_amt) values(5,1,'',10)"});
  EXPECT_EQ(ChangeBillState(kDocumentBill, kOperationVoid, 5), QString());

  // The text joins the operation in 【】 with a name that follows billtype, 收入单 for 0 and 支出单 for 1.
  // The row for bill 2 keeps its code although the bill is gone.
  EXPECT_EQ(OperationLog(), QStringList({
                                "42,管理员,2024-03-05 14:07:31,【作废】收入单,SR-001,1,0",
                                "43,管理员,2024-03-05 14:07:31,【反作废】收入单,SR-001,1,0",
                                "44,管理员,2024-03-05 14:07:31,【删除】收入单,SR-002,2,0",
                                "45,管理员,2024-03-05 14:07:31,【作废】支出单,ZC-001,3,0",
                                "46,管理员,2024-03-05 14:07:31,【作废】支出单,,5,0",
                            }));
  EXPECT_EQ(Rows("select count(*) from xt_log where billcode is null"), QStringList{"0"});
  EXPECT_EQ(Rows("select maxkey from xt_tablekey where tablename='xt_log'"), QStringList{"46"});
  EXPECT_EQ(LogEntries(), QStringList());
}

TEST_F(BillStatusTest, InvoiceChangesTouchNoBillAndNoAmount) {
  // Taking every column makes any side effect on a bill show in the comparison at the end, not
  // only a changed state.
  const QStringList bills = Rows("select * from ss_sale order by saleid");
  EXPECT_EQ(ChangeBillState(kDocumentInvoice, kOperationVoid, 2), QString());
  EXPECT_EQ(Rows("select billstate,zf_name,zfdate,yj_amt,wj_amt from ss_invoicebill where invoicebillid=2"),
            QStringList{"2,管理员,2024-03-05 14:07:31,0,300"});
  EXPECT_EQ(ChangeBillState(kDocumentInvoice, kOperationUnvoid, 2), QString());
  EXPECT_EQ(Rows("select billstate,zf_name,zfdate from ss_invoicebill where invoicebillid=2"),
            QStringList{"0,,<null>"});
  EXPECT_EQ(ChangeBillState(kDocumentInvoice, kOperationDelete, 2), QString());
  EXPECT_EQ(Rows("select count(*) from ss_invoicebill where invoicebillid=2"), QStringList{"0"});
  EXPECT_EQ(Rows("select * from ss_sale order by saleid"), bills);
  EXPECT_EQ(
      Rows("select opcontent,billcode,billid,logflag from xt_log order by logid"),
      QStringList({"【作废】收票单,SP-001,2,1", "【反作废】收票单,SP-001,2,1", "【删除】收票单,SP-001,2,1"}));
}

TEST_F(BillStatusTest, RefusalsChangeNothingAndLogNothing) {
  // In the cases below state 1 is audited and 2 is voided. Invoice 8 is both voided and named by
  // bill 9, so its result shows which check comes first.
  Exec(
      {"insert into ss_sale(saleid,billtype,billcode,t_amt,billstate) values(6,0,'SR-006',1,1)",
       "insert into ss_invoicebill(invoicebillid,billtype,billcode,t_amt,billstate) values(7,0,'KP-007',1,1)",
       "insert into ss_invoicebill(invoicebillid,billtype,billcode,t_amt,billstate) values(8,0,'KP-008',1,2)",
       "insert into ss_sale(saleid,billtype,billcode,t_amt,invoicebillid) values(9,0,'SR-009',1,8)"});
  struct Case {
    const char* name;
    int kind, operation, id;
    QString result;
  };
  // State is checked before references: voiding invoice 8 reports its state, not bill 9. A voided
  // bill still counts as a reference, as bill 4 does for invoice 3. Invoice 1 is named by bills 1
  // and 2, yet the sentence gives SR-001 alone.
  const Case cases[] = {
      {"void a voided bill", kDocumentBill, kOperationVoid, 4, kStateChanged},
      {"void a bill that is gone", kDocumentBill, kOperationVoid, 99, kStateChanged},
      {"unvoid a normal bill", kDocumentBill, kOperationUnvoid, 1, kStateChanged},
      {"delete a voided bill", kDocumentBill, kOperationDelete, 4, kVoidedOrDeleted},
      {"delete a bill that is gone", kDocumentBill, kOperationDelete, 99, kVoidedOrDeleted},
      {"void an audited bill", kDocumentBill, kOperationVoid, 6, kStateChanged},
      {"unvoid an audited bill", kDocumentBill, kOperationUnvoid, 6, kStateChanged},
      {"delete an audited bill", kDocumentBill, kOperationDelete, 6, kVoidedOrDeleted},
      {"void an invoice a bill names", kDocumentInvoice, kOperationVoid, 1,
       "单据已被【SR-001】引用，请先删除！"},
      {"delete an invoice a voided bill names", kDocumentInvoice, kOperationDelete, 3,
       "单据已被【SR-004】引用，请先删除！"},
      {"void a voided invoice still named", kDocumentInvoice, kOperationVoid, 8, kVoidedOrDeleted},
      {"delete a voided invoice", kDocumentInvoice, kOperationDelete, 8, kStateChanged},
      {"unvoid a normal invoice", kDocumentInvoice, kOperationUnvoid, 2, kStateChanged},
      {"void an audited invoice", kDocumentInvoice, kOperationVoid, 7, kVoidedOrDeleted},
      {"unvoid an audited invoice", kDocumentInvoice, kOperationUnvoid, 7, kStateChanged},
      {"delete an audited invoice", kDocumentInvoice, kOperationDelete, 7, kStateChanged},
  };
  const QStringList ledger = Ledger();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeBillState(c.kind, c.operation, c.id), c.result);
  }
  EXPECT_EQ(Ledger(), ledger);
  EXPECT_EQ(OperationLog(), QStringList());
  // SetUp leaves this counter alone, so 0 means that no refusal used up a log key.
  EXPECT_EQ(Rows("select maxkey from xt_tablekey where tablename='xt_log'"), QStringList{"0"});
  EXPECT_EQ(LogEntries(), QStringList());
}

// Each case installs a trigger that aborts one statement with its own text. The caller gets only
// the general sentence for the operation, while the trigger's text has to turn up in the error
// log.
TEST_F(BillStatusTest, FailuresRollTheWholeChangeBack) {
  struct Case {
    const char* name;
    QStringList setup;  // what makes the change fail
    int kind, operation, id;
    QString result;
    QString logged;  // part of the error-log line
  };
  const Case cases[] = {
      {"the final delete of a linked bill",
       {"create trigger t before delete on ss_sale begin select raise(abort,'row is locked'); end"},
       kDocumentBill,
       kOperationDelete,
       1,
       "删除失败！",
       "row is locked"},
      {"the log row",
       {"create trigger t before insert on xt_log begin select raise(abort,'log full'); end"},
       kDocumentBill,
       kOperationVoid,
       1,
       "作废失败！",
       "log full"},
      {"the log key",
       {"create trigger t before update on xt_tablekey begin select raise(abort,'key stuck'); end"},
       kDocumentBill,
       kOperationVoid,
       2,
       "作废失败！",
       "key stuck"},
      {"the invoice settlement",
       {"create trigger t before update on ss_invoicebill begin select raise(abort,'invoice locked'); end"},
       kDocumentBill,
       kOperationUnvoid,
       4,
       "反作废失败！",
       "invoice locked"},
      {"the invoice delete",
       {"create trigger t before delete on ss_invoicebill begin select raise(abort,'kept'); end"},
       kDocumentInvoice,
       kOperationDelete,
       2,
       "删除失败！",
       "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList ledger = Ledger();
    const QStringList counters = Rows("select * from xt_tablekey order by tablename");
    Exec(c.setup);
    EXPECT_EQ(ChangeBillState(c.kind, c.operation, c.id), c.result);
    // Every case names its trigger t, so this one must go before the next case can create its own.
    Exec({"drop trigger t"});
    EXPECT_EQ(Ledger(), ledger);
    EXPECT_EQ(OperationLog(), QStringList());
    // A key drawn for the log row has to be given back by the rollback, so the counters must match
    // too.
    EXPECT_EQ(Rows("select * from xt_tablekey order by tablename"), counters);
    const QStringList log = LogEntries();
    ASSERT_FALSE(log.isEmpty());
    // Entries pile up over the cases, and the settlement case writes a [B_10000] line first, so
    // the last entry is the one to check.
    EXPECT_TRUE(log.last().contains("[B_10014]") && log.last().contains(c.logged))
        << log.last().toStdString();
  }
  // One line per failed change; the settlement adds its own line before it fails the change.
  const QStringList log = LogEntries();
  EXPECT_EQ(log.filter("[B_10014]").size(), 5);
  EXPECT_EQ(log.filter("[B_10000]").size(), 1);
}

TEST_F(BillStatusTest, UnreachableDatabaseGivesEachOperationsFailureText) {
  // ChangeBillState finds its database through this global, while Rows goes by m_def and can still
  // read the data.
  core::DbPoolName = QStringLiteral("no-such-definition");
  EXPECT_EQ(ChangeBillState(kDocumentBill, kOperationVoid, 1), QStringLiteral("作废失败！"));
  EXPECT_EQ(ChangeBillState(kDocumentBill, kOperationUnvoid, 4), QStringLiteral("反作废失败！"));
  EXPECT_EQ(ChangeBillState(kDocumentInvoice, kOperationDelete, 2), QStringLiteral("删除失败！"));
  // Audit and unaudit are no status operations of this program.
  EXPECT_EQ(ChangeBillState(kDocumentBill, 3, 1), QStringLiteral("审核失败！"));
  EXPECT_EQ(ChangeBillState(kDocumentBill, 4, 1), QStringLiteral("反审核失败！"));
  core::DbPoolName = m_def;
  EXPECT_EQ(Rows("select billstate from ss_sale where saleid=1"), QStringList{"0"});
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 5);
  for (const QString& line : log) EXPECT_TRUE(line.contains("[B_10014]")) << line.toStdString();
}

TEST_F(BillStatusTest, OperatorNameIsStoredAsTyped) {
  // The quote in this name would end a string literal if the name were pasted into the SQL text;
  // it has to come back unchanged from both the invoice and the log row.
  core::CurrentStaffName = QStringLiteral("O'Brien'); drop table ss_sale; --");
  EXPECT_EQ(ChangeBillState(kDocumentInvoice, kOperationVoid, 2), QString());
  EXPECT_EQ(Rows("select zf_name from ss_invoicebill where invoicebillid=2"),
            QStringList{"O'Brien'); drop table ss_sale; --"});
  EXPECT_EQ(Rows("select op_name from xt_log"), QStringList{"O'Brien'); drop table ss_sale; --"});
  EXPECT_EQ(Rows("select count(*) from ss_sale"), QStringList{"4"});
}

TEST_F(BillStatusTest, ADocumentChangedByTwoOperatorsAtOnceChangesOnce) {
  constexpr int kThreads = 8;
  // Sized before the threads start, so each thread writes its own element and needs no lock.
  std::vector<QString> results(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread counts itself in and spins until all eight are there, which brings the deletes
    // close together. t is captured by value because the loop goes on changing it.
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      results[t] = ChangeBillState(kDocumentBill, kOperationDelete, 1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  int done = 0;
  for (const QString& result : results) {
    if (result.isEmpty()) {
      ++done;
    } else {
      // The losers must find the bill gone and say so; a general failure text such as 删除失败！ does
      // not pass.
      EXPECT_EQ(result, kVoidedOrDeleted);
    }
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Rows("select opcontent,billid from xt_log"), QStringList{"【删除】收入单,1"});
  // Bill 1's 500 comes off once, 900 to 400; a second settlement would give -100.
  EXPECT_EQ(Rows("select yj_amt from ss_invoicebill where invoicebillid=1"), QStringList{"400"});
}

}  // namespace
}  // namespace billstatustest
