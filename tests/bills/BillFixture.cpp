#include "BillFixture.h"

#include <QFile>
#include <QTest>
#include <atomic>

#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "settings/SettingsValues.h"
#include "shell/ShellGlobals.h"
#include "support/DbRows.h"

namespace billtest {

void BillTest::SetUp() {
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  const int n = ++serial;
  m_dataDef = QStringLiteral("billtestdata%1").arg(n);
  m_gridDef = QStringLiteral("billtestgrid%1").arg(n);
  auto& pool = plat::db::ConnectionPool::instance();
  pool.AddDefinition(m_dataDef, m_app->DataFile(), testsupport::FactoryPassword(), false);
  pool.AddDefinition(m_gridDef, m_app->GridFile(), testsupport::FactoryPassword(), false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_dataDef;
  core::GridCfgPoolName = m_gridDef;
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentRightLevel = core::kRightLevelAdministrator;
  core::CurrentRightCodes = QString();
  core::CopySourceSaleId = 0;
  core::ListPageSize = 30;
  settings::AllowNegativeAmount = false;
  settings::AllowEditBillCode = true;
  settings::AllowEditBillDate = true;
  settings::InputCompanyName = false;
  settings::AmountDecimals = 2;
  settings::AmountThousandsSep = 1;
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
  Exec({
      "insert into aa_company(companyid,name,namecode,tablecode,useflag) values(1,'甲公司','JGS','C001',0)",
      "update xt_tablekey set maxkey=1 where tablename='aa_company'",
      "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,company_name,companyid,jsfs_name,jszh_name,"
      "t_amt,billstate,op_name) values(1,0,'SR-001','2024-03-05','2024-03-05','甲公司',1,'销售收入','现金',500,0,"
      "'管理员')",
      "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,jsfs_name,jszh_name,t_amt,billstate,zf_name,"
      "zfdate) values(2,0,'SR-002','2024-03-04','2024-03-04','销售收入','现金',400,2,'张三','2024-03-04 10:00:00')",
      "insert into ss_sale(saleid,billtype,billcode,billdate,actdate,jsfs_name,jszh_name,t_amt,billstate) "
      "values(3,1,'ZC-001','2024-03-05','2024-03-05','办公费','现金',80,0)",
      "update xt_tablekey set maxkey=3 where tablename='ss_sale'",
  });
}

void BillTest::TearDown() {
  EXPECT_EQ(Prompts().Pending(), 0) << "expected prompts were not shown";
  m_prompts.reset();
  plat::Clock::Reset();
  auto& pool = plat::db::ConnectionPool::instance();
  pool.RemoveDefinition(m_dataDef);
  pool.RemoveDefinition(m_gridDef);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::GridCfgPoolName = QString();
  core::CurrentStaffId = 0;
  core::CurrentStaffName = QString();
  core::CurrentRightLevel = QString();
  core::CurrentRightCodes = QString();
  core::CopySourceSaleId = 0;
  m_app.reset();
}

void BillTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_dataDef, statements); }

QStringList BillTest::Rows(const QString& sql) {
  return testsupport::QueryRows(m_dataDef, sql, QStringLiteral("|"), QStringLiteral("<null>"));
}

QStringList BillTest::LogEntries() {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(file.readAll().constData()), file.size() / 2);
  return text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
}

bool BillTest::WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

}  // namespace billtest
