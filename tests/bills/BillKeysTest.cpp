// A new bill typed by keys as a cashier types it: a date typed whole over
// its box, an amount pasted from a spreadsheet, and the next bill's first
// digits typed while the last one is saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "InvoiceFixture.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_SS_InvoiceInfo1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "platform/ui/ButtonEnterKey.h"
#include "platform/ui/DateSectionKeys.h"
#include "platform/ui/PopupEdit.h"

namespace billtest {
namespace {

class BillKeysTest : public InvoiceTest {
 protected:
  void SetUp() override {
    InvoiceTest::SetUp();
    plat::ui::DateSectionKeys::Install(*qApp);
    plat::ui::ButtonEnterKey::Install(*qApp);
  }
  std::unique_ptr<bills::TFrm_AA_ModalAdd1> OpenActive() {
    auto window = OpenAdd(0);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
  }
  static void FillRest(bills::TFrm_SS_SaleInfo1* frame) {
    frame->Box_JSFS->SetText("销售收入");
    frame->Box_JSZH->SetText("现金");
  }
  // Enter on the focused 保存 and then `digits`, all posted before any is handled.
  static void PostSaveAndDigits(QWidget* save, const QString& digits) {
    auto post = [save](Qt::Key key, const QString& text) {
      QCoreApplication::postEvent(save, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
      QCoreApplication::postEvent(save, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    post(Qt::Key_Return, "\r");
    for (const QChar c : digits) post(c == '.' ? Qt::Key_Period : Qt::Key(c.unicode()), c);
  }
  static void SaveAndWait(bills::TFrm_AA_ModalAdd1* window) {
    QSignalSpy shown(window->BillFrame, &bills::TFrm_SS_SaleInfo1::BillShown);
    window->BillFrame->BitBtn1->click();
    EXPECT_TRUE(WaitFor([&] { return shown.count() > 0 && window->ActiveWorkers() == 0; }));
  }
};

// Ctrl+A in 记账日期 (and 开单日期) and a date typed whole: the box shows it
// and the bill is stored with it, the year typed included.
TEST_F(BillKeysTest, ADateTypedOverTheWholeBoxIsTheDateStored) {
  auto window = OpenActive();
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  for (QDateEdit* box : {frame->DateTimePicker1, frame->DateTimePicker2}) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, box == frame->DateTimePicker1 ? "2025-09-30" : "2025-10-14");
  }
  EXPECT_EQ(frame->DateTimePicker1->text(), "2025-09-30");
  EXPECT_EQ(frame->DateTimePicker2->text(), "2025-10-14");
  frame->Edit4->setText("12");
  FillRest(frame);
  const QString code = frame->Edit1->text();
  SaveAndWait(window.get());
  EXPECT_EQ(
      Rows("select substr(billdate,1,10),substr(actdate,1,10) from ss_sale where billcode='" + code + "'"),
      QStringList{"2025-09-30|2025-10-14"});
}

// A copied spreadsheet cell carries its line end, a figure may carry blanks:
// pasted over the shown zero, the box holds the number.
TEST_F(BillKeysTest, AnAmountPastedWithBlanksOrALineEndIsTheNumber) {
  auto window = OpenActive();
  QLineEdit* box = window->BillFrame->Edit4;
  const std::pair<const char*, const char*> pastes[] = {
      {"88.8\n", "88.8"}, {" 88.8", "88.8"}, {"88.8\r\n", "88.8"}, {"1,234.56\t", "1,234.56"}, {"abc", ""}};
  for (const auto& [pasted, shown] : pastes) {
    SCOPED_TRACE(pasted);
    box->setText("0.00");
    box->setFocus();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QString::fromUtf8(shown));
  }
  box->setText("0.00");
  QGuiApplication::clipboard()->setText("88.8\n");
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  FillRest(window->BillFrame);
  const QString code = window->BillFrame->Edit1->text();
  SaveAndWait(window.get());
  EXPECT_EQ(Rows("select t_amt from ss_sale where billcode='" + code + "'"), QStringList{"88.8"});
}

// Enter on 保存 and the next bill's amount typed at once, all in the queue
// before any of it is handled: the bill is saved as it was, and the digits
// typed meanwhile are the next bill's amount, the first one as well.
TEST_F(BillKeysTest, DigitsTypedRightAfterTheSaveAreTheNextBillsAmount) {
  auto window = OpenActive();
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  frame->Edit4->setFocus();
  QTest::keyClicks(frame->Edit4, "500");
  FillRest(frame);
  frame->BitBtn1->setFocus();
  QSignalSpy shown(frame, &bills::TFrm_SS_SaleInfo1::BillShown);
  PostSaveAndDigits(frame->BitBtn1, "874.73");
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && window->ActiveWorkers() == 0; }));
  WaitFor([&] { return frame->Edit4->text() == "874.73"; });
  EXPECT_EQ(Rows("select t_amt from ss_sale where saleid=(select max(saleid) from ss_sale)"),
            QStringList{"500"});
  EXPECT_EQ(frame->Edit4->text(), "874.73");
  FillRest(frame);
  SaveAndWait(window.get());
  EXPECT_EQ(Rows("select t_amt from ss_sale where saleid=(select max(saleid) from ss_sale)"),
            QStringList{"874.73"});
}

// The invoice dialog alike: the digits typed right after 保存 are the next
// invoice's amount.
TEST_F(BillKeysTest, DigitsTypedRightAfterAnInvoiceIsSavedAreTheNextOnesAmount) {
  auto dialog = OpenInvoice(0, 0, 0, 0);
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  dialog->Edit4->setText("300");
  dialog->Box_Company->SetText("甲公司");
  dialog->Box_Company->SetTag(1);
  dialog->Box_Invoice->SetText("专用发票");
  dialog->BitBtn1->setFocus();
  QSignalSpy shown(dialog.get(), &bills::TFrm_SS_InvoiceInfo1::InvoiceShown);
  PostSaveAndDigits(dialog->BitBtn1, "612.5");
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && dialog->ActiveWorkers() == 0; }));
  WaitFor([&] { return dialog->Edit4->text() == "612.5"; });
  EXPECT_EQ(dialog->Edit4->text(), "612.5");
  EXPECT_EQ(Rows("select t_amt from ss_invoicebill where invoicebillid=(select max(invoicebillid) from "
                 "ss_invoicebill)"),
            QStringList{"300"});
}

}  // namespace
}  // namespace billtest
