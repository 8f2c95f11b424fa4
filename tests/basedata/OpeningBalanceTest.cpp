// The opening balance of a settlement account: reading the typed amount, the
// save with its refusals, and the dialog over the dictionary list.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DictionaryItemFixture.h"
#include "basedata/OpeningBalanceSave.h"
#include "basedata/TFrm_AA_ChargeaccountEdit1.h"
#include "core/QueryToMemTable.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "settings/SettingsValues.h"
#include "ui/common/DisplaySettings.h"

namespace dictionarytest {
namespace {

using basedata::ParseBalanceText;

TEST(OpeningBalanceInput, TypedTextsAndWhatTheyStoreAs) {
  struct Case {
    QString text;
    std::optional<double> value;  // none: refused
    QString sql;
  };
  const QString notNumber = "初始余额不是有效的金额，请重新输入！";
  const Case cases[] = {
      {"650", 650, "650"},
      {" 650.5 ", 650.5, "650.5"},
      {"-300", -300, "-300"},
      {"", 0, "0"},
      {"1,234.50", 1234.5, "1234.5"},
      {"12,345,678", 12345678, "12345678"},
      {"0.125", std::nullopt, ""},  // a third decimal is refused, never rounded
      {"-0.001", std::nullopt, ""},
      {"2.5", 2.5, "2.5"},
      {"-0", 0, "0"},  // no negative zero
      {".5", 0.5, "0.5"},
      {"12,5", std::nullopt, ""},  // a decimal comma is not a separator
      {"1,23", std::nullopt, ""},
      {"abc", std::nullopt, ""},
      {"1e5", std::nullopt, ""},
      {"--5", std::nullopt, ""},
      {"-", std::nullopt, ""},
      {"999999999999.99", 999999999999.99, "999999999999.99"},
      {"1000000000000", std::nullopt, ""},
      {"-1,000,000,000,000", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const basedata::BalanceInput input = ParseBalanceText(c.text);
    // ASSERT, because the next lines dereference the value, which is undefined for an empty
    // optional.
    ASSERT_EQ(input.value.has_value(), c.value.has_value()) << c.text.toStdString();
    if (c.value) {
      EXPECT_DOUBLE_EQ(*input.value, *c.value) << c.text.toStdString();
      // This text check is what proves the -0 case: a comparison of doubles takes -0 and 0 as
      // equal, whereas the SQL text must read 0. It also shows that trailing zeros go, as in
      // 1234.5.
      EXPECT_EQ(basedata::BalanceSqlText(*input.value), c.sql) << c.text.toStdString();
    } else {
      EXPECT_FALSE(input.message.isEmpty()) << c.text.toStdString();
    }
  }
  // The three kinds of refusal have their own messages: not a number, out of range, too many
  // decimals.
  EXPECT_EQ(ParseBalanceText("abc").message, notNumber);
  EXPECT_EQ(ParseBalanceText("1000000000000").message,
            "初始余额超出范围（不能超过999,999,999,999.99），请重新输入！");
  EXPECT_EQ(ParseBalanceText("0.125").message, "初始余额最多只能有两位小数，请重新输入！");
}

TEST(OpeningBalanceInput, DecimalPlacesFollowTheAmountSetting) {
  // 0 to 4 are used as they are. The values outside that range give 4 and not the nearest bound:
  // -1 becomes 4, not 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 4}, {-1, 4}};
  for (const auto& [setting, places] : cases)
    EXPECT_EQ(basedata::BalanceDecimalPlaces(setting), places) << setting;
}

// A dataset and a grid play the dictionary list that the dialog is opened from. The dialog works
// on the account at the dataset's current row. Closed dialogs are kept alive until TearDown, which
// the isVisible checks after a save need.
class OpeningBalanceTest : public DictionaryItemTest {
 protected:
  // The balance is set before the list is loaded, so list and table both hold 500 for account 2.
  // The cursor is left on that account; a test for another one must locate it before calling Open.
  void SetUp() override {
    DictionaryItemTest::SetUp();
    Exec({"update aa_chargeaccount set qc_amt=500 where chargeaccountid=2"});
    core::OpenQueryToMemTable(&m_list, "aa_chargeaccount", "*", "chargeaccountid asc", "chargeaccountid", "");
    m_grid.SetDataSet(&m_list);
    m_list.Locate("chargeaccountid", 2);
  }
  // Dialogs wait for their workers and are deleted here, while the list and grid they point to
  // still exist; those members go later, with the fixture. Resetting the settings undoes a changed
  // decimals value for the next test.
  void TearDown() override {
    settings::ResetSettingsValues();
    for (auto* dialog : m_dialogs) {
      EXPECT_TRUE(WaitFor([dialog] { return dialog->ActiveWorkers() == 0; }));
      delete dialog;
    }
    DictionaryItemTest::TearDown();
  }
  // Mode and list are set before show, because opening starts the load that uses them. The dialog
  // is returned once that load has finished.
  basedata::TFrm_AA_ChargeaccountEdit1* Open() {
    auto* dialog = new basedata::TFrm_AA_ChargeaccountEdit1;
    m_dialogs << dialog;
    dialog->EditMode = 1;
    dialog->ListView = &m_grid;
    dialog->show();
    Settle(dialog);
    return dialog;
  }
  void Settle(basedata::TFrm_AA_ChargeaccountEdit1* dialog) {
    ASSERT_TRUE(WaitFor([dialog] { return dialog->ActiveWorkers() == 0; }));
    QCoreApplication::processEvents();
  }
  QStringList Balances() { return Rows("select chargeaccountid,qc_amt from aa_chargeaccount order by 1"); }
  plat::db::MemTable m_list;
  // Declared after m_list and therefore destroyed before it, so the grid never outlives its
  // dataset.
  plat::ui::DataGrid m_grid;
  QList<basedata::TFrm_AA_ChargeaccountEdit1*> m_dialogs;
};

// Walks through the answers of the save: "no" when the amount equals the loaded 500, an empty
// string when stored, and a message when refused. After a successful save the row holds the new
// amount, so the steps depend on their order.
TEST_F(OpeningBalanceTest, SaveAnswers) {
  plat::db::MemTable row;
  core::OpenQueryToMemTable(&row, "aa_chargeaccount", "*", "chargeaccountid asc", "chargeaccountid",
                            "chargeaccountid=2");
  EXPECT_EQ(basedata::SaveOpeningBalance(2, 500, row), "no");
  EXPECT_EQ(basedata::SaveOpeningBalance(2, 650.5, row), QString());
  EXPECT_EQ(Balances(), QStringList({"1,0", "2,650.5"}));
  EXPECT_DOUBLE_EQ(row.FieldByName("qc_amt").AsFloat(), 650.5) << "the stored row is read back";

  Exec({"delete from aa_chargeaccount where chargeaccountid=2"});
  EXPECT_EQ(basedata::SaveOpeningBalance(2, -300, row), "保存失败！该资料不存在！");
  // With this row of negative key in the table, the save for account 1 is refused and its balance
  // stays 0.
  Exec({"insert into aa_chargeaccount(chargeaccountid,name) values (-4,'坏行')"});
  EXPECT_EQ(basedata::SaveOpeningBalance(1, 10, row), "保存失败！该资料已存在！");
  EXPECT_EQ(Rows("select qc_amt from aa_chargeaccount where chargeaccountid=1"), QStringList({"0"}));
  EXPECT_TRUE(LogEntries().isEmpty()) << "refusals are not logged";
}

TEST_F(OpeningBalanceTest, DialogShowsTheAccountAndWritesTheNewBalanceIntoTheList) {
  auto* d = Open();
  EXPECT_EQ(d->windowTitle(), "修改账户初始余额");
  EXPECT_EQ(d->Edit1->text(), "银行存款");
  EXPECT_TRUE(d->Edit1->isReadOnly());
  EXPECT_EQ(d->Edit2->text(), "500.00");
  EXPECT_TRUE(d->Edit2->hasFocus());

  // The separators belong to the typed text alone; 1234.56 is stored. The save runs in a worker,
  // so results are checked after Settle.
  d->Edit2->setText("1,234.56");
  d->BitBtn2->click();
  Settle(d);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(Balances(), QStringList({"1,0", "2,1234.56"}));
  EXPECT_EQ(m_list.RecordCount(), 2) << "the row is rewritten in place";
  // The list's cursor must still be on account 2, or the next line would read another account's
  // balance.
  EXPECT_EQ(m_list.FieldByName("chargeaccountid").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(m_list.FieldByName("qc_amt").AsFloat(), 1234.56);
}

// An account with no opening balance shows "0.00", the caret after it: what
// is typed or pasted takes the zero's place, as in a bill's amount box.
TEST_F(OpeningBalanceTest, TypedOrPastedDigitsTakeThePlaceOfTheShownZero) {
  m_list.Locate("chargeaccountid", 1);
  auto* d = Open();
  d->activateWindow();
  // Simulated keys and the shortcut depend on focus, which needs an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  ASSERT_EQ(d->Edit2->text(), "0.00");
  // Plain insertion at the caret would give 0.0050000; the shown zero has to be replaced by the
  // first digit.
  QTest::keyClicks(d->Edit2, "50000");
  EXPECT_EQ(d->Edit2->text(), "50000");
  d->BitBtn2->click();
  Settle(d);
  EXPECT_EQ(Balances(), QStringList({"1,50000", "2,500"}));

  // Changes the table but not m_list, which still holds the 50000 saved above. That the dialog
  // shows 0.00 again means it reads the account from the database when it opens.
  Exec({"update aa_chargeaccount set qc_amt=0 where chargeaccountid=1"});
  d = Open();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  ASSERT_EQ(d->Edit2->text(), "0.00");
  // The pasted text ends in a line break, which must not stay in the box; the thousands separator
  // does.
  QGuiApplication::clipboard()->setText(QStringLiteral("1,234.56\r\n"));
  QTest::keyClick(d->Edit2, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(d->Edit2->text(), "1,234.56");
  d->BitBtn2->click();
  Settle(d);
  EXPECT_EQ(Balances(), QStringList({"1,1234.56", "2,500"}));
}

// A refusal leaves the dialog open with the typed text, so the operator can correct it. The first
// two are caught while reading the text. The third comes from the save, because the account is
// deleted while the dialog is open.
TEST_F(OpeningBalanceTest, RefusedInputAndFailedSavesKeepTheDialogOpen) {
  auto* d = Open();
  d->Edit2->setText("999999999999999999");
  Prompts().ExpectInfo("初始余额超出范围（不能超过999,999,999,999.99），请重新输入！");
  d->BitBtn2->click();
  Settle(d);
  d->Edit2->setText("12,5");
  Prompts().ExpectInfo("初始余额不是有效的金额，请重新输入！");
  d->BitBtn2->click();
  Settle(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->Edit2->text(), "12,5");

  Exec({"delete from aa_chargeaccount where chargeaccountid=2"});
  d->Edit2->setText("80");
  Prompts().ExpectInfo("保存失败！该资料不存在！");
  d->BitBtn2->click();
  Settle(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->Edit2->text(), "80");
  EXPECT_DOUBLE_EQ(m_list.FieldByName("qc_amt").AsFloat(), 500) << "the list is untouched";
}

// Rounding must stay on the screen. With 0 decimals, 650.56 is shown as 651, yet saving unchanged
// must keep 650.56; a typed 99.5 is shown as 100 and stored as 99.5. The dialog therefore can't
// take the amount from the formatted text.
TEST_F(OpeningBalanceTest, TheDecimalsSettingChangesOnlyWhatIsShown) {
  struct Case {
    int decimals;
    QString shown;       // the stored 650.56
    QString typedShown;  // the typed 99.5 once the box is left
  };
  const Case cases[] = {{0, "651", "100"},
                        {1, "650.6", "99.5"},
                        {2, "650.56", "99.50"},
                        {3, "650.560", "99.500"},
                        {4, "650.5600", "99.5000"}};
  // As the shell does at start: the editors read the display settings through their source.
  ui::SetDisplaySettingsSource([] {
    ui::DisplaySettings values;
    // Read anew at each call, so assigning AmountDecimals in the loop below takes effect without
    // setting the source again.
    values.amountDecimals = settings::AmountDecimals;
    return values;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    settings::AmountDecimals = c.decimals;
    Exec({"update aa_chargeaccount set qc_amt=650.56 where chargeaccountid=2"});
    // The list is loaded again to match the reset balance, and reloading requires the cursor to be
    // put back on account 2.
    core::OpenQueryToMemTable(&m_list, "aa_chargeaccount", "*", "chargeaccountid asc", "chargeaccountid", "");
    m_list.Locate("chargeaccountid", 2);
    // Saved unchanged: the stored balance stays as it is, to the last bit.
    auto* d = Open();
    EXPECT_EQ(d->Edit2->text(), c.shown);
    d->BitBtn2->click();
    Settle(d);
    // SQLite compares the numbers itself and answers 1 for equality, so no text formatting can
    // hide a small difference.
    EXPECT_EQ(Rows("select qc_amt=650.56 from aa_chargeaccount where chargeaccountid=2"), QStringList({"1"}));
    // A third decimal is refused at every setting; a typed amount is stored as typed.
    d = Open();
    d->Edit2->setText("12.345");
    Prompts().ExpectInfo("初始余额最多只能有两位小数，请重新输入！");
    d->BitBtn2->click();
    Settle(d);
    EXPECT_TRUE(d->isVisible());
    d->Edit2->setText("99.5");
    // Formatting happens when the box loses focus. The event is sent directly, so the test needn't
    // move the focus to another control.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(d->Edit2, &out);
    EXPECT_EQ(d->Edit2->text(), c.typedShown);
    d->BitBtn2->click();
    Settle(d);
    EXPECT_EQ(Rows("select qc_amt=99.5 from aa_chargeaccount where chargeaccountid=2"), QStringList({"1"}));
  }
  // The source is global, and TearDown resets just the settings values, so it is removed here.
  ui::SetDisplaySettingsSource({});
}

// The table is renamed away during the load and back before the save, so the database would accept
// the write by then. The save must still fail, because no account was loaded to compare with. The
// log shows both steps: [A_10000] for the load and [A_10002] for the save.
TEST_F(OpeningBalanceTest, FailedLoadFailsTheSaveInsteadOfStoringBlindly) {
  Exec({"alter table aa_chargeaccount rename to aa_chargeaccount_gone"});
  auto* d = Open();
  EXPECT_EQ(d->Edit1->text(), QString());
  Exec({"alter table aa_chargeaccount_gone rename to aa_chargeaccount"});
  d->Edit2->setText("80");
  Prompts().ExpectInfo("保存失败！");
  d->BitBtn2->click();
  Settle(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(Balances(), QStringList({"1,0", "2,500"}));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].contains("[A_10000]"));
  EXPECT_TRUE(log[1].contains("[A_10002]"));
}

// Enter passes the focus from the name to the amount and on to the save button without pressing
// it. Escape then discards the typed 77.
TEST_F(OpeningBalanceTest, EnterMovesOnAndEscapeClosesWithoutSaving) {
  auto* d = Open();
  d->Edit1->setFocus();
  QTest::keyClick(d->Edit1, Qt::Key_Return);
  EXPECT_TRUE(d->Edit2->hasFocus());
  d->Edit2->setText("77");
  QTest::keyClick(d->Edit2, Qt::Key_Return);
  EXPECT_TRUE(d->BitBtn2->hasFocus());
  EXPECT_EQ(Balances(), QStringList({"1,0", "2,500"})) << "Enter does not save";
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(Balances(), QStringList({"1,0", "2,500"}));
}

}  // namespace
}  // namespace dictionarytest
