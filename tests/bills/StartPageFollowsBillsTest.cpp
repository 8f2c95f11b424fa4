// The start page open beside the bill windows: today's counters follow every
// save, void, unvoid and delete of a bill without a click on 系统提醒, and a
// run of saves about once a second.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <atomic>
#include <thread>

#include "BillFixture.h"
#include "bills/BillSaveRequest.h"
#include "bills/BillStatusBatch.h"
#include "bills/BillStatusChange.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "data/UpdateGlobals.h"
#include "platform/ui/PopupEdit.h"
#include "records/SaveEngine.h"
#include "records/SaveReply.h"
#include "records/SaveRequestBuilder.h"
#include "shell/StartPageBrowser.h"
#include "shell/TFrm_XT_Welcome.h"

namespace billtest {
namespace {

class StartPageFollowsBills : public BillTest {
 protected:
  void SetUp() override {
    BillTest::SetUp();
    m_updateUrl = data::UpdateInfoUrl;
    data::UpdateInfoUrl = QStringLiteral("http://127.0.0.1:1/update.json");  // refused at once
    m_page = std::make_unique<shell::TFrm_XT_Welcome>(nullptr);
    ASSERT_TRUE(Settled());
  }
  void TearDown() override {
    EXPECT_TRUE(Settled());
    m_page.reset();
    data::UpdateInfoUrl = m_updateUrl;
    BillTest::TearDown();
  }
  bool Settled() {
    return WaitFor([&] { return !m_page->RefreshRunning() && m_page->ActiveWorkers() == 0; });
  }
  QString Shown() const { return m_page->CppWebBrowser1->document()->toPlainText(); }
  // Waits until the page shows today's income as `amount` over `count` bills.
  bool ShowsIncome(const QString& amount, int count) {
    const QString sum = QStringLiteral("今日收入金额 ") + amount;
    const QString bills = QStringLiteral("今日收入单数 %1 ").arg(count);
    return WaitFor([&] { return Shown().contains(sum) && Shown().contains(bills); });
  }
  void Apply(int operation, int id) {
    ASSERT_EQ(bills::ApplyBillOperation(bills::kDocumentBill, operation, {{0, id}}), QString());
  }

  std::unique_ptr<shell::TFrm_XT_Welcome> m_page;
  QString m_updateUrl;
};

TEST_F(StartPageFollowsBills, CountersFollowEverySaveVoidUnvoidAndDelete) {
  ASSERT_TRUE(ShowsIncome("500.00", 1)) << Shown().toStdString();

  auto window = OpenAdd(0);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  frame->Edit4->setText("12,345.67");
  frame->Box_JSFS->SetText("销售收入");
  frame->Box_JSZH->SetText("现金");
  QSignalSpy saved(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
  frame->BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return saved.count() > 0 && window->ActiveWorkers() == 0; }));
  ASSERT_EQ(Rows("select saleid,t_amt from ss_sale where saleid=4"), QStringList{"4|12345.67"});
  EXPECT_TRUE(ShowsIncome("12,845.67", 2)) << Shown().toStdString();
  EXPECT_TRUE(Shown().contains(QStringLiteral("今日支出金额 80.00"))) << "the expense stays";

  Apply(bills::kOperationVoid, 4);
  EXPECT_TRUE(ShowsIncome("500.00", 1)) << Shown().toStdString();
  Apply(bills::kOperationUnvoid, 4);
  EXPECT_TRUE(ShowsIncome("12,845.67", 2)) << Shown().toStdString();
  Apply(bills::kOperationDelete, 4);
  EXPECT_TRUE(ShowsIncome("500.00", 1)) << Shown().toStdString();
  EXPECT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0; }));
}

// Hundreds of bills saved back to back (as an import saves them) show on the
// page about once a second, not once a bill: the window thread is not kept
// rendering it, and the last bill is counted once the run has ended.
TEST_F(StartPageFollowsBills, ARunOfSavesIsShownAboutOnceASecondAndCountedToTheLast) {
  ASSERT_TRUE(ShowsIncome("500.00", 1)) << Shown().toStdString();
  QSignalSpy shown(m_page->CppWebBrowser1, &QTextBrowser::sourceChanged);
  constexpr int kBills = 300;
  std::atomic<int> saved{0};
  QElapsedTimer run;
  run.start();
  std::thread saver([&saved] {
    bills::BillInput bill;
    bill.billDate = QDate(2024, 3, 5);
    bill.actDate = bill.billDate;
    bill.categoryName = QStringLiteral("销售收入");
    bill.accountName = QStringLiteral("现金");
    bill.amount = 1;
    const bills::InsertLists lists = bills::BillInsertLists(bill, 0, QStringLiteral("管理员"));
    for (int i = 0; i < kBills; ++i) {
      const records::SaveReply reply = records::ExecuteSave(
          records::SaveRequestBuilder::Bill(0).Insert(lists.fields, lists.values, {}).Build());
      if (reply.Saved()) ++saved;
    }
  });
  EXPECT_TRUE(WaitFor([&] { return saved == kBills; }));
  const qint64 elapsed = run.elapsed();
  saver.join();
  ASSERT_EQ(saved, kBills);
  EXPECT_TRUE(ShowsIncome("800.00", kBills + 1)) << Shown().toStdString();
  // One showing as the run began, one a second while it ran, and the last.
  EXPECT_LE(shown.count(), elapsed / 1000 + 3) << elapsed << " ms";
}

}  // namespace
}  // namespace billtest
