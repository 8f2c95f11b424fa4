/*
 * Gives each test a temporary program folder and two pool definitions of its own, points the
 * program's globals at them, and clears both afterwards. SetUp has to run before the helpers,
 * since Exec, Rows and Ran reach the database through the definition name it registers. AddBills
 * and AddInvoices turn their structs into insert statements and pass them to Exec as one list.
 */
#include "StatsFixture.h"

#include <atomic>

#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "statements/ReportRun.h"
#include "support/DbRows.h"

namespace statstest {

void StatsTest::SetUp() {
  // Counts on across the tests of a process, so definition names differ: statstest1, then
  // statstest2.
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_def = QStringLiteral("statstest%1").arg(++serial);
  plat::db::ConnectionPool::instance().AddDefinition(m_def, m_app->DataFile(), testsupport::FactoryPassword(),
                                                     false);
  m_gridDef = m_def + QStringLiteral("_grid");
  plat::db::ConnectionPool::instance().AddDefinition(m_gridDef, m_app->GridFile(),
                                                     testsupport::FactoryPassword(), true);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_def;
  core::GridCfgPoolName = m_gridDef;
  core::CurrentStaffId = 1;
  core::CurrentRightLevel = core::kRightLevelAdministrator;
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  Exec({QStringLiteral("delete from aa_chargetype"), QStringLiteral("delete from aa_company"),
        QStringLiteral("delete from aa_companytype")});
}

void StatsTest::TearDown() {
  // Pending is read while the scope exists, because Prompts() dereferences m_prompts. The
  // definitions go before m_app, so the pool keeps no name for a released folder.
  EXPECT_EQ(Prompts().Pending(), 0) << "expected prompts were not shown";
  m_prompts.reset();
  plat::Clock::Reset();
  plat::db::ConnectionPool::instance().RemoveDefinition(m_def);
  plat::db::ConnectionPool::instance().RemoveDefinition(m_gridDef);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::GridCfgPoolName = QString();
  core::CurrentStaffId = 0;
  core::CurrentRightLevel = QString();
  m_app.reset();
}

void StatsTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_def, statements); }

QStringList StatsTest::Rows(const QString& sql, const QString& separator) {
  return testsupport::QueryRows(m_def, sql, separator);
}

QStringList StatsTest::Ran(const reports::ReportStatement& statement, const QString& around,
                           const QString& separator) {
  // run must outlive the query, which takes both its text and its connection from it.
  reports::ReportRun run(statement, m_def);
  return testsupport::QueryRows(run.Connection(), QString(around).replace(QStringLiteral("%1"), run.Sql()),
                                separator);
}

void StatsTest::AddBills(const QVector<Bill>& bills) {
  QStringList statements;
  for (const Bill& b : bills) {
    // An empty bill date falls back to act, quotes in the category are doubled for SQL, and 17
    // significant digits bring a double back unchanged. Codes come from the list's size: B0, B1,
    // and from B0 again on the next call.
    statements
        << QStringLiteral(
               "insert into ss_sale (billtype,billstate,actdate,billdate,jsfs_name,t_amt,companyid,useflag,"
               "invoicebillid,billcode) values (%1,%2,'%3','%4','%5',%6,%7,%8,%9,'B%10')")
               .arg(b.type)
               .arg(b.state)
               .arg(b.act, b.bill.isEmpty() ? b.act : b.bill, QString(b.category).replace("'", "''"))
               .arg(b.amount, 0, 'g', 17)
               .arg(b.company)
               .arg(b.refund)
               .arg(b.invoice)
               .arg(statements.size());
  }
  Exec(statements);
}

void StatsTest::AddInvoices(const QVector<Invoice>& invoices) {
  QStringList statements;
  for (const Invoice& i : invoices) {
    // One arg call fills every place with the same number, so id 7 also gives code I7 and act
    // serves as both dates. The open amount is derived: 100 with 30 settled stores 70.
    statements
        << QStringLiteral(
               "insert into ss_invoicebill (invoicebillid,billtype,billstate,actdate,billdate,t_amt,yj_amt,"
               "wj_amt,companyid,billcode) values (%1,%2,%3,'%4','%4',%5,%6,%7,%8,'I%1')")
               .arg(i.id)
               .arg(i.type)
               .arg(i.state)
               .arg(i.act)
               .arg(i.amount, 0, 'g', 17)
               .arg(i.settled, 0, 'g', 17)
               .arg(i.amount - i.settled, 0, 'g', 17)
               .arg(i.company);
  }
  Exec(statements);
}

}  // namespace statstest
