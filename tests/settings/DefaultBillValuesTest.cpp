// The defaults for new bills: which dictionary row is the default, the handler
// rule, a failing lookup, and a change of operator.
#include <gtest/gtest.h>

#include "../core/CoreFixture.h"
#include "core/Globals.h"
#include "settings/DefaultBillValues.h"

namespace {

using namespace settings;

class DefaultBillValuesTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetDefaultBillValues();
  }
  void TearDown() override {
    ResetDefaultBillValues();
    CoreTest::TearDown();
  }
  void Load() { LoadDefaultBillValues(m_work); }

  plat::db::MemTable m_work;
};

TEST_F(DefaultBillValuesTest, FactoryDefaultsAndTheOnlyHandler) {
  Load();
  EXPECT_EQ(DefaultChargeItemName.Get(), QStringLiteral("日常业务"));
  EXPECT_EQ(DefaultIncomeTypeName.Get(), QStringLiteral("销售收入"));
  EXPECT_EQ(DefaultExpenseTypeName.Get(), QStringLiteral("日常费用"));
  EXPECT_EQ(DefaultChargeAccountName.Get(), QStringLiteral("现金"));
  EXPECT_EQ(DefaultInvoiceTypeName.Get(), QStringLiteral("增值税普通发票"));
  EXPECT_EQ(DefaultHandlerName.Get(), QStringLiteral("管理员"));  // the one staff row with jbr_flag 1
}

TEST_F(DefaultBillValuesTest, OnlyDefaultRowsInUseCountAndTheFirstNameWins) {
  Exec({"update aa_chargeitem set useflag=1",  // the only default has left use
        "insert into aa_chargeaccount(chargeaccountid,name,defaultflag,useflag) values(3,'B账户',1,0)",
        "insert into aa_chargeaccount(chargeaccountid,name,defaultflag,useflag) values(4,'A账户',1,0)",
        "update aa_chargetype set defaultflag=0 where typeflag=1",
        "update aa_chargetype set defaultflag=1 where name='其他收入'"});
  Load();
  EXPECT_EQ(DefaultChargeItemName.Get(), QString());
  EXPECT_EQ(DefaultChargeAccountName.Get(), QStringLiteral("A账户"));
  EXPECT_EQ(DefaultIncomeTypeName.Get(), QStringLiteral("其他收入"));  // 其 sorts before 销
  EXPECT_EQ(DefaultExpenseTypeName.Get(), QString());                  // an income default never stands in
}

TEST_F(DefaultBillValuesTest, HandlerFallsBackToTheOperatorUnlessExactlyOneActiveHandler) {
  core::CurrentStaffName = QStringLiteral("张三");
  Exec({"insert into aa_staff(staffid,name,useflag,jbr_flag) values(2,'李四',1,1)"});  // has left
  Load();
  EXPECT_EQ(DefaultHandlerName.Get(), QStringLiteral("管理员"));

  Exec({"insert into aa_staff(staffid,name,useflag,jbr_flag) values(3,'王五',0,1)"});
  Load();
  EXPECT_EQ(DefaultHandlerName.Get(), QStringLiteral("张三"));

  Exec({"update aa_staff set jbr_flag=0"});
  Load();
  EXPECT_EQ(DefaultHandlerName.Get(), QStringLiteral("张三"));

  // A change of operator: the next load proposes the new operator.
  core::CurrentStaffName = QStringLiteral("赵六");
  Load();
  EXPECT_EQ(DefaultHandlerName.Get(), QStringLiteral("赵六"));
}

TEST_F(DefaultBillValuesTest, AFailingLookupEndsTheLoadAndTheHandlerKeepsItsValue) {
  Load();
  Exec({"drop table aa_invoicetype", "update aa_chargeaccount set defaultflag=0",
        "update aa_chargeaccount set defaultflag=1 where name='银行存款'", "update aa_staff set jbr_flag=0"});
  core::CurrentStaffName = QStringLiteral("新操作员");
  Load();
  EXPECT_EQ(DefaultChargeAccountName.Get(), QStringLiteral("银行存款"));
  EXPECT_EQ(DefaultInvoiceTypeName.Get(), QStringLiteral("增值税普通发票"));  // kept from the last load
  EXPECT_EQ(DefaultHandlerName.Get(), QStringLiteral("管理员")) << "the handler of the last load";
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("[A_10000]") && log[0].contains("aa_invoicetype")) << log[0].toStdString();
}

}  // namespace
