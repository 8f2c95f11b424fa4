/*
 * Checks who may do what, and the texts shown when an action is refused. The first half puts a
 * level and a comma-separated code list into two globals and asks the rights functions about them;
 * the fixture empties both afterwards, so that no test inherits another's login. The second half
 * needs no login: it pins how a module and an operation combine into a code, and how a refusal
 * text turns that code back into names.
 */
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "support/QtPrinters.h"

namespace {

struct RightsTest : ::testing::Test {
  void TearDown() override {
    core::CurrentRightLevel = QString();
    core::CurrentRightCodes = QString();
  }
};

TEST_F(RightsTest, AdministratorsPassEverythingOthersExactlyTheirCodes) {
  struct Case {
    const char* level;
    const char* codes;
    const char* code;
    bool expected;
  };
  // An administrator passes even with the empty code. At other levels, the empty one included,
  // only a listed code passes, and the empty code matches no element.
  const Case cases[] = {
      {"管理员权限", "", "0100103", true},
      {"管理员权限", "", "", true},
      {"其他权限", "0100102,0100103", "0100102", true},  // first element
      {"其他权限", "0100102,0100103", "0100103", true},  // last element, no trailing comma
      {"其他权限", "0100102,0100103", "0100104", false},
      {"其他权限", "0100102,0100103", "", false},
      {"其他权限", "", "0100102", false},
      {"", "0101008", "0101008", true},
      {"", "0101008", "0101208", false},  // the expense variant of the same command
  };
  for (const Case& c : cases) {
    core::CurrentRightLevel = QString::fromUtf8(c.level);
    core::CurrentRightCodes = QString::fromUtf8(c.codes);
    EXPECT_EQ(core::HasRight(QString::fromUtf8(c.code)), c.expected)
        << c.level << " " << c.codes << " " << c.code;
    EXPECT_EQ(core::IsAdministrator(), QString::fromUtf8(c.level) == core::kRightLevelAdministrator);
  }
}

TEST(RightCatalogueTest, CodesNamesAndRefusals) {
  ASSERT_EQ(core::RightModuleNames.size(), core::kRightModuleCount);
  ASSERT_EQ(core::RightOperationNames.size(), 8);
  // The last two digits are the operation, the digits before them the zero-padded module: module
  // 32 with export, 06, gives 0103206.
  EXPECT_EQ(core::RightCode(1, core::kRightAdd), QStringLiteral("0100103"));
  EXPECT_EQ(core::RightCode(32, core::kRightExport), QStringLiteral("0103206"));
  EXPECT_EQ(core::RightModuleName(10), QStringLiteral("收入查询"));
  EXPECT_EQ(core::RightModuleName(32), QStringLiteral("发票明细账"));
  EXPECT_EQ(core::RightOperationName(core::kRightUnvoid), QStringLiteral("反作废"));

  // Every refusal opens with the same three-line head, so the cases list only the advice that
  // follows it.
  const QString head = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：");
  const std::pair<QString, QString> cases[] = {
      {core::RightRefusalText(QStringLiteral("0100103"), core::kRightAdvicePathBaseData),
       QStringLiteral("请联系管理员在基础数据->员工资料->系统字典中添加【新增】权限！")},
      {core::RightRefusalText(QStringLiteral("0101008"), core::kRightAdvicePathStaff),
       QStringLiteral("请联系管理员在员工目录->员工资料->收入查询中添加【作废】权限！")},
      {core::RightRefusalText(QStringLiteral("0101208"), core::kRightAdvicePathStaff),
       QStringLiteral("请联系管理员在员工目录->员工资料->支出查询中添加【作废】权限！")},
      {core::RightRefusalText(QStringLiteral("0102303"), core::kRightAdvicePathStaff),
       QStringLiteral("请联系管理员在员工目录->员工资料->数据恢复中添加【新增】权限！")},
      {core::RightRefusalText(QStringLiteral("0102403"), core::kRightAdvicePathStaff),
       QStringLiteral("请联系管理员在员工目录->员工资料->数据压缩中添加【新增】权限！")},
      {core::AdministratorRefusalText(),
       QStringLiteral("请联系管理员在基础数据->员工目录->员工资料中勾选管理员标志！")},
      {core::PasswordResetRefusalText(), QStringLiteral("增加管理员权限！")},
  };
  for (const auto& [actual, advice] : cases) EXPECT_EQ(actual, head + advice);
}

}  // namespace
