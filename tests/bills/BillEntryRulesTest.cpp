// One rule for a bill, whoever enters it: the bill window's save checks and
// the workbook import refuse the same bills with the same messages; and a
// counterparty typed by name is offered the names it may mean and announced
// as new before the save creates it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "BillFixture.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/sheet/SheetSource.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "records/BillCode.h"
#include "records/SaleBillCheck.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"
#include "tools/ImportRun.h"

namespace billtest {
namespace {

// Typed as the keyboard types it, one character a key press (Chinese text included).
void TypeText(QLineEdit* edit, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

class BillEntryRulesTest : public BillTest {
 protected:
  void TearDown() override {
    settings::AllowNegativeAmount = false;
    settings::InputCompanyName = false;
    BillTest::TearDown();
  }
  // An income bill window whose 往来单位 takes a typed name, once the names in use are offered.
  std::unique_ptr<bills::TFrm_AA_ModalAdd1> OpenTypingNames() {
    settings::InputCompanyName = true;
    auto window = OpenAdd(0);
    QLineEdit* edit = window->BillFrame->Box_Company->Edit();
    EXPECT_TRUE(WaitFor([&] { return edit->completer() != nullptr && window->ActiveWorkers() == 0; }));
    return window;
  }
  // Saves what the frame holds; the reply the frame answered ("" saved).
  static void Save(bills::TFrm_SS_SaleInfo1* frame, plat::ui::WorkerHost* host) {
    QSignalSpy done(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
    frame->BitBtn1->click();
    EXPECT_TRUE(WaitFor([&] { return done.count() > 0 && host->ActiveWorkers() == 0; }));
  }
  // Imports one expense bill row; its failure reason, "" when imported.
  QString ImportExpense(const QString& amount, bool refund, const QString& category, const QString& account) {
    plat::exporter::Biff8Workbook book;
    const int plain = book.AddStyle({});
    const int sheet = book.AddSheet(QStringLiteral("支出"));
    const QStringList header = {"支出金额", "退款标志", "支出类别", "支出账户"};
    const QStringList row = {amount, refund ? QStringLiteral("是") : QString(), category, account};
    for (int c = 0; c < header.size(); ++c) {
      book.WriteText(sheet, 0, c, header[c], plain);
      if (!row[c].isEmpty()) book.WriteText(sheet, 1, c, row[c], plain);
    }
    const QString path = m_dir.filePath(QStringLiteral("one.xls"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(book.FileBytes());
    file.close();
    auto source = plat::sheet::SheetSource::Open(path);
    source->SelectSheet(QStringLiteral("支出"));
    tools::ImportContext context;
    tools::PrepareImportContext(context, tools::kImportExpenseBills,
                                tools::BuildImportMap(tools::kImportExpenseBills, source->ColumnNames()));
    QString reason = QStringLiteral("<not reported>");
    tools::ImportRunHooks hooks;
    hooks.result = [&](bool failed, int, const QString& why) { reason = failed ? why : QString(); };
    tools::ImportSheetRows(context, *source, hooks);
    return reason;
  }
  QTemporaryDir m_dir;
};

TEST_F(BillEntryRulesTest, TheWindowAndTheImportRefuseTheSameBillsWithTheSameMessages) {
  struct Case {
    const char* name;
    const char* amount;
    bool refund;
    const char* category;
    const char* account;
    bool allowNegative;
    const char* message;  // "" accepted
    const char* focused;  // the field a refusal puts the focus on
  };
  const Case cases[] = {
      {"negative, negatives off", "-50", false, "办公费", "现金", false, "支出金额不能为负数！", "Edit4"},
      {"negative, negatives on", "-50", false, "办公费", "现金", true, "", ""},
      {"refund of 0", "0", true, "办公费", "现金", true, "勾选退款标志时，支出金额必须为负数！", "Edit4"},
      {"refund of a positive amount", "8", true, "办公费", "现金", false,
       "勾选退款标志时，支出金额必须为负数！", "Edit4"},
      {"refund, negatives off", "-8", true, "办公费", "现金", false, "", ""},
      {"no category", "8", false, "", "现金", false, "支出类别不能为空，请重新选择！", "Box_JSFS"},
      {"no account", "8", false, "办公费", "", false, "支出账户不能为空，请重新选择！", "Box_JSZH"},
      {"zero", "0", false, "办公费", "现金", false, "", ""},
  };
  auto window = OpenAdd(1);
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings::AllowNegativeAmount = c.allowNegative;
    const QString message = QString::fromUtf8(c.message);
    frame->Edit4->setText(QString::fromUtf8(c.amount));
    frame->CB_Useflag->setChecked(c.refund);
    frame->Box_JSFS->SetText(QString::fromUtf8(c.category));
    frame->Box_JSZH->SetText(QString::fromUtf8(c.account));
    const QStringList before = Rows("select count(*) from ss_sale");
    if (message.isEmpty()) {
      // A bill of 0 is saved once the operator says so; the import takes it as it is.
      if (QString::fromUtf8(c.amount) == "0")
        Prompts().ExpectQuestionDefaultNo(QStringLiteral("支出金额为0，是否仍要保存？"),
                                          plat::ui::Answer::Yes);
      // The import below took the code the window showed: the save says which code the bill got.
      const QString shown = frame->Edit1->text();
      if (Rows("select count(*) from ss_sale where billcode='" + shown + "'") != QStringList{"0"}) {
        Prompts().ExpectInfo(QStringLiteral("单据已保存，单据编号为【") + records::FetchNextBillCode(5) +
                             QStringLiteral("】，不是开单时显示的【") + shown +
                             QStringLiteral("】（编号规则已更改或该编号已被使用）！"));
      }
      Save(frame, window.get());
      EXPECT_NE(Rows("select count(*) from ss_sale"), before);
      ASSERT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0; }));
    } else {
      Prompts().ExpectInfo(message);
      frame->BitBtn3->setFocus();  // where the cashier's focus was: elsewhere
      frame->BitBtn1->click();
      EXPECT_EQ(Rows("select count(*) from ss_sale"), before);
      auto* field = frame->findChild<QWidget*>(QString::fromLatin1(c.focused));
      ASSERT_NE(field, nullptr);
      const QWidget* focus = frame->window()->focusWidget();
      EXPECT_TRUE(focus != nullptr && (focus == field || field->isAncestorOf(focus)))
          << (focus != nullptr ? focus->objectName().toStdString() : "no focus");
    }
    EXPECT_EQ(ImportExpense(QString::fromUtf8(c.amount), c.refund, QString::fromUtf8(c.category),
                            QString::fromUtf8(c.account)),
              message);
  }
  // The dates the window's pickers take are those the import takes.
  EXPECT_EQ(frame->DateTimePicker1->minimumDate(), records::FirstBillDate());
  EXPECT_EQ(frame->DateTimePicker2->maximumDate(), records::LastBillDate());
}

TEST_F(BillEntryRulesTest, ATypedCounterpartyIsOfferedTheNamesItMayMeanAndANewOneIsAnnounced) {
  Exec(
      {"insert into aa_company(companyid,name,namecode,tablecode,useflag) "
       "values(8,'北京恒信科技有限公司','BJHX','DW0008',0)",
       "insert into aa_company(companyid,name,namecode,tablecode,useflag) "
       "values(9,'恒信旧户','HXJH','DW0009',1)"});
  auto window = OpenTypingNames();
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  QLineEdit* edit = frame->Box_Company->Edit();
  edit->setFocus();
  TypeText(edit, QStringLiteral("恒信"));
  QCompleter* completer = edit->completer();
  ASSERT_EQ(completer->completionCount(), 1);  // a counterparty out of use is not offered
  EXPECT_EQ(completer->currentCompletion(), QStringLiteral("北京恒信科技有限公司"));

  // A name no counterparty carries: the save says a new one will be made.
  edit->clear();
  TypeText(edit, QStringLiteral("北京恒信"));
  frame->Edit4->setText("100");
  frame->Box_JSFS->SetText("服务收入");
  frame->Box_JSZH->SetText("现金");
  const QString question =
      QStringLiteral("往来单位【北京恒信】是新单位，保存单据时将新建该往来单位，是否继续保存？");
  Prompts().ExpectQuestion(question, plat::ui::Answer::No);
  frame->BitBtn1->click();
  EXPECT_EQ(Rows("select count(*) from aa_company where name='北京恒信'"), QStringList{"0"});
  Prompts().ExpectQuestion(question, plat::ui::Answer::Yes);
  Save(frame, window.get());
  EXPECT_EQ(Rows("select count(*) from aa_company where name='北京恒信'"), QStringList{"1"});

  // A name that is taken is saved without a question.
  ASSERT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0; }));
  edit->setText(QStringLiteral("北京恒信科技有限公司"));
  frame->Edit4->setText("100");
  frame->Box_JSFS->SetText("服务收入");
  frame->Box_JSZH->SetText("现金");
  Save(frame, window.get());
  EXPECT_EQ(Rows("select count(*) from aa_company"), QStringList{"4"});
}

// The exact name of a stopped (停用) counterparty: the save says so and keeps
// the bill for another counterparty; once the counterparty is in use again the
// bill links to it. A name that a counterparty in use carries too links to that one.
TEST_F(BillEntryRulesTest, ATypedNameOfAStoppedCounterpartyIsNeverLinkedSilently) {
  Exec(
      {"insert into aa_company(companyid,name,namecode,tablecode,useflag) "
       "values(9,'恒信旧户','HXJH','DW0009',1)"});
  auto window = OpenTypingNames();
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  QLineEdit* edit = frame->Box_Company->Edit();
  auto enter = [&] {
    edit->clear();
    TypeText(edit, QStringLiteral("恒信旧户"));
    frame->Edit4->setText("100");
    frame->Box_JSFS->SetText("服务收入");
    frame->Box_JSZH->SetText("现金");
  };
  enter();
  Prompts().ExpectInfo(QStringLiteral(
      "往来单位【恒信旧户】已停用，请选择其他往来单位，或在往来单位资料中取消其停用标志后再保存！"));
  frame->BitBtn1->click();
  EXPECT_EQ(Rows("select count(*) from ss_sale"), QStringList{"3"});
  EXPECT_EQ(Rows("select count(*) from aa_company where name='恒信旧户'"), QStringList{"1"});
  EXPECT_EQ(edit->text(), QStringLiteral("恒信旧户")) << "the bill stays for another counterparty";

  Exec({"update aa_company set useflag=0 where companyid=9"});
  Save(frame, window.get());
  EXPECT_EQ(Rows("select companyid from ss_sale where company_name='恒信旧户'"), QStringList{"9"});

  // Stopped under one key, in use under another: the one in use is meant.
  Exec({"update aa_company set useflag=1 where companyid=9",
        "insert into aa_company(companyid,name,namecode,tablecode,useflag) "
        "values(10,'恒信旧户','HXJH','DW0010',0)"});
  ASSERT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0; }));
  enter();
  Save(frame, window.get());
  EXPECT_EQ(Rows("select companyid from ss_sale where company_name='恒信旧户' order by saleid"),
            (QStringList{"9", "10"}));
}

}  // namespace
}  // namespace billtest
