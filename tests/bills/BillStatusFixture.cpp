/*
 * Gives each test a program folder of its own and plain-text views of the data in it. SetUp
 * registers the folder's data file in the shared connection pool and points the core globals at
 * it; Exec and Rows then go by m_def, not by the global, while LogEntries reads the error log from
 * disk. The globals and the clock outlive a test, so TearDown has to reset them.
 */
#include "BillStatusFixture.h"

#include <QFile>
#include <atomic>

#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "support/DbRows.h"
#include "support/ErrorLogFile.h"

namespace billstatustest {

void BillStatusTest::SetUp() {
  // Counts on through the whole run, so no two tests register the same definition name in the
  // shared pool.
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_def = QStringLiteral("billstatustest%1").arg(++serial);
  plat::db::ConnectionPool::instance().AddDefinition(m_def, m_app->DataFile(), testsupport::FactoryPassword(),
                                                     false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_def;
  core::CurrentStaffName = QStringLiteral("管理员");
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  // Runs once m_def is registered, since Exec needs it. The amounts agree: bills 1 and 2 make 500
  // + 400 = 900, the yj_amt of invoice 1, and the 100 left of its 1000 is wj_amt.
  Exec({
      "insert into ss_invoicebill(invoicebillid,billtype,billcode,t_amt,yj_amt,wj_amt,billstate) "
      "values(1,0,'KP-001',1000,900,100,0)",
      "insert into ss_invoicebill(invoicebillid,billtype,billcode,t_amt,yj_amt,wj_amt,billstate) "
      "values(2,1,'SP-001',300,0,300,0)",
      "insert into ss_invoicebill(invoicebillid,billtype,billcode,t_amt,yj_amt,wj_amt,billstate) "
      "values(3,0,'KP-003',200,0,200,0)",
      "insert into ss_sale(saleid,billtype,billcode,t_amt,invoicebillid,billstate) "
      "values(1,0,'SR-001',500,1,0)",
      "insert into ss_sale(saleid,billtype,billcode,t_amt,invoicebillid,billstate) "
      "values(2,0,'SR-002',400,1,0)",
      "insert into ss_sale(saleid,billtype,billcode,t_amt,invoicebillid,billstate) "
      "values(3,1,'ZC-001',80,0,0)",
      "insert into ss_sale(saleid,billtype,billcode,t_amt,invoicebillid,billstate,zf_name,zfdate) "
      "values(4,0,'SR-004',200,3,2,'张三','2024-03-01 09:00:00')",
      "update xt_tablekey set maxkey=4 where tablename='ss_sale'",
      "update xt_tablekey set maxkey=3 where tablename='ss_invoicebill'",
  });
}

void BillStatusTest::TearDown() {
  plat::Clock::Reset();
  // The definition goes before m_app, which owns the folder with the data file.
  plat::db::ConnectionPool::instance().RemoveDefinition(m_def);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::CurrentStaffName = QString();
  m_app.reset();
}

void BillStatusTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_def, statements); }

QStringList BillStatusTest::Rows(const QString& sql) {
  return testsupport::QueryRows(m_def, sql, QStringLiteral(","), QStringLiteral("<null>"));
}

QStringList BillStatusTest::LogEntries() {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  // A log file that does not exist reads as no entries, which is what tests without errors expect.
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The file holds UTF-16, so its size in bytes is halved to get the number of code units: 200
  // bytes are 100 units.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(file.readAll().constData()), file.size() / 2);
  return testsupport::SplitErrorLogEntries(text);
}

QStringList BillStatusTest::Ledger() {
  return Rows("select saleid,billstate,zf_name,zfdate,invoicebillid from ss_sale order by saleid") +
         Rows(
             "select invoicebillid,billstate,zf_name,zfdate,yj_amt,wj_amt,tk_amt from ss_invoicebill "
             "order by invoicebillid");
}

QStringList BillStatusTest::OperationLog() {
  return Rows("select logid,op_name,opdate,opcontent,billcode,billid,logflag from xt_log order by logid");
}

}  // namespace billstatustest
