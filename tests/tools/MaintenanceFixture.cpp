/*
 * Gives each test its own program folder and pool names through process-wide globals, and clears
 * the pool, the clock and some of those globals afterwards. SetUp sets the globals before it opens
 * the pool; the helpers then reach the data file through core::DbPoolName, so they need a finished
 * SetUp. Dump turns the data file into text, so that a test can compare two moments.
 */
#include "MaintenanceFixture.h"

#include <atomic>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "support/DbRows.h"

namespace maintenancetest {

void MaintenanceTest::SetUp() {
  // Counts on through the whole process: the first test's names start with m1_, the next one's
  // with m2_, so definitions of two tests never share a name.
  static std::atomic<int> run{0};
  const QString prefix = QStringLiteral("m%1_").arg(++run);
  m_app = std::make_unique<testsupport::TempAppDir>();
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = prefix + QStringLiteral("Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = prefix + QStringLiteral("Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = prefix + QStringLiteral("Pool_Clt_UpdateCfg_26.1");
  core::CurrentRightLevel = QStringLiteral("管理员权限");
  data::SetInstallDataDir(testsupport::FactoryDir());
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
  data::OpenConnectionPool();
}

void MaintenanceTest::TearDown() {
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  plat::db::ConnectionPool::instance().SetActive(true);
  plat::Clock::Reset();
  core::AppBaseDir = QString();
  core::CurrentRightLevel = QString();
}

void MaintenanceTest::Exec(const QStringList& statements) {
  testsupport::ExecStatements(core::DbPoolName, statements);
}

QStringList MaintenanceTest::Rows(const QString& sql) {
  return testsupport::QueryRows(core::DbPoolName, sql);
}

int MaintenanceTest::Count(const QString& table) {
  // An empty result also counts as 0, because value(0) then gives an empty string.
  return Rows(QStringLiteral("select count(*) from ") + table).value(0).toInt();
}

QStringList MaintenanceTest::Dump() {
  QStringList all;
  const QStringList tables =
      Rows(QStringLiteral("select name from sqlite_master where type='table' order by name"));
  for (const QString& table : tables) {
    if (table.startsWith(QLatin1String("sqlite_"))) continue;
    // The heading makes an empty table show up too, so a dropped table changes the dump.
    all << QStringLiteral("== ") + table;
    QStringList rows = Rows(QStringLiteral("select * from \"") + table + QStringLiteral("\""));
    // The select has no order of its own; sorting keeps a rewritten file with equal rows equal.
    rows.sort();
    all << rows;
  }
  return all;
}

void MaintenanceTest::AddBusinessRows() {
  // The log row and the attachment both point at sale 11.
  Exec({
      QStringLiteral("insert into ss_sale(saleid,billcode,t_amt) values(11,'SR-1',120.5)"),
      QStringLiteral("insert into ss_sale(saleid,billcode,t_amt) values(12,'ZC-1',30)"),
      QStringLiteral("insert into ss_invoicebill(invoicebillid,billcode) values(5,'KP-1')"),
      QStringLiteral("insert into xt_log(logid,billid) values(40,11)"),
      QStringLiteral("insert into xt_baklog(baklogid) values(3)"),
      QStringLiteral(
          "insert into aa_picfile(picfileid,referbilltype,refermasterid,referdetailid) values(8,1,11,0)"),
      QStringLiteral("insert into aa_department(departmentid,name,namecode) values(4,'财务部','CWB')"),
      QStringLiteral("insert into aa_company(companyid,name,namecode) values(21,'北京公司','BJGS')"),
      QStringLiteral("update aa_staff set department_name='财务部'"),
      QStringLiteral("update aa_chargeaccount set qc_amt=500, dq_amt=70"),
  });
}

}  // namespace maintenancetest
