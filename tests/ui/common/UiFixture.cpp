/*
 * Prepares and resets the program state that the window tests share. Construction names the setup
 * and asks for a read-only grid file; SetUp and TearDown wrap those of ProgramTest and put global
 * settings back, so one test's choices do not reach the next. The remaining functions change the
 * grid file and build columns and insert statements.
 */
#include "UiFixture.h"

#include "core/Globals.h"
#include "platform/db/ConnectionPool.h"
#include "support/DbRows.h"
#include "ui/common/DisplaySettings.h"
#include "ui/common/LookupEditors.h"

using testsupport::ProgramSetup;

namespace uitest {

UiTest::UiTest()
    : ProgramTest(ProgramSetup(QStringLiteral("uitest")).WithGrid(ProgramSetup::Grid::ReadOnly)) {}

void UiTest::SetUp() {
  ProgramTest::SetUp();
  core::ListPageSize = 30;
}

void UiTest::TearDown() {
  // These resets run before the base TearDown, dropping display sources and editors that a test
  // registered.
  ui::SetDisplaySettingsSource({});
  ui::LookupEditors::Clear();
  core::ListPageSize = 30;
  ProgramTest::TearDown();
}

void UiTest::ExecGrid(const QStringList& statements) {
  // Uses a second, writable definition of the same file, removed before the read-only one is
  // renewed.
  auto& pool = plat::db::ConnectionPool::instance();
  const QString writer = m_gridDef + QStringLiteral("_w");
  pool.AddDefinition(writer, m_app->GridFile(), testsupport::FactoryPassword(), false);
  testsupport::ExecStatements(writer, statements);
  pool.RemoveDefinition(writer);
  // Registering again drops the read-only handles that saw the file before.
  pool.RemoveDefinition(m_gridDef);
  pool.AddDefinition(m_gridDef, m_app->GridFile(), testsupport::FactoryPassword(), true);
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
