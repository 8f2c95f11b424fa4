#include "UiFixture.h"
#include "support/DbRows.h"

#include <QFile>
#include <QTest>
#include <atomic>

#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "ui/common/DisplaySettings.h"
#include "ui/common/LookupEditors.h"

namespace uitest {
namespace {


}  // namespace

void UiTest::SetUp() {
  static std::atomic<int> serial{0};
  const int n = ++serial;
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_dataDef = QStringLiteral("uitest_data%1").arg(n);
  m_gridDef = QStringLiteral("uitest_grid%1").arg(n);
  auto& pool = plat::db::ConnectionPool::instance();
  pool.AddDefinition(m_dataDef, m_app->DataFile(), testsupport::FactoryPassword(), false);
  pool.AddDefinition(m_gridDef, m_app->GridFile(), testsupport::FactoryPassword(), true);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_dataDef;
  core::GridCfgPoolName = m_gridDef;
  core::ListPageSize = 30;
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentRightLevel = core::kRightLevelAdministrator;
  core::CurrentRightCodes = QString();
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
}

void UiTest::TearDown() {
  EXPECT_EQ(Prompts().Pending(), 0) << "expected prompts were not shown";
  m_prompts.reset();
  ui::SetDisplaySettingsSource({});
  ui::LookupEditors::Clear();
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
  core::ListPageSize = 30;
  m_app.reset();
}

void UiTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_dataDef, statements); }

void UiTest::ExecGrid(const QStringList& statements) {
  auto& pool = plat::db::ConnectionPool::instance();
  const QString writer = m_gridDef + QStringLiteral("_w");
  pool.AddDefinition(writer, m_app->GridFile(), testsupport::FactoryPassword(), false);
  testsupport::ExecStatements(writer, statements);
  pool.RemoveDefinition(writer);
  // Registering again drops the read-only handles that saw the file before.
  pool.RemoveDefinition(m_gridDef);
  pool.AddDefinition(m_gridDef, m_app->GridFile(), testsupport::FactoryPassword(), true);
}

QStringList UiTest::Rows(const QString& sql) { return testsupport::QueryRows(m_dataDef, sql); }

QStringList UiTest::LogEntries() {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(file.readAll().constData()), file.size() / 2);
  QStringList entries = text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
  return entries;
}

bool UiTest::WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

void UiTest::LogInAsClerk(const QString& codes) {
  core::CurrentRightLevel = core::kRightLevelOther;
  core::CurrentRightCodes = codes;
}

plat::ui::GridColumn TextColumn(const QString& field, const QString& caption, int width) {
  plat::ui::GridColumn column;
  column.field = field;
  column.caption = caption;
  column.width = width;
  return column;
}

QStringList Inserts(const QString& table, const QString& columns, const QStringList& rows) {
  QStringList statements;
  for (const QString& values : rows) {
    statements << QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values);
  }
  return statements;
}

}  // namespace uitest
