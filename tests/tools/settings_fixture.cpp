/*
 * Gives each test its own temporary application folder, two connection pool definitions and a
 * known set of global values, then takes them down again. SetUp creates the folder first, because
 * the pool definitions and the base path are built from it; TearDown checks the prompt script and
 * removes the definitions before it lets the folder go. Exec and Rows work on the data definition
 * registered in SetUp, and LogEntries reads the log of the day the clock is fixed to.
 */
#include "settings_fixture.h"

#include <QFile>
#include <QTest>
#include <QWidget>
#include <atomic>

#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "support/DbRows.h"
#include "ui/common/TableHandBack.h"

namespace settingstest {

void SettingsTest::SetUp() {
  // The counter outlives the single test, so the first gets settingstest_data1, the next
  // settingstest_data2, and pool names never repeat within a process.
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  const int n = ++serial;
  m_dataDef = QStringLiteral("settingstest_data%1").arg(n);
  m_gridDef = QStringLiteral("settingstest_grid%1").arg(n);
  auto& pool = plat::db::ConnectionPool::instance();
  pool.AddDefinition(m_dataDef, m_app->DataFile(), testsupport::FactoryPassword(), false);
  pool.AddDefinition(m_gridDef, m_app->GridFile(), testsupport::FactoryPassword(), true);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_dataDef;
  core::GridCfgPoolName = m_gridDef;
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentRightLevel = core::kRightLevelAdministrator;
  core::IdleLockMinutes = 0;
  core::CurrentPrintPreview = false;
  core::CurrentDefaultPrint = false;
  core::FirstCompanyInfoPending = false;
  m_oldDataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", m_app->FilePath(QStringLiteral("desktop")).toUtf8());
  // LogEntries has this day in its file name; change both together.
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  ui::InstallTableHandBack();
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
}

void SettingsTest::TearDown() {
  EXPECT_EQ(Prompts().Pending(), 0) << "expected prompts were not shown";
  m_prompts.reset();
  plat::Clock::Reset();
  // A null array means the variable was unset before, an empty one that it was set to nothing.
  if (m_oldDataHome.isNull()) {
    qunsetenv("XDG_DATA_HOME");
  } else {
    qputenv("XDG_DATA_HOME", m_oldDataHome);
  }
  auto& pool = plat::db::ConnectionPool::instance();
  pool.RemoveDefinition(m_dataDef);
  pool.RemoveDefinition(m_gridDef);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::GridCfgPoolName = QString();
  core::CurrentStaffId = 0;
  core::CurrentStaffName = QString();
  core::CurrentRightLevel = QString();
  core::IdleLockMinutes = 0;
  core::CurrentPrintPreview = false;
  core::CurrentDefaultPrint = false;
  m_app.reset();
}

void SettingsTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_dataDef, statements); }

QStringList SettingsTest::Rows(const QString& sql) { return testsupport::QueryRows(m_dataDef, sql); }

QStringList SettingsTest::LogEntries() {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The log is UTF-16: two bytes per code unit, hence the halved size.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(file.readAll().constData()), file.size() / 2);
  return text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
}

// Events are processed while waiting; false means 20 seconds passed.
bool SettingsTest::WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

void SaveShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("SETTINGS_SHOTS");
  if (!folder.isEmpty()) window->grab().save(folder + "/" + name + ".png");
}

}  // namespace settingstest
