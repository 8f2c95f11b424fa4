/*
 * Gives each test its own program folder and pool definitions and sets the program's globals to
 * known values, then puts them back. SetUp creates the folder first because the definitions name
 * files in it; TearDown removes the definitions before letting the folder go. The helpers work on
 * the data file through m_dataDef, so they are usable only between the two.
 */
#include "support/ProgramTest.h"

#include <QTest>
#include <atomic>

#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "support/DbRows.h"
#include "support/ErrorLogFile.h"

namespace testsupport {

void ProgramTest::SetUp() {
  // Counts across all fixtures of the process, so two tests with the same setup name still get
  // different definitions, such as billtest_data1 and billtest_data2.
  static std::atomic<int> serial{0};
  const int n = ++serial;
  m_app = std::make_unique<TempAppDir>();
  auto& pool = plat::db::ConnectionPool::instance();
  m_dataDef = QStringLiteral("%1_data%2").arg(m_setup.name).arg(n);
  pool.AddDefinition(m_dataDef, m_app->DataFile(), FactoryPassword(), false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_dataDef;
  if (m_setup.grid != ProgramSetup::Grid::None) {
    m_gridDef = QStringLiteral("%1_grid%2").arg(m_setup.name).arg(n);
    pool.AddDefinition(m_gridDef, m_app->GridFile(), FactoryPassword(),
                       m_setup.grid == ProgramSetup::Grid::ReadOnly);
    core::GridCfgPoolName = m_gridDef;
  }
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  if (m_setup.administrator) {
    core::CurrentRightLevel = core::kRightLevelAdministrator;
    core::CurrentRightCodes = QString();
  }
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  if (m_setup.prompts) {
    m_prompts = StartPrompts();
    if (!m_prompts.prompts)
      ADD_FAILURE() << "a test program of a layer without widgets has no prompts: EngineOnly()";
  }
}

void ProgramTest::TearDown() {
  m_prompts = {};
  plat::Clock::Reset();
  auto& pool = plat::db::ConnectionPool::instance();
  pool.RemoveDefinition(m_dataDef);
  if (!m_gridDef.isEmpty()) pool.RemoveDefinition(m_gridDef);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::GridCfgPoolName = QString();
  core::CurrentStaffId = 0;
  core::CurrentStaffName = QString();
  if (m_setup.administrator) {
    core::CurrentRightLevel = QString();
    core::CurrentRightCodes = QString();
  }
  m_app.reset();
}

void ProgramTest::Exec(const QStringList& statements) { ExecStatements(m_dataDef, statements); }

QStringList ProgramTest::Rows(const QString& sql) {
  return QueryRows(m_dataDef, sql, m_setup.separator, m_setup.nullText);
}

QStringList ProgramTest::LogEntries() {
  // The file name is the date that SetUp fixes the clock to; change both together.
  return ErrorLogEntries(m_app->FilePath(QStringLiteral("ErrorLog/2024-03-05.txt")));
}

// Gives up after 20 seconds and then returns false, so callers should check the result.
bool ProgramTest::WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

void ProgramTest::LogInAsClerk(const QString& codes) {
  core::CurrentRightLevel = core::kRightLevelOther;
  core::CurrentRightCodes = codes;
}

}  // namespace testsupport
