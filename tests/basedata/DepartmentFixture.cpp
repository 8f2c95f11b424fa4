#include "DepartmentFixture.h"

#include <QDialog>
#include <QFile>
#include <QTest>
#include <atomic>

#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "platform/ui/WorkerHost.h"
#include "support/DbRows.h"
#include "ui/common/LookupEditors.h"
#include "ui/common/TableHandBack.h"

namespace deptest {

void BaseDataTest::SetUp() {
  static std::atomic<int> serial{0};
  const int n = ++serial;
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_dataDef = QStringLiteral("deptest_data%1").arg(n);
  m_gridDef = QStringLiteral("deptest_grid%1").arg(n);
  auto& pool = plat::db::ConnectionPool::instance();
  pool.AddDefinition(m_dataDef, m_app->DataFile(), testsupport::FactoryPassword(), false);
  pool.AddDefinition(m_gridDef, m_app->GridFile(), testsupport::FactoryPassword(), true);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_dataDef;
  core::GridCfgPoolName = m_gridDef;
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentRightLevel = core::kRightLevelAdministrator;
  core::CurrentRightCodes = QString();
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  ui::InstallTableHandBack();
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
}

void BaseDataTest::TearDown() {
  if (m_driving) plat::ui::SetModalDriver(m_previousDriver);
  EXPECT_EQ(Prompts().Pending(), 0) << "expected prompts were not shown";
  m_prompts.reset();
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
  m_app.reset();
}

void BaseDataTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_dataDef, statements); }

QStringList BaseDataTest::Rows(const QString& sql) { return testsupport::QueryRows(m_dataDef, sql); }

QStringList BaseDataTest::LogEntries() {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  return text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
}

bool BaseDataTest::WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

bool BaseDataTest::Settle(QWidget* window) {
  auto* host = dynamic_cast<plat::ui::WorkerHost*>(window);
  return WaitFor([host] { return host == nullptr || host->ActiveWorkers() == 0; });
}

void BaseDataTest::LogInAsClerk(const QString& codes) {
  core::CurrentRightLevel = core::kRightLevelOther;
  core::CurrentRightCodes = codes;
}

void BaseDataTest::DriveModals(std::function<void(QDialog*)> drive) {
  const plat::ui::ModalDriver previous = plat::ui::SetModalDriver([drive](QDialog* dialog) {
    dialog->show();
    EXPECT_TRUE(Settle(dialog));
    drive(dialog);
    EXPECT_TRUE(WaitFor([dialog] { return !dialog->isVisible(); })) << "the dialog is still open";
    dialog->hide();
    return dialog->result();
  });
  if (!m_driving) m_previousDriver = previous;
  m_driving = true;
}

}  // namespace deptest
