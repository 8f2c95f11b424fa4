/*
 * Gives each test a database of its own and puts the process-wide state back afterwards. SetUp
 * registers the data file under a fresh pool name, and Exec, Rows and InTransaction all reach the
 * database through that name. The globals, settings and clock belong to the whole process, so
 * TearDown clears them again.
 */
#include "NumberingFixture.h"

#include <QFile>
#include <atomic>

#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/TransactionGuard.h"
#include "settings/SettingsValues.h"
#include "support/DbRows.h"
#include "support/ErrorLogFile.h"

namespace numberingtest {

void NumberingTest::SetUp() {
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  // The count rises with each SetUp, so a test may call TearDown and SetUp again without meeting
  // an earlier definition.
  m_def = QStringLiteral("numberingtest%1").arg(++serial);
  plat::db::ConnectionPool::instance().AddDefinition(m_def, m_app->DataFile(), testsupport::FactoryPassword(),
                                                     false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_def;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentDepartmentName = QString();
  settings::ResetSettingsValues();
  plat::Clock::SetFixed(QDateTime(QDate(2024, 1, 15), QTime(9, 30, 0)));
}

void NumberingTest::TearDown() {
  plat::Clock::Reset();
  settings::ResetSettingsValues();
  plat::db::ConnectionPool::instance().RemoveDefinition(m_def);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::CurrentStaffName = QString();
  core::CurrentDepartmentName = QString();
  // Released last, after the pool definition that names its data file is gone.
  m_app.reset();
}

void NumberingTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_def, statements); }

QStringList NumberingTest::Rows(const QString& sql) { return testsupport::QueryRows(m_def, sql); }

void NumberingTest::InTransaction(const std::function<void(plat::db::Connection&)>& work) {
  plat::db::Connection connection(m_def);
  plat::db::TransactionGuard transaction(connection);
  work(connection);
  transaction.Commit();
}

QStringList NumberingTest::LogEntries(const QString& day) {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/") + day + QStringLiteral(".txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text;
  // Low byte first: 41 00 becomes U+0041. The uchar casts keep bytes from 0x80 up from being
  // sign-extended, and the bound drops an odd last byte.
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    text += QChar(static_cast<char16_t>(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
  }
  return testsupport::SplitErrorLogEntries(text);
}

}  // namespace numberingtest
