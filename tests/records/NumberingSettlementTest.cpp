// Settled, unsettled and refunded amounts of an invoice follow its valid bills.
#include <vector>

#include "NumberingFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "records/InvoiceSettlement.h"

namespace numberingtest {
namespace {

// The three figures start at -1, which no expected result here contains, so a test can tell an
// invoice that was never recomputed from one recomputed to 0.
QString InvoiceRow(int id, double amount) {
  return QStringLiteral(
             "insert into ss_invoicebill(invoicebillid,t_amt,yj_amt,wj_amt,tk_amt) values(%1,%2,-1,-1,-1)")
      .arg(id)
      .arg(amount);
}
// A bill of `amount` linked to `invoice`; a negative amount is a refund.
QString BillRow(int id, int invoice, double amount, int state = 0) {
  // The sign picks useflag, 1 for a negative amount and 0 otherwise, while t_amt keeps its sign.
  // Bills count only with billstate 0, the default here.
  return QStringLiteral(
             "insert into ss_sale(saleid,invoicebillid,t_amt,useflag,billstate) values(%1,%2,%3,%4,%5)")
      .arg(id)
      .arg(invoice)
      .arg(amount)
      .arg(amount < 0 ? 1 : 0)
      .arg(state);
}

class NumberingSettlementTest : public NumberingTest {
 protected:
  // Takes a bill id, not an invoice id: the recompute reaches the invoice through the bill's
  // invoicebillid.
  void Recalc(int saleid) {
    InTransaction([&](plat::db::Connection& c) { records::RecalcInvoiceAmounts(saleid, c); });
  }
  // Gives one string per matching row, its columns joined by commas in the order settled, open,
  // refunded.
  QStringList Figures(int invoice) {
    return Rows(QStringLiteral("select yj_amt,wj_amt,tk_amt from ss_invoicebill where invoicebillid=%1")
                    .arg(invoice));
  }
};

TEST_F(NumberingSettlementTest, FiguresFollowTheValidBills) {
  struct Case {
    const char* what;
    QStringList rows;
    QString figures;
  };
  // In the worked example 500 + 400 - 150 = 750 is settled, 800 - 750 = 50 stays open and 150 is
  // refunded; the bill in state 2 is left out. A lone refund makes the settled sum negative, so
  // the open amount rises above the total: 800 - (-50) = 850.
  const std::vector<Case> cases = {
      {"worked example",
       {InvoiceRow(1, 800), BillRow(1, 1, 500), BillRow(2, 1, 400), BillRow(3, 1, -150),
        BillRow(4, 1, 300, 2)},
       "750,50,150"},
      {"no valid bill", {InvoiceRow(1, 800), BillRow(1, 1, 500, 2)}, "0,800,0"},
      {"only a refund", {InvoiceRow(1, 800), BillRow(1, 1, -50)}, "-50,850,50"},
      {"audited bills do not count", {InvoiceRow(1, 800), BillRow(1, 1, 500, 1)}, "0,800,0"},
      {"cents",
       {InvoiceRow(1, 100), BillRow(1, 1, 12.5), BillRow(2, 1, 0.1), BillRow(3, 1, 0.2)},
       "12.8,87.2,0"},
      {"a void invoice is recomputed too",
       {InvoiceRow(1, 800), "update ss_invoicebill set billstate=2", BillRow(1, 1, 500)},
       "500,300,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case inserts invoice 1 and bill 1 again, so each needs a fresh database. The
    // framework's own SetUp and TearDown around the test keep the pairs balanced.
    TearDown();
    SetUp();
    Exec(c.rows);
    Recalc(1);
    EXPECT_EQ(Figures(1), QStringList{c.figures});
  }
}

TEST_F(NumberingSettlementTest, AnInvoiceSettledInTenthsLeavesExactlyNothingOpen) {
  // In binary doubles 0.1 + 0.1 + 0.1 is slightly more than 0.3, so a plain subtraction would
  // leave a tiny negative rest.
  Exec({InvoiceRow(1, 0.3), BillRow(1, 1, 0.1), BillRow(2, 1, 0.1), BillRow(3, 1, 0.1)});
  Recalc(3);
  // Comparing inside the database tests the stored values themselves; a rest hidden by rounding in
  // the text output would still show.
  EXPECT_EQ(Rows("select wj_amt=0, yj_amt=0.3, quote(wj_amt) from ss_invoicebill"), QStringList{"1,1,0.0"});
}

TEST_F(NumberingSettlementTest, NothingHappensWithoutABillOrInvoice) {
  // Four ways to have no invoice: bill 1 carries 0, bill 2 null, bill 3 points to invoice 9, which
  // has no row, and bill 99 does not exist.
  Exec({InvoiceRow(1, 800), BillRow(1, 0, 500), "insert into ss_sale(saleid,t_amt) values(2,100)",
        "update ss_sale set invoicebillid=null where saleid=2", BillRow(3, 9, 500)});
  for (int saleid : {1, 2, 3, 99}) Recalc(saleid);
  EXPECT_EQ(Figures(1), QStringList{"-1,-1,-1"});
  EXPECT_TRUE(LogEntries().isEmpty());
}

// The status operations change the state first and recompute after; an edit
// moves a bill as the save does: void it for the moment, recompute the old
// invoice, restore its state, change the row, recompute the new invoice.
TEST_F(NumberingSettlementTest, VoidRestoreDeleteAndMove) {
  Exec({InvoiceRow(1, 800), InvoiceRow(2, 300), BillRow(1, 1, 500), BillRow(2, 1, 200)});
  Recalc(1);
  EXPECT_EQ(Figures(1), QStringList{"700,100,0"});

  // Voiding bill 2 takes its 200 out of the settled 700; restoring it brings the same figures
  // back.
  Exec({"update ss_sale set billstate=2 where saleid=2"});
  Recalc(2);
  EXPECT_EQ(Figures(1), QStringList{"500,300,0"});
  Exec({"update ss_sale set billstate=0 where saleid=2"});
  Recalc(2);
  EXPECT_EQ(Figures(1), QStringList{"700,100,0"});

  // The first recompute must run while the row still names invoice 1, since afterwards bill 1
  // leads only to invoice 2. Invoice 1 keeps bill 2, so 800 - 200 = 600 is open; invoice 2 gets
  // 250 of its 300.
  InTransaction([](plat::db::Connection& c) {
    plat::db::Query q(c);
    q.SetSQL("update ss_sale set billstate=2 where saleid=1");
    q.ExecSQL();
    records::RecalcInvoiceAmounts(1, c);
    q.SetSQL("update ss_sale set billstate=0, invoicebillid=2, t_amt=250 where saleid=1");
    q.ExecSQL();
    records::RecalcInvoiceAmounts(1, c);
  });
  EXPECT_EQ(Figures(1), QStringList{"200,600,0"});
  EXPECT_EQ(Figures(2), QStringList{"250,50,0"});

  // The recompute comes before the delete because it needs the row to find the invoice.
  InTransaction([](plat::db::Connection& c) {
    plat::db::Query q(c);
    q.SetSQL("update ss_sale set billstate=2 where saleid=1");
    q.ExecSQL();
    records::RecalcInvoiceAmounts(1, c);
    q.SetSQL("delete from ss_sale where saleid=1");
    q.ExecSQL();
  });
  EXPECT_EQ(Figures(2), QStringList{"0,300,0"});
}

TEST_F(NumberingSettlementTest, AFailedRecomputeIsLoggedAndFailsTheCaller) {
  // The trigger is created last and blocks updates only, so the inserts pass and the recompute's
  // write is what fails.
  Exec({InvoiceRow(1, 800), BillRow(1, 1, 500),
        "create trigger refuse before update on ss_invoicebill begin select raise(abort,'locked'); end"});
  EXPECT_THROW(InTransaction([](plat::db::Connection& c) {
                 plat::db::Query q(c);
                 q.SetSQL("update ss_sale set t_amt=600 where saleid=1");
                 q.ExecSQL();
                 records::RecalcInvoiceAmounts(1, c);
               }),
               std::exception);
  // The bill is back at 500: the exception left the transaction and the change to 600 was undone
  // with it.
  EXPECT_EQ(Rows("select t_amt from ss_sale"), QStringList{"500"});
  EXPECT_EQ(Figures(1), QStringList{"-1,-1,-1"});
  const QStringList log = LogEntries();
  // The log entry outlives the rollback. The size is asserted because log[0] is read next.
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[B_10000] [0_-1_0] "))) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("locked")));
}

}  // namespace
}  // namespace numberingtest
