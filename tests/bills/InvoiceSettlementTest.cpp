// The settled, open and refunded amounts of an invoice follow the bills linked
// to it through every window that saves or changes a bill: the new-bill
// window, the edit window and the bill query's void, restore and delete.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "InvoiceFixture.h"
#include "bills/InvoiceSaveRequest.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "bills/TFrm_SS_InvoiceInfo1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "bills/TFrm_SS_SaleQuery1.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/PopupEdit.h"
#include "records/SaveEngine.h"
#include "records/SaveReply.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"
#include "support/TypeText.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace billtest {
namespace {

class InvoiceSettlementTest : public InvoiceTest {
 protected:
  static void SaveBill(bills::TFrm_SS_SaleInfo1* frame, plat::ui::WorkerHost* host) {
    QSignalSpy done(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
    frame->BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return done.count() > 0 && host->ActiveWorkers() == 0; }));
    ASSERT_EQ(done.first().first().toString(), QString());
  }
  // One income bill of 甲公司 linked to `invoiceId`, entered in the new-bill window.
  static void EnterBill(bills::TFrm_AA_ModalAdd1* window, const QString& amount, bool refund, int invoiceId,
                        const QString& summary) {
    bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
    frame->Edit4->setText(amount);
    frame->CB_Useflag->setChecked(refund);
    frame->Box_JSFS->SetText("销售收入");
    frame->Box_JSZH->SetText("现金");
    frame->Box_Company->SetText("甲公司");
    frame->Box_Company->SetTag(1);
    frame->Box_LinkInvoice->SetTag(invoiceId);
    frame->Box_LinkInvoice->SetText("linked");
    frame->Edit3->setText(summary);
    SaveBill(frame, window);
    ASSERT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0 && frame->Edit3->text().isEmpty(); }));
  }
  // The codes the 关联发票单号 drop-down offers; with `take`, its first row is picked.
  static QStringList LinkInvoicesOffered(bills::TFrm_SS_SaleInfo1* frame, bool take = false) {
    QSignalSpy loaded(frame->Frm_AA_TwoQuery1, &ui::LookupFrame::LookupLoaded);
    frame->Box_LinkInvoice->DropDown();
    EXPECT_TRUE(WaitFor([&] { return loaded.count() > 0; }));
    QStringList codes;
    plat::db::MemTable& rows = frame->Frm_AA_TwoQuery1->FDM_Pop;
    if (rows.Active()) {
      for (rows.First(); !rows.Eof(); rows.Next()) codes << rows.FieldByName("billcode").AsString();
    }
    if (take && !codes.isEmpty()) {
      rows.First();
      frame->Frm_AA_TwoQuery1->ApplyLookupSelection();
    }
    frame->Box_LinkInvoice->ClosePopup();
    return codes;
  }
  int SaleIdOf(const QString& summary) {
    return Rows("select saleid from ss_sale where m_summary='" + summary + "'").value(0).toInt();
  }
  // The bill query on the one bill with this summary, selected, then a state command.
  void BillCommand(bills::TFrm_SS_SaleQuery1* query, const QString& summary, int operation,
                   const QString& question) {
    QSignalSpy loaded(query, &bills::DocumentQueryWindow::ListLoaded);
    query->TreeView1->setCurrentItem(query->TreeView1->topLevelItem(0));
    query->ComboBox1->setCurrentIndex(8);  // 按摘要查询
    query->Edit1->setText(summary);
    query->SpeedButton3Click();
    ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0 && query->ActiveWorkers() == 0; }));
    ASSERT_EQ(query->FDM_Master1.RecordCount(), 1);
    query->cxGrid1->DataController().SelectRow(0, false);
    QSignalSpy finished(query, &bills::DocumentQueryWindow::OperationFinished);
    Prompts().ExpectQuestion(question, plat::ui::Answer::Yes);
    query->StateCommand(operation);
    ASSERT_TRUE(WaitFor([&] { return finished.count() > 0 && query->ActiveWorkers() == 0; }));
    ASSERT_EQ(finished.first().first().toString(), QString());
  }
};

TEST_F(InvoiceSettlementTest, TheWorkedExampleThroughTheWindows) {
  // An issued invoice of 800 for 甲公司, registered in the dialog.
  auto dialog = OpenInvoice(0, 0, 0, 0);
  dialog->Edit4->setText("800");
  dialog->Box_Company->SetText("甲公司");
  dialog->Box_Company->SetTag(1);
  dialog->Box_Invoice->SetText("专用发票");
  Save(dialog.get());
  ASSERT_EQ(Settled(4), "0.00|800.00|0.00");

  shell::NewBillType = 0;
  auto add = std::make_unique<bills::TFrm_AA_ModalAdd1>();
  add->show();
  ASSERT_TRUE(WaitFor([&] { return add->ActiveWorkers() == 0 && !add->BillFrame->Edit1->text().isEmpty(); }));
  EnterBill(add.get(), "500", false, 4, "b500");
  EXPECT_EQ(Settled(4), "500.00|300.00|0.00");
  EnterBill(add.get(), "400", false, 4, "b400");
  EnterBill(add.get(), "-150", true, 4, "refund");
  EnterBill(add.get(), "300", false, 4, "b300");
  EXPECT_EQ(Settled(4), "1050.00|-250.00|150.00");

  // Voiding the bill of 300 gives the figures of the example; restoring it takes them back.
  shell::QueryWindowType = 0;
  auto query = std::make_unique<bills::TFrm_SS_SaleQuery1>();
  QSignalSpy first(query.get(), &bills::DocumentQueryWindow::ListLoaded);
  query->show();
  ASSERT_TRUE(WaitFor([&] { return first.count() > 0 && query->ActiveWorkers() == 0; }));
  BillCommand(
      query.get(), "b300", 0,
      "是否确定作废单据【" + Rows("select billcode from ss_sale where m_summary='b300'").value(0) + "】？");
  EXPECT_EQ(Settled(4), "750.00|50.00|150.00");
  BillCommand(
      query.get(), "b300", 1,
      "是否确定反作废单据【" + Rows("select billcode from ss_sale where m_summary='b300'").value(0) + "】？");
  EXPECT_EQ(Settled(4), "1050.00|-250.00|150.00");
  BillCommand(
      query.get(), "b300", 0,
      "是否确定作废单据【" + Rows("select billcode from ss_sale where m_summary='b300'").value(0) + "】？");

  // Moving the bill of 400 to KP-001 in the edit window updates both invoices.
  auto edit = std::make_unique<bills::TFrm_AA_ModalEdit1>();
  edit->SaleId = SaleIdOf("b400");
  edit->SaleType = 0;
  edit->FormShow();
  ASSERT_TRUE(
      WaitFor([&] { return edit->ActiveWorkers() == 0 && !edit->BillFrame->Edit1->text().isEmpty(); }));
  edit->BillFrame->Box_LinkInvoice->SetTag(1);
  edit->show();
  SaveBill(edit->BillFrame, edit.get());
  EXPECT_EQ(Settled(4), "350.00|450.00|150.00");
  EXPECT_EQ(Settled(1), "400.00|600.00|0.00");

  // Deleting the bill of 500 leaves the invoice without it.
  BillCommand(
      query.get(), "b500", 2,
      "是否确定删除单据【" + Rows("select billcode from ss_sale where m_summary='b500'").value(0) + "】？");
  EXPECT_EQ(Settled(4), "-150.00|950.00|150.00");

  // The settled invoice may no longer be changed in the dialog.
  auto settled = OpenInvoice(4, 1, 0, 0);
  EXPECT_FALSE(settled->BitBtn1->isEnabled());
}

TEST_F(InvoiceSettlementTest, AnInvoiceEditIsRefusedInsideTheSaveOnceABillSettlesPartOfIt) {
  // The dialog's check passes: nothing of KP-001 is settled when it opens.
  auto dialog = OpenInvoice(1, 1, 0, 0);
  ASSERT_TRUE(dialog->BitBtn1->isEnabled());
  dialog->Edit4->setText("5000");
  // Then a bill of 300 is linked to it in the new-bill window.
  shell::NewBillType = 0;
  auto add = std::make_unique<bills::TFrm_AA_ModalAdd1>();
  add->show();
  ASSERT_TRUE(WaitFor([&] { return add->ActiveWorkers() == 0 && !add->BillFrame->Edit1->text().isEmpty(); }));
  EnterBill(add.get(), "300", false, 1, "b300");
  ASSERT_EQ(Settled(1), "300.00|700.00|0.00");
  const QStringList before = Rows("select * from ss_invoicebill where invoicebillid=1");

  // The request itself, sent past every check of the window, is refused by the engine.
  bills::InvoiceSave save;
  save.editMode = 1;
  save.invoiceId = 1;
  save.invoice.amount = 5000;
  save.loaded.amount = 1000;
  save.operatorName = "管理员";
  EXPECT_EQ(records::ExecuteSave(bills::BuildInvoiceRequest(save)).msg, "单据状态已改变或已删除！");
  // And so is the dialog's save, with the window's text.
  Prompts().ExpectInfo("单据状态已改变或已删除！");
  Save(dialog.get());
  EXPECT_EQ(dialog->BillSaved, 0);
  EXPECT_EQ(Rows("select * from ss_invoicebill where invoicebillid=1"), before);
  EXPECT_EQ(Settled(1), "300.00|700.00|0.00");
  EXPECT_EQ(Rows("select count(*) from xt_log where billid=1 and logflag=1"), QStringList{"0"});
}

TEST_F(InvoiceSettlementTest, TheLinkLookupOffersOnlyNormalInvoicesOfTheBillsCounterpartyAndKind) {
  Exec({"insert into aa_company(companyid,name,namecode,useflag) values(2,'乙公司','YGS',0)",
        "insert into "
        "ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,companyid,t_amt,billstate) "
        "values(5,0,'KP-005','2024-03-05','2024-03-05',2,50,0)",
        "update ss_invoicebill set companyid=1 where invoicebillid=2"});
  shell::NewBillType = 0;
  auto add = std::make_unique<bills::TFrm_AA_ModalAdd1>();
  add->show();
  ASSERT_TRUE(WaitFor([&] { return add->ActiveWorkers() == 0 && !add->BillFrame->Edit1->text().isEmpty(); }));
  bills::TFrm_SS_SaleInfo1* frame = add->BillFrame;
  frame->Box_Company->SetText("甲公司");
  frame->Box_Company->SetTag(1);
  EXPECT_EQ(LinkInvoicesOffered(frame), QStringList{"KP-001"})
      << "not the voided KP-002, the received SP-001 or 乙公司's KP-005";
  frame->Box_Company->SetTag(2);
  EXPECT_EQ(LinkInvoicesOffered(frame), QStringList{"KP-005"});
}

TEST_F(InvoiceSettlementTest, ATypedCounterpartyNameOffersThatCounterpartysInvoicesAndSavesTheLink) {
  // Two counterparties of one name: the one in use counts, as the save links it.
  Exec(
      {"insert into aa_company(companyid,name,namecode,useflag) "
       "values(2,'乙公司','YGS',1),(3,'乙公司','YGS',0)",
       "insert into ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,companyid,t_amt,wj_amt,"
       "billstate) values(5,0,'KP-005','2024-03-05','2024-03-05',2,50,50,0),"
       "(6,0,'KP-006','2024-03-05','2024-03-05',3,60,60,0)"});
  settings::InputCompanyName = true;
  shell::NewBillType = 0;
  auto add = std::make_unique<bills::TFrm_AA_ModalAdd1>();
  add->show();
  ASSERT_TRUE(WaitFor([&] { return add->ActiveWorkers() == 0 && !add->BillFrame->Edit1->text().isEmpty(); }));
  bills::TFrm_SS_SaleInfo1* frame = add->BillFrame;
  EXPECT_EQ(frame->Box_Company->Edit()->placeholderText(), "请输入往来单位");
  struct Case {
    QString typed;
    QStringList offered;
    bool newName;
  };
  const Case cases[] = {{"甲公司", {"KP-001"}, false}, {"乙公司", {"KP-006"}, false}, {"丙公司", {}, true}};
  for (const Case& c : cases) {
    frame->Box_Company->Edit()->clear();
    testsupport::TypeText(frame->Box_Company->Edit(), c.typed);
    EXPECT_EQ(frame->Box_Company->Tag(), 0);
    EXPECT_EQ(LinkInvoicesOffered(frame), c.offered) << c.typed.toStdString();
    const QString noData = frame->Frm_AA_TwoQuery1->cxGrid1->NoDataText();
    EXPECT_EQ(noData.contains(c.typed), c.newName) << noData.toStdString();
  }

  // The link picked for a typed name is saved with the bill.
  frame->Box_Company->Edit()->clear();
  testsupport::TypeText(frame->Box_Company->Edit(), QStringLiteral("乙公司"));
  EXPECT_EQ(LinkInvoicesOffered(frame, true), QStringList{"KP-006"});
  EXPECT_EQ(frame->Box_LinkInvoice->Text(), "KP-006");
  frame->Edit4->setText("60");
  frame->Box_JSFS->SetText("销售收入");
  frame->Box_JSZH->SetText("现金");
  QSignalSpy done(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
  frame->BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return done.count() > 0 && add->ActiveWorkers() == 0; }));
  EXPECT_EQ(Rows("select companyid,invoicebillid from ss_sale where company_name='乙公司'"),
            QStringList{"3|6"});
}

}  // namespace
}  // namespace billtest
