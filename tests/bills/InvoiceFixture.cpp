/*
 * Seeds three invoices on top of the base fixture's data and drives the invoice dialog through its
 * asynchronous load and save. SetUp runs the base set-up first, as its inserts need the tables and
 * the counterparty to be there. OpenInvoice and Save each attach a signal spy, start the work and
 * return when the signal has come and no worker is left, so a test can read the dialog or the data
 * file straight afterwards.
 */
#include "InvoiceFixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "bills/TFrm_SS_InvoiceInfo1.h"

namespace billtest {

void Shot(QWidget* window, const char* name, bool resize) {
  const QString folder = qEnvironmentVariable("BILL_SCREENSHOTS");
  if (folder.isEmpty()) return;
  if (resize) window->resize(1600, 620);
  window->show();
  QTest::qWait(300);
  window->grab().save(folder + "/" + name + ".png");
}

void InvoiceTest::SetUp() {
  BillTest::SetUp();
  // The key counter is set to 3, the highest id inserted here, so the next invoice saved gets id
  // 4. Raise it together with any row added to this list.
  Exec({
      "insert into "
      "ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,company_name,companyid,fplb_name,"
      "fplb_no,t_amt,yj_amt,wj_amt,tk_amt,billstate,op_name) "
      "values(1,0,'KP-001','2024-03-05','2024-03-01','甲公司',1,"
      "'专用发票','NO-8801',1000,0,1000,0,0,'管理员')",
      "insert into "
      "ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,t_amt,yj_amt,wj_amt,tk_amt,"
      "billstate,zf_name,zfdate) values(2,0,'KP-002','2024-03-04','2024-03-04',300,0,300,0,2,'张三',"
      "'2024-03-04 10:00:00')",
      "insert into "
      "ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,company_name,companyid,fplb_name,"
      "t_amt,yj_amt,wj_amt,tk_amt,billstate) "
      "values(3,1,'SP-001','2024-03-05','2024-03-05','甲公司',1,'普通发票',200,"
      "0,200,0,0)",
      "update xt_tablekey set maxkey=3 where tablename='ss_invoicebill'",
  });
}

std::unique_ptr<bills::TFrm_SS_InvoiceInfo1> InvoiceTest::OpenInvoice(int id, int editMode, int viewOnly,
                                                                      int kind) {
  auto dialog = std::make_unique<bills::TFrm_SS_InvoiceInfo1>();
  dialog->InvoiceBillId = id;
  dialog->EditMode = editMode;
  dialog->ViewOnly = viewOnly;
  dialog->InvoiceKind = kind;
  // The spy must exist before FormShow runs, or a signal sent during that call would be missed.
  QSignalSpy shown(dialog.get(), &bills::TFrm_SS_InvoiceInfo1::InvoiceShown);
  dialog->FormShow();
  EXPECT_TRUE(WaitFor([&] { return shown.count() > 0 && dialog->ActiveWorkers() == 0; }));
  return dialog;
}

void InvoiceTest::Save(bills::TFrm_SS_InvoiceInfo1* dialog) {
  QSignalSpy done(dialog, &bills::TFrm_SS_InvoiceInfo1::SaveFinished);
  dialog->BitBtn1->click();
  EXPECT_TRUE(WaitFor([&] { return done.count() > 0 && dialog->ActiveWorkers() == 0; }));
}

QString InvoiceTest::Settled(int invoiceId) {
  const QStringList rows = Rows(
      QString(
          "select printf('%.2f|%.2f|%.2f',yj_amt,wj_amt,tk_amt) from ss_invoicebill where invoicebillid=%1")
          .arg(invoiceId));
  // An id without a row gives an empty string, which cannot be mistaken for settled amounts of
  // zero.
  return rows.isEmpty() ? QString() : rows.first();
}

}  // namespace billtest
