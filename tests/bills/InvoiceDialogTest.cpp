// The invoice dialog runs offscreen over a real data file: registering issued
// and received invoices one after another, its refusals, and the guards of a
// saved invoice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "InvoiceFixture.h"
#include "bills/TFrm_SS_InvoiceInfo1.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/ui/DateSectionKeys.h"
#include "platform/ui/PopupEdit.h"
#include "records/BillCode.h"
#include "settings/SettingsValues.h"

namespace billtest {
namespace {

using InvoiceDialogTest = InvoiceTest;

void Fill(bills::TFrm_SS_InvoiceInfo1* dialog, const QString& amount, const QString& remark) {
  dialog->Edit4->setText(amount);
  dialog->Box_Company->SetText("甲公司");
  dialog->Box_Company->SetTag(1);
  dialog->Box_Invoice->SetText("专用发票");
  dialog->Edit14->setText("NO-9'01");
  dialog->Edit2->setText(remark);
}

TEST_F(InvoiceDialogTest, NewInvoicesAreSavedOneAfterAnother) {
  struct Case {
    int kind;
    const char* caption;
    const char* title;
    const char* prefix;
  };
  const QString hostile = "'); delete from ss_invoicebill;-- 100%_";
  int expectedId = 4;
  for (const Case& c : {Case{0, "开票登记", "开票单", "KP-"}, Case{1, "收票登记", "收票单", "SP-"}}) {
    SCOPED_TRACE(c.caption);
    auto dialog = OpenInvoice(0, 0, 0, c.kind);
    EXPECT_EQ(dialog->windowTitle(), c.caption);
    EXPECT_EQ(dialog->LB_BillTitle->text(), c.title);
    EXPECT_EQ(dialog->Edit4->text(), "0.00");
    EXPECT_EQ(dialog->EditOP->text(), "管理员");
    EXPECT_EQ(dialog->DateTimePicker2->date(), QDate(2024, 3, 5));
    const QString proposed = dialog->Edit1->text();
    EXPECT_TRUE(proposed.startsWith(c.prefix)) << proposed.toStdString();
    EXPECT_FALSE(dialog->SpdBillCnt->isHidden());
    Fill(dialog.get(), "1,234.5", hostile);
    if (c.kind == 0) Shot(dialog.get(), "invoice_dialog", false);
    Save(dialog.get());

    EXPECT_EQ(
        Rows(QString("select billcode,billtype,t_amt,wj_amt,cnamt,company_name,companyid,fplb_no,m_remark,"
                     "op_name,billstate from ss_invoicebill where invoicebillid=%1")
                 .arg(expectedId)),
        QStringList{proposed + "|" + QString::number(c.kind) +
                    "|1234.5|1234.5|壹仟贰佰叁拾肆元伍角|甲公司|1|"
                    "NO-9'01|" +
                    hostile + "|管理员|0"});
    EXPECT_EQ(Rows(QString("select billcode,logflag from xt_log where billid=%1").arg(expectedId)),
              QStringList{proposed + "|1"});
    // The dialog stays open on the next new invoice.
    EXPECT_TRUE(WaitFor([&] { return dialog->Edit1->text() != proposed && dialog->ActiveWorkers() == 0; }));
    EXPECT_EQ(dialog->InvoiceBillId, 0);
    EXPECT_EQ(dialog->BillSaved, 0);
    EXPECT_EQ(dialog->Edit4->text(), "0.00");
    EXPECT_TRUE(dialog->Edit2->text().isEmpty());
    EXPECT_TRUE(dialog->Box_Company->Text().isEmpty());
    ++expectedId;
  }
  // The hostile remark is found exactly by the search text it holds.
  EXPECT_EQ(Rows("select count(*) from ss_invoicebill where m_remark like '%''); delete from%'"),
            QStringList{"2"});
  EXPECT_EQ(Rows("select count(*) from ss_invoicebill"), QStringList{"5"});
}

// A second click on 保存 that comes as the save ends, before the next new
// invoice is on screen, saves nothing: 保存 is enabled again once that invoice
// is shown, with its proposed code.
TEST_F(InvoiceDialogTest, ASecondClickWhileTheNextInvoiceLoadsSavesNothing) {
  auto dialog = OpenInvoice(0, 0, 0, 0);
  const QString proposed = dialog->Edit1->text();
  Fill(dialog.get(), "777.77", "once");
  // The second click lands right after the save's reply (queued behind it,
  // ahead of anything the next invoice's loading posts).
  bool enabledMeanwhile = true;
  QObject::connect(
      dialog.get(), &bills::TFrm_SS_InvoiceInfo1::SaveFinished, dialog.get(),
      [&] {
        enabledMeanwhile = dialog->BitBtn1->isEnabled();
        dialog->BitBtn1->click();
      },
      Qt::QueuedConnection);
  QSignalSpy shown(dialog.get(), &bills::TFrm_SS_InvoiceInfo1::InvoiceShown);
  dialog->BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && dialog->ActiveWorkers() == 0; }));
  EXPECT_FALSE(enabledMeanwhile);
  EXPECT_EQ(Rows("select billcode,t_amt,m_remark from ss_invoicebill where invoicebillid>3"),
            QStringList{proposed + "|777.77|once"});
  EXPECT_TRUE(dialog->BitBtn1->isEnabled());
  EXPECT_NE(dialog->Edit1->text(), proposed);
}

// A code another invoice took meanwhile is told in a box. A click that
// reaches the dialog while the box is shown meets a disabled 保存: the invoice
// is saved once.
TEST_F(InvoiceDialogTest, ASecondClickWhileTheStoredCodeIsToldSavesNothing) {
  auto dialog = OpenInvoice(0, 0, 0, 0);
  const QString proposed = dialog->Edit1->text();
  Exec({"insert into ss_invoicebill(invoicebillid,billtype,billcode,billdate,t_amt,billstate) values(9,0,'" +
        proposed + "','2024-03-05',1,0)"});
  const QString stored = records::FetchNextBillCode(records::kBillConfigIssuedInvoice);
  Fill(dialog.get(), "777.77", "once");
  BoxLoopScope box;
  bool enabledAtBox = true;
  box->whileShown = [&] {
    enabledAtBox = dialog->BitBtn1->isEnabled();
    dialog->BitBtn1->click();
  };
  box->ExpectInfo("单据已保存，单据编号为【" + stored + "】，不是开单时显示的【" + proposed +
                  "】（编号规则已更改或该编号已被使用）！");
  QSignalSpy shown(dialog.get(), &bills::TFrm_SS_InvoiceInfo1::InvoiceShown);
  dialog->BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && dialog->ActiveWorkers() == 0; }));
  EXPECT_FALSE(enabledAtBox);
  EXPECT_EQ(Rows("select billcode from ss_invoicebill where m_remark='once'"), QStringList{stored});
}

// An invoice put on screen before midnight and saved after it is saved for
// the day the operator says: 否 keeps the day it was opened on, dates and code.
TEST_F(InvoiceDialogTest, AnInvoiceOpenedBeforeMidnightKeepsItsDayWhenTheOperatorSaysSo) {
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(23, 58)));
  auto dialog = OpenInvoice(0, 0, 0, 0);
  const QString proposed = dialog->Edit1->text();
  Fill(dialog.get(), "55", "午夜");
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 6), QTime(0, 2)));
  Prompts().ExpectQuestion("本单开单时是2024-03-05，现在已是2024-03-06，是否把本单的日期和编号改为今天？",
                           plat::ui::Answer::No);
  Save(dialog.get());
  EXPECT_EQ(Rows("select billcode,billdate,actdate from ss_invoicebill where m_remark='午夜'"),
            QStringList{proposed + "|2024-03-05|2024-03-05"});
}

TEST_F(InvoiceDialogTest, RefusalsAndAFailedSaveKeepTheEnteredInvoice) {
  auto dialog = OpenInvoice(0, 0, 0, 0);
  dialog->Edit4->setText("-5");
  dialog->Box_Invoice->SetText(QString());
  // Each refusal puts the focus on the field it names.
  const auto focusedIn = [&](QWidget* field) {
    const QWidget* focus = dialog->focusWidget();
    return focus != nullptr && (focus == field || field->isAncestorOf(focus));
  };
  dialog->BitBtn3->setFocus();
  Prompts().ExpectInfo("往来单位不能为空，请重新选择！");
  dialog->BitBtn1->click();
  EXPECT_TRUE(focusedIn(dialog->Box_Company));
  dialog->Box_Company->SetText("乙公司");  // typed, no pick
  Prompts().ExpectInfo("发票金额不能为负数！");
  dialog->BitBtn1->click();
  EXPECT_TRUE(focusedIn(dialog->Edit4));
  settings::AllowNegativeAmount = true;
  Prompts().ExpectInfo("发票类别不能为空，请重新选择！");
  dialog->BitBtn1->click();
  EXPECT_TRUE(focusedIn(dialog->Box_Invoice));

  dialog->Box_Invoice->SetText("普通发票");
  dialog->Edit2->setText("keep me");
  Exec(
      {"create trigger failinvoice before insert on ss_invoicebill begin select raise(abort,'disk full'); "
       "end"});
  Prompts().ExpectInfo("保存失败！");
  Save(dialog.get());
  EXPECT_EQ(dialog->Edit2->text(), "keep me");
  EXPECT_EQ(dialog->Edit4->text(), "-5");
  EXPECT_EQ(dialog->InvoiceBillId, 0);
  EXPECT_TRUE(dialog->BitBtn1->isEnabled());
  EXPECT_EQ(Rows("select count(*) from ss_invoicebill"), QStringList{"3"});
  EXPECT_TRUE(Rows("select count(*) from aa_company where name='乙公司'") == QStringList{"0"});

  // Saved once the fault is gone: a typed counterparty is created by the engine.
  Exec({"drop trigger failinvoice"});
  Save(dialog.get());
  EXPECT_EQ(Rows("select t_amt,company_name,companyid>1 from ss_invoicebill where invoicebillid=4"),
            QStringList{"-5|乙公司|1"});

  // Without the right to add, the refusal comes before any check.
  core::CurrentRightLevel = core::kRightLevelOther;
  core::CurrentRightCodes = "0102704";
  Prompts().ExpectInfo(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
      "开票登记中添加【新增】权限！");
  dialog->BitBtn1->click();
  // The change right alone lets a saved invoice be saved.
  auto edit = OpenInvoice(1, 1, 0, 0);
  edit->Edit2->setText("changed");
  Save(edit.get());
  EXPECT_EQ(edit->BillSaved, 1);
}

TEST_F(InvoiceDialogTest, ASavedInvoiceOpensWithItsGuards) {
  // Nothing changed: saved as well, nothing written.
  auto same = OpenInvoice(3, 1, 0, 1);
  EXPECT_EQ(same->windowTitle(), "收票登记");
  Save(same.get());
  EXPECT_EQ(same->BillSaved, 1);
  EXPECT_EQ(Rows("select count(*) from xt_log where billid=3"), QStringList{"0"});

  // A counterparty renamed since shows, and is saved, under its current name.
  Exec({"update aa_company set name='甲公司（新）' where companyid=1"});
  auto edit = OpenInvoice(1, 1, 0, 0);
  EXPECT_EQ(edit->windowTitle(), "开票登记");
  EXPECT_EQ(edit->Edit1->text(), "KP-001");
  EXPECT_EQ(edit->Edit4->text(), "1,000.00");
  EXPECT_EQ(edit->Box_Company->Text(), "甲公司（新）") << "the counterparty's current name";
  EXPECT_EQ(edit->Edit14->text(), "NO-8801");
  EXPECT_EQ(edit->DateTimePicker2->date(), QDate(2024, 3, 1));
  EXPECT_TRUE(edit->SpdBillCnt->isHidden());
  EXPECT_TRUE(edit->BitBtn1->isEnabled());
  edit->Edit4->setText("1200");
  Save(edit.get());
  EXPECT_EQ(edit->BillSaved, 1);
  EXPECT_EQ(Rows("select t_amt,wj_amt,company_name,q1 from ss_invoicebill where invoicebillid=1"),
            QStringList{"1200|1200|甲公司（新）|1"});

  struct Guard {
    const char* name;
    int id;
    int viewOnly;
    QString before;
  };
  const Guard guards[] = {
      {"voided", 2, 0, ""},
      {"partly settled", 3, 0, "update ss_invoicebill set yj_amt=50,wj_amt=150 where invoicebillid=3"},
      {"for reading", 1, 1, ""},
  };
  for (const Guard& g : guards) {
    SCOPED_TRACE(g.name);
    if (!g.before.isEmpty()) Exec({g.before});
    auto dialog = OpenInvoice(g.id, 1, g.viewOnly, 0);
    EXPECT_FALSE(dialog->BitBtn1->isEnabled());
    EXPECT_FALSE(dialog->Edit1->text().isEmpty());
  }

  // Gone since the list showed it: reported, nothing may be saved.
  Prompts().ExpectInfo("单据状态已改变或已删除！");
  auto gone = OpenInvoice(99, 1, 0, 0);
  EXPECT_FALSE(gone->BitBtn1->isEnabled());

  // Settled by a bill while open: the change is refused, the unsettled amount kept.
  auto open = OpenInvoice(1, 1, 0, 0);
  ASSERT_TRUE(open->BitBtn1->isEnabled());
  Exec({"update ss_invoicebill set yj_amt=100,wj_amt=1100 where invoicebillid=1"});
  open->Edit4->setText("5000");
  Prompts().ExpectInfo("单据状态已改变或已删除！");
  Save(open.get());
  EXPECT_EQ(open->BillSaved, 0);
  EXPECT_EQ(Rows("select t_amt,wj_amt from ss_invoicebill where invoicebillid=1"), QStringList{"1200|1100"});
}

// A cashier types the invoice date part by part: the day typed after the
// month's Tab is the day stored (not the day the box had, 2026-11-19). The
// dialog goes with the focus in its amount box, which it reformats as it loses it.
TEST_F(InvoiceDialogTest, AnInvoiceDateTypedPartByPartIsTheDateStored) {
  plat::ui::DateSectionKeys::Install(*qApp);
  for (const char* keys : {"2026\t11\t18\t", "2026-11-18\t", "20261118\t"}) {
    SCOPED_TRACE(keys);
    auto dialog = OpenInvoice(0, 0, 0, 0);
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    Fill(dialog.get(), "50", "dated by keys");
    dialog->DateTimePicker2->setDate(QDate(2026, 1, 19));
    dialog->DateTimePicker2->setFocus();
    dialog->DateTimePicker2->setSelectedSection(QDateTimeEdit::YearSection);
    for (const char* k = keys; *k != '\0'; ++k) {
      if (*k == '\t') {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      } else {
        QTest::keyClicks(QApplication::focusWidget(), QString(QChar::fromLatin1(*k)));
      }
    }
    EXPECT_NE(QApplication::focusWidget(), dialog->DateTimePicker2) << "the last Tab leaves the box";
    const QString code = dialog->Edit1->text();
    Save(dialog.get());
    EXPECT_EQ(Rows("select substr(actdate,1,10) from ss_invoicebill where billcode='" + code + "'"),
              QStringList{"2026-11-18"});
  }
}

TEST_F(InvoiceDialogTest, EnterWalksTheFieldsToSaveOrExit) {
  settings::AllowEditBillDate = false;
  settings::AllowEditBillCode = false;
  auto dialog = OpenInvoice(0, 0, 0, 0);
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  EXPECT_FALSE(dialog->DateTimePicker1->isEnabled());
  EXPECT_TRUE(dialog->Edit1->isReadOnly());
  QWidget* const expected[] = {dialog->Edit1,
                               dialog->EditOP,
                               dialog->Box_Company->Edit(),
                               dialog->DateTimePicker2,
                               dialog->Box_JBR->Edit(),
                               dialog->Box_Invoice->Edit(),
                               dialog->Edit14,
                               dialog->Box_Department->Edit(),
                               dialog->Edit2,
                               dialog->BitBtn1};
  QWidget* at = dialog->Edit4;
  for (QWidget* next : expected) {
    QTest::keyClick(at, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    at = next;
  }
  auto readOnly = OpenInvoice(1, 1, 1, 0);
  readOnly->show();
  readOnly->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(readOnly.get()));
  QTest::keyClick(readOnly->Edit2, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), readOnly->BitBtn3);
}

}  // namespace
}  // namespace billtest
