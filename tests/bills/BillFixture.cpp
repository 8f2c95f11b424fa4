/*
 * Gives bill tests a known starting point: global switches at fixed values, one counterparty and
 * three bills stored, and a helper that opens an add window and waits for its first bill and for
 * idle workers. Message boxes can be scripted for one scope, with the window's events run while a
 * box is open.
 */
#include "BillFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <utility>

#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "core/Globals.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"

using testsupport::ProgramSetup;

namespace billtest {

BoxLoopPrompts::BoxLoopPrompts() {
  OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
}

BoxLoopScope::BoxLoopScope() {
  auto prompts = std::make_unique<BoxLoopPrompts>();
  // Taken before the move, which leaves `prompts` empty; from then on the pointer is only
  // borrowed.
  m_prompts = prompts.get();
  m_previous = plat::ui::Prompts::Install(std::move(prompts));
}

// Reads the count first, while the borrowed object is still the one installed.
BoxLoopScope::~BoxLoopScope() {
  EXPECT_EQ(m_prompts->Pending(), 0) << "an expected box was not shown";
  plat::ui::Prompts::Restore(std::move(m_previous));
}

void BoxLoopPrompts::Info(const QString& text, const QString& title) {
  // Once: the click it stands for may bring a box of its own.
  if (whileShown) std::exchange(whileShown, nullptr)();
  // A box raised by these events reaches ScriptedPrompts before the outer one does.
  QCoreApplication::processEvents();
  ScriptedPrompts::Info(text, title);
}

BillTest::BillTest()
    : ProgramTest(ProgramSetup(QStringLiteral("billtest"))
                      .WithGrid(ProgramSetup::Grid::Writable)
                      .RowsJoinedBy(QStringLiteral("|"), QStringLiteral("<null>"))) {}

void BillTest::SetUp() {
  ProgramTest::SetUp();
  core::CopySourceSaleId = 0;
  core::ListPageSize = 30;
  settings::AllowNegativeAmount = false;
  settings::AllowEditBillCode = true;
  settings::AllowEditBillDate = true;
  settings::InputCompanyName = false;
  settings::AmountDecimals = 2;
  settings::AmountThousandsSep = 1;
  // The ids are written by hand, so xt_tablekey is moved to the highest one used, 1 and 3, to keep
  // new ids clear of them.
  Exec({
      "insert into aa_company(companyid,name,namecode,tablecode,useflag) values(1,'甲公司','JGS','C001',0)",
      "update xt_tablekey set maxkey=1 where tablename='aa_company'",
      "insert into "
      "ss_sale(saleid,billtype,billcode,billdate,actdate,company_name,companyid,jsfs_name,jszh_name,"
      "t_amt,billstate,op_name) "
      "values(1,0,'SR-001','2024-03-05','2024-03-05','甲公司',1,'销售收入','现金',500,0,"
      "'管理员')",
      "insert into "
      "ss_sale(saleid,billtype,billcode,billdate,actdate,jsfs_name,jszh_name,t_amt,billstate,zf_name,"
      "zfdate) values(2,0,'SR-002','2024-03-04','2024-03-04','销售收入','现金',400,2,'张三','2024-03-04 "
      "10:00:00')",
      "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,jsfs_name,jszh_name,t_amt,billstate) "
      "values(3,1,'ZC-001','2024-03-05','2024-03-05','办公费','现金',80,0)",
      "update xt_tablekey set maxkey=3 where tablename='ss_sale'",
  });
}

void BillTest::TearDown() {
  core::CopySourceSaleId = 0;
  ProgramTest::TearDown();
}

std::unique_ptr<bills::TFrm_AA_ModalAdd1> BillTest::OpenAdd(int type) {
  shell::NewBillType = type;
  auto window = std::make_unique<bills::TFrm_AA_ModalAdd1>();
  // Connected before show(), so that a signal sent during it is counted.
  QSignalSpy shown(window->BillFrame, &bills::TFrm_SS_SaleInfo1::BillShown);
  window->show();
  // EXPECT, as ASSERT cannot leave a function that returns a value; after a timeout the window is
  // still returned.
  EXPECT_TRUE(WaitFor([&] { return shown.count() > 0 && window->ActiveWorkers() == 0; }));
  return window;
}

}  // namespace billtest
