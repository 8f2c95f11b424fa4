// Amounts in the bill frame and the invoice dialog are what the operator
// typed or what was stored, whatever the decimals setting shows: an amount is
// kept to the cent, an unchanged save rewrites no byte of it, and an amount
// with a third decimal or beyond what can be kept is refused with nothing saved.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "InvoiceFixture.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "bills/TFrm_SS_InvoiceInfo1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "platform/ui/PopupEdit.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"

namespace billtest {
namespace {

// The amount columns of a document: the amount, the capital text and the fourteen digit boxes.
const char* kAmountColumns = "t_amt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1";

class BillAmountTest : public InvoiceTest {
 protected:
  void TearDown() override {
    settings::AmountDecimals = 2;
    InvoiceTest::TearDown();
  }
  static void SaveBill(bills::TFrm_SS_SaleInfo1* frame, plat::ui::WorkerHost* host) {
    QSignalSpy done(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
    frame->BitBtn1->click();
    EXPECT_TRUE(WaitFor([&] { return done.count() > 0 && host->ActiveWorkers() == 0; }));
  }
  // A new income bill of `amount` typed as it stands; its key, or 0 when
  // `saved` is false and the save button is only pressed.
  int EnterBill(const QString& amount, bool saved = true) {
    shell::NewBillType = 0;
    auto add = std::make_unique<bills::TFrm_AA_ModalAdd1>();
    add->show();
    EXPECT_TRUE(
        WaitFor([&] { return add->ActiveWorkers() == 0 && !add->BillFrame->Edit1->text().isEmpty(); }));
    bills::TFrm_SS_SaleInfo1* frame = add->BillFrame;
    frame->Edit4->setText(amount);
    frame->Box_JSFS->SetText("销售收入");
    frame->Box_JSZH->SetText("现金");
    frame->Box_Company->SetText("甲公司");
    frame->Box_Company->SetTag(1);
    frame->Box_LinkInvoice->SetTag(1);
    frame->Box_LinkInvoice->SetText("KP-001");
    if (!saved) {
      frame->BitBtn1->click();
      return 0;
    }
    SaveBill(frame, add.get());
    EXPECT_TRUE(WaitFor([&] { return add->ActiveWorkers() == 0; }));
    return Rows("select max(saleid) from ss_sale").value(0).toInt();
  }
  std::unique_ptr<bills::TFrm_AA_ModalEdit1> OpenBill(int saleId) {
    auto edit = std::make_unique<bills::TFrm_AA_ModalEdit1>();
    edit->SaleId = saleId;
    edit->SaleType = 0;
    edit->FormShow();
    EXPECT_TRUE(
        WaitFor([&] { return edit->ActiveWorkers() == 0 && !edit->BillFrame->Edit1->text().isEmpty(); }));
    edit->show();
    return edit;
  }
  QStringList AmountOf(const char* table, const char* key, int id) {
    return Rows(QString("select %1 from %2 where %3=%4").arg(kAmountColumns, table, key).arg(id));
  }
};

struct Case {
  int decimals;
  QString typed;
  QString shown;  // how the stored amount shows in the edit window: never another amount
};

TEST_F(BillAmountTest, ABillKeepsItsAmountAsTypedAndThroughAnUnchangedSave) {
  const Case cases[] = {
      {0, "100.13", "100.13"},     {0, "99.6", "99.6"},
      {0, "0.9", "0.9"},           {0, "100", "100"},
      {1, "456.78", "456.78"},     {1, "350.5", "350.5"},
      {2, "1,234.56", "1,234.56"}, {2, "0.07", "0.07"},
      {3, "12.34", "12.340"},      {4, "999999999999.99", "999,999,999,999.9900"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString() + " at " + std::to_string(c.decimals));
    settings::AmountDecimals = c.decimals;
    const int id = EnterBill(c.typed);
    ASSERT_GT(id, 3);
    QString typed = c.typed;
    typed.remove(',');
    // Stored as typed, to the last bit, with the capital text of those cents.
    EXPECT_EQ(Rows(QString("select t_amt=%1 from ss_sale where saleid=%2").arg(typed).arg(id)),
              QStringList{"1"});
    const QStringList stored = AmountOf("ss_sale", "saleid", id);
    const QString settled = Settled(1);

    // Opened and saved with only the remark changed: no byte of the amount moves.
    auto edit = OpenBill(id);
    EXPECT_EQ(edit->BillFrame->Edit4->text(), c.shown);
    edit->BillFrame->Edit2->setEditText("看过");
    SaveBill(edit->BillFrame, edit.get());
    EXPECT_EQ(edit->BillSaved, 1);
    EXPECT_EQ(AmountOf("ss_sale", "saleid", id), stored);
    EXPECT_EQ(Settled(1), settled);
    EXPECT_EQ(Rows(QString("select m_remark from ss_sale where saleid=%1").arg(id)), QStringList{"看过"});
  }
}

// A typed amount, once the operator leaves the box, reads as the stored bill
// and the invoice form show one: in the display format, the amount unrounded.
TEST_F(BillAmountTest, TheNewBillShowsItsAmountInTheFormatTheEditWindowShows) {
  settings::AmountDecimals = 2;
  shell::NewBillType = 0;
  auto add = std::make_unique<bills::TFrm_AA_ModalAdd1>();
  add->show();
  ASSERT_TRUE(WaitFor([&] { return add->ActiveWorkers() == 0 && !add->BillFrame->Edit1->text().isEmpty(); }));
  QLineEdit* box = add->BillFrame->Edit4;
  box->setText("1234.5");
  emit box->editingFinished();
  EXPECT_EQ(box->text(), "1,234.50");
  box->setText("12.345");  // refused at the save, so it stays as typed
  emit box->editingFinished();
  EXPECT_EQ(box->text(), "12.345");
  // No places for cents in the format: the box still shows the cents it keeps,
  // beside their capital text.
  settings::AmountDecimals = 0;
  box->setText("12.34");
  emit box->editingFinished();
  EXPECT_EQ(box->text(), "12.34");
  EXPECT_EQ(add->BillFrame->Edit_Cn->text(), "壹拾贰元叁角肆分");
  // With BILL_SCREENSHOTS set to a folder, the bill is grabbed there at the sizes of the small screens.
  if (const QString folder = qEnvironmentVariable("BILL_SCREENSHOTS"); !folder.isEmpty()) {
    for (const QSize size : {QSize(1350, 600), QSize(1010, 480)}) {
      add->resize(size);
      QTest::qWait(100);
      add->grab().save(QStringLiteral("%1/amount_%2.png").arg(folder).arg(size.width()));
    }
  }
  settings::AmountDecimals = 2;
  add.reset();
  const int id = EnterBill("3000");
  EXPECT_EQ(OpenBill(id)->BillFrame->Edit4->text(), "3,000.00");
}

// 系统设置 saved while a new bill is open: the open frame shows amounts with
// the new decimals and saves its code by the new numbering rule, unless the
// operator typed a code of their own.
TEST_F(BillAmountTest, AnOpenBillTakesSettingsSavedMeanwhile) {
  settings::AmountDecimals = 2;
  shell::NewBillType = 0;
  for (const bool ownCode : {false, true}) {
    SCOPED_TRACE(ownCode);
    Exec({"update xt_billconfig set billmark='SR' where billconfigid=4"});
    auto add = std::make_unique<bills::TFrm_AA_ModalAdd1>();
    add->show();
    ASSERT_TRUE(
        WaitFor([&] { return add->ActiveWorkers() == 0 && !add->BillFrame->Edit1->text().isEmpty(); }));
    bills::TFrm_SS_SaleInfo1* frame = add->BillFrame;
    ASSERT_TRUE(frame->Edit1->text().startsWith("SR")) << frame->Edit1->text().toStdString();
    Exec({"update xt_billconfig set billmark='SK' where billconfigid=4"});
    settings::AmountDecimals = 0;
    if (ownCode) frame->Edit1->setText("MY-001");
    frame->Edit4->setText("1234.4");
    emit frame->Edit4->editingFinished();
    EXPECT_EQ(frame->Edit4->text(), "1,234.4") << "the box shows the amount it keeps";
    frame->Box_JSFS->SetText("销售收入");
    frame->Box_JSZH->SetText("现金");
    // The code shown is not the code saved: the operator is told the one the bill carries.
    if (!ownCode) {
      Prompts().ExpectInfo(QStringLiteral("单据已保存，单据编号为【SK-20240305-0001】，不是开单时显示的【") +
                           frame->Edit1->text() + QStringLiteral("】（编号规则已更改或该编号已被使用）！"));
    }
    SaveBill(frame, add.get());
    const QString code =
        Rows("select billcode from ss_sale where saleid=(select max(saleid) from ss_sale)").value(0);
    EXPECT_TRUE(ownCode ? code == "MY-001" : code.startsWith("SK")) << code.toStdString();
    settings::AmountDecimals = 2;
  }
}

TEST_F(BillAmountTest, AmountsThatCannotBeKeptAreRefusedAtEveryDecimalsSetting) {
  const QStringList before = Rows("select saleid,t_amt from ss_sale order by saleid");
  for (int decimals = 0; decimals <= 4; ++decimals) {
    SCOPED_TRACE(decimals);
    settings::AmountDecimals = decimals;
    Prompts().ExpectInfo("收入金额最多只能有两位小数，请重新输入！");
    EnterBill("12.345", false);
    Prompts().ExpectInfo("收入金额超出范围（不能超过999,999,999,999.99），请重新输入！");
    EnterBill("999999999999999999", false);
    Prompts().ExpectInfo("收入金额不是有效的金额，请重新输入！");
    EnterBill("1,23", false);
    // A stored bill typed over is refused the same way, and keeps what it had.
    auto edit = OpenBill(1);
    edit->BillFrame->Edit4->setText("500.001");
    Prompts().ExpectInfo("收入金额最多只能有两位小数，请重新输入！");
    edit->BillFrame->BitBtn1->click();
    EXPECT_EQ(edit->BillSaved, 0);
  }
  EXPECT_EQ(Rows("select saleid,t_amt from ss_sale order by saleid"), before);
}

// The shown "0.00" of a new bill or invoice gives way to what is typed,
// wherever the focus came to it: at the open, after a save, by a click at
// its start.
TEST_F(BillAmountTest, TypedDigitsTakeThePlaceOfTheShownZero) {
  auto typeInto = [](QLineEdit* box, bool clickAtStart) {
    EXPECT_EQ(box->text(), "0.00");
    if (clickAtStart) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
    QTest::keyClicks(box, "1234.56");
    EXPECT_EQ(box->text(), "1234.56");
  };
  auto window = OpenAdd(0);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  for (const bool click : {false, false, true}) {
    SCOPED_TRACE(click ? "bill, clicked" : "bill");
    typeInto(frame->Edit4, click);
    frame->Box_JSFS->SetText("销售收入");
    frame->Box_JSZH->SetText("现金");
    QSignalSpy shown(frame, &bills::TFrm_SS_SaleInfo1::BillShown);
    frame->BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && window->ActiveWorkers() == 0; }));
  }
  EXPECT_EQ(Rows("select count(*) from ss_sale where t_amt=1234.56"), QStringList{"3"});

  auto dialog = OpenInvoice(0, 0, 0, 0);
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "invoice, clicked" : "invoice");
    typeInto(dialog->Edit4, click);
    dialog->Box_Company->SetText("甲公司");
    dialog->Box_Company->SetTag(1);
    dialog->Box_Invoice->SetText("专用发票");
    Save(dialog.get());
    ASSERT_TRUE(WaitFor([&] { return dialog->ActiveWorkers() == 0 && dialog->Edit4->text() == "0.00"; }));
  }
  EXPECT_EQ(Rows("select count(*) from ss_invoicebill where t_amt=1234.56"), QStringList{"2"});
}

TEST_F(BillAmountTest, AnInvoiceKeepsItsAmountAsTypedAndThroughAnUnchangedSave) {
  const Case cases[] = {
      {0, "100.13", "100.13"}, {1, "99.56", "99.56"}, {2, "100.126", ""},
      {3, "12.34", "12.340"},  {4, "5", "5.0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString() + " at " + std::to_string(c.decimals));
    settings::AmountDecimals = c.decimals;
    auto dialog = OpenInvoice(0, 0, 0, 0);
    dialog->Edit4->setText(c.typed);
    emit dialog->Edit4->editingFinished();
    dialog->Box_Company->SetText("甲公司");
    dialog->Box_Company->SetTag(1);
    dialog->Box_Invoice->SetText("专用发票");
    if (c.shown.isEmpty()) {
      // A third decimal stays as typed in the box and is refused; nothing saved.
      EXPECT_EQ(dialog->Edit4->text(), c.typed);
      Prompts().ExpectInfo("发票金额最多只能有两位小数，请重新输入！");
      dialog->BitBtn1->click();
      EXPECT_EQ(dialog->InvoiceBillId, 0);
      continue;
    }
    // Out of typing the box shows the display format; the typed amount is what is saved.
    EXPECT_EQ(dialog->Edit4->text(), c.shown);
    const QString before = Rows("select max(invoicebillid) from ss_invoicebill").value(0);
    Save(dialog.get());
    const int id = Rows("select max(invoicebillid) from ss_invoicebill").value(0).toInt();
    ASSERT_NE(QString::number(id), before);
    EXPECT_EQ(Rows(QString("select t_amt=%1,wj_amt=%1 from ss_invoicebill where invoicebillid=%2")
                       .arg(c.typed)
                       .arg(id)),
              QStringList{"1|1"});
    const QStringList stored = AmountOf("ss_invoicebill", "invoicebillid", id);

    auto edit = OpenInvoice(id, 1, 0, 0);
    EXPECT_EQ(edit->Edit4->text(), c.shown);
    emit edit->Edit4->editingFinished();  // leaving the box unchanged changes nothing either
    edit->Edit2->setText("看过");
    Save(edit.get());
    EXPECT_EQ(edit->BillSaved, 1);
    EXPECT_EQ(AmountOf("ss_invoicebill", "invoicebillid", id), stored);
    EXPECT_EQ(
        Rows(QString("select wj_amt=t_amt,m_remark from ss_invoicebill where invoicebillid=%1").arg(id)),
        QStringList{"1|看过"});
  }
  settings::AmountDecimals = 2;
  auto dialog = OpenInvoice(0, 0, 0, 0);
  dialog->Edit4->setText("999999999999999999");
  emit dialog->Edit4->editingFinished();
  Prompts().ExpectInfo("发票金额超出范围（不能超过999,999,999,999.99），请重新输入！");
  dialog->BitBtn1->click();
}

}  // namespace
}  // namespace billtest
