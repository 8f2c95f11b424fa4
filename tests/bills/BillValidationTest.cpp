// The checks of the bill frame's save button and the amount's forms.
#include <gtest/gtest.h>

#include "BillFixture.h"
#include "bills/BillValidation.h"

namespace billtest {
namespace {

using bills::BillCheck;

// Fills in everything but the amount and the two flags so that it passes, which leaves each case
// with one fault. The captions carry the full-width colon of the form's labels; the messages are
// expected without it.
BillCheck Income(double amount, bool refund = false, bool allowNegative = false) {
  BillCheck check;
  check.amount = amount;
  check.refund = refund;
  check.allowNegative = allowNegative;
  check.categoryText = QStringLiteral("销售收入");
  check.accountText = QStringLiteral("现金");
  check.amountCaption = QStringLiteral("收入金额：");
  check.categoryCaption = QStringLiteral("收入类别：");
  check.accountCaption = QStringLiteral("收入账户：");
  return check;
}

// Only the amount caption is switched; category and account keep their income captions, which is
// enough for cases decided by the amount.
BillCheck Expense(double amount, bool allowNegative) {
  BillCheck check = Income(amount, false, allowNegative);
  check.amountCaption = QStringLiteral("支出金额：");
  return check;
}

struct ValidationCase {
  const char* name;
  BillCheck check;
  // Empty when the bill may be saved.
  QString message;
};

TEST(BillValidationTest, MessagesAndTheirOrder) {
  BillCheck noCategoryNoAccount = Income(10);
  noCategoryNoAccount.categoryText.clear();
  noCategoryNoAccount.accountText.clear();
  BillCheck noAccount = Income(10);
  noAccount.accountText.clear();
  BillCheck blanks = Income(10);
  blanks.categoryText = QStringLiteral("  ");
  BillCheck renamed = Income(-1);
  renamed.amountCaption = QStringLiteral("实收金额：");
  // With the refund flag the amount must be below zero, and -100 passes even though allowNegative
  // is false; without the flag, allowNegative decides. If category and account are both empty,
  // only the category is reported.
  const ValidationCase cases[] = {
      {"refund with zero", Income(0, true), QStringLiteral("勾选退款标志时，收入金额必须为负数！")},
      {"refund with positive", Income(5, true), QStringLiteral("勾选退款标志时，收入金额必须为负数！")},
      {"refund negative, negatives off", Income(-100, true), QString()},
      {"expense negative refused", Expense(-5, false), QStringLiteral("支出金额不能为负数！")},
      {"expense negative allowed", Expense(-5, true), QString()},
      {"zero without refund", Income(0), QString()},
      {"category before account", noCategoryNoAccount, QStringLiteral("收入类别不能为空，请重新选择！")},
      {"account empty", noAccount, QStringLiteral("收入账户不能为空，请重新选择！")},
      {"blanks are not empty", blanks, QString()},
      {"operator's caption", renamed, QStringLiteral("实收金额不能为负数！")},
  };
  for (const ValidationCase& c : cases) {
    EXPECT_EQ(bills::ValidateSaleBill(c.check), c.message) << c.name;
  }
}

TEST(BillValidationTest, SaveRightsByModeAndType) {
  // The first argument picks the right, 0 for 【新增】 (ending 03) and 1 for 【修改】 (ending 04). The
  // second is the bill type: 0 is income, and 7 gets the same expense prefix as 1.
  EXPECT_EQ(bills::SaveRightCode(0, 0), "0100903");
  EXPECT_EQ(bills::SaveRightCode(1, 0), "0100904");
  EXPECT_EQ(bills::SaveRightCode(0, 1), "0101103");
  EXPECT_EQ(bills::SaveRightCode(1, 7), "0101104");
  EXPECT_EQ(bills::SaveRefusalText(0, 0),
            "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
            "收入开单中添加【新增】权限！");
  EXPECT_EQ(bills::SaveRefusalText(1, 1),
            "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
            "支出开单中添加【修改】权限！");
}

TEST(BillValidationTest, AmountDisplayForms) {
  // Only sep 1 groups the thousands; 0 and 2 both leave them plain. Decimals of 5 do not mean five
  // places but up to four, without trailing zeros, which is why 12.5 stays "12.5" below.
  const struct {
    int decimals;
    int sep;
    const char* format;
  } formats[] = {{0, 1, "#,##0"},     {2, 1, "#,##0.00"}, {4, 0, "0.0000"},
                 {5, 1, "#,##.####"}, {5, 2, "#.####"},   {2, 2, "0.00"}};
  for (const auto& f : formats) {
    EXPECT_EQ(bills::AmountDisplayFormat(f.decimals, f.sep), f.format) << f.decimals << "/" << f.sep;
  }
  EXPECT_EQ(bills::FormatAmount(1234.5, "#,##0.00"), "1,234.50");
  EXPECT_EQ(bills::FormatAmount(-1234567.25, "#,##0.00"), "-1,234,567.25");
  EXPECT_EQ(bills::FormatAmount(12.5, "#.####"), "12.5");
}

}  // namespace
}  // namespace billtest
