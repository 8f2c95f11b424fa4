/*
 * Builds the surroundings of an installed program for each test and takes the global parts down
 * again. SetUp points the program's globals at a new folder and at pool names of its own, then
 * lets the program open its pool; ExecData and DataRows work through that same data pool. TearDown
 * leaves the folder to m_app, which outlives it, so the definitions go while their files still
 * exist.
 */
#include "support/InstalledProgramTest.h"

#include <atomic>

#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "platform/os/ProtectedText.h"
#include "support/DbRows.h"
#include "support/ErrorLogFile.h"

namespace testsupport {

void InstalledProgramTest::SetUp() {
  static std::atomic<int> run{0};
  // The counter keeps names apart within one process: with "pr" the second set-up gets names
  // starting "pr2_".
  const QString prefix = QStringLiteral("%1%2_").arg(m_prefix).arg(++run);
  m_app = std::make_unique<TempAppDir>();
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = prefix + QStringLiteral("Pool_Clt_DBName_26.1");
  core::GridCfgPoolName = prefix + QStringLiteral("Pool_Clt_GridCfg_26.1");
  core::UpdateCfgPoolName = prefix + QStringLiteral("Pool_Clt_UpdateCfg_26.1");
  core::CurrentStaffName = QStringLiteral("出纳");
  data::SetInstallDataDir(FactoryDir());
  plat::os::ProtectedText::SetDefaultKeyPath(m_keyDir.filePath(QStringLiteral("secret.key")));
  plat::Clock::SetFixed(m_now);
  BeforePoolOpens();
  data::OpenConnectionPool();
}

void InstalledProgramTest::TearDown() {
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  plat::db::ConnectionPool::instance().SetActive(true);
  plat::Clock::Reset();
  core::AppBaseDir = QString();
  core::CurrentStaffName = QString();
}

void InstalledProgramTest::ExecData(const QStringList& statements) {
  ExecStatements(core::DbPoolName, statements);
}

QStringList InstalledProgramTest::DataRows(const QString& sql, const QString& separator) {
  return QueryRows(core::DbPoolName, sql, separator);
}

QStringList InstalledProgramTest::LogEntries() const {
  // The file name follows the date in m_now, so the two must change together.
  return ErrorLogLines(m_app->FilePath(QStringLiteral("ErrorLog/2024-03-05.txt")));
}

}  // namespace testsupport
