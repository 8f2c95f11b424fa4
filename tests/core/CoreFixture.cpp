/*
 * Gives every test its own program folder and database definition and points the program's
 * process-wide globals at them; TearDown clears them again. Because those globals are shared, two
 * of these fixtures cannot be in use at once in one process. The helpers reach the database
 * through m_def and the error log through m_app, so they work only between SetUp and TearDown.
 */
#include "CoreFixture.h"

#include <QFile>
#include <atomic>
#include <vector>

#include "core/Globals.h"
#include "core/TableInstall.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "support/DbRows.h"
#include "support/ErrorLogFile.h"

namespace coretest {

void CoreTest::SetUp() {
  // Counts up for the whole process, so the tests get coretest1, coretest2 and so on, and no
  // definition name returns after its removal.
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_def = QStringLiteral("coretest%1").arg(++serial);
  plat::db::ConnectionPool::instance().AddDefinition(m_def, m_app->DataFile(), testsupport::FactoryPassword(),
                                                     false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_def;
  core::ListPageSize = 30;
  core::CurrentStaffName = QStringLiteral("管理员");
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
}

void CoreTest::TearDown() {
  core::SetTableHandBack({});
  plat::Clock::Reset();
  // Goes before m_app.reset(), since the definition refers to the data file in that folder.
  plat::db::ConnectionPool::instance().RemoveDefinition(m_def);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::ListPageSize = 30;
  core::CurrentStaffName = QString();
  core::CurrentRightLevel = QString();
  core::CurrentRightCodes = QString();
  m_app.reset();
}

void CoreTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_def, statements); }

QStringList CoreTest::Rows(const QString& sql) { return testsupport::QueryRows(m_def, sql); }

void CoreTest::WarmPool(int n) {
  // Holds every connection until the function ends; closing each one at once could let the next
  // Open reuse the same handle.
  std::vector<std::unique_ptr<plat::db::Connection>> connections;
  for (int i = 0; i < n; ++i) {
    connections.push_back(std::make_unique<plat::db::Connection>(m_def));
    connections.back()->Open();
  }
}

QStringList CoreTest::LogEntries(const QString& day) {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/") + day + QStringLiteral(".txt"));
  // A day without a file counts as no entries, so a test can compare with an empty list.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return SplitLogEntries(file.readAll());
}

QStringList SplitLogEntries(const QByteArray& bytes) {
  EXPECT_EQ(bytes.size() % 2, 0);
  EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
  QString text;
  // Low byte first: FF FE becomes U+FEFF. An odd last byte is left out, the size check above
  // having already failed.
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    text += QChar(static_cast<char16_t>(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
  }
  return testsupport::SplitErrorLogEntries(text);
}

}  // namespace coretest
