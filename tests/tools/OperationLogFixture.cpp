#include "OperationLogFixture.h"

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

namespace logtest {

void OperationLogTest::SetUp() {
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_dataDef = QStringLiteral("logtest_data%1").arg(++serial);
  plat::db::ConnectionPool::instance().AddDefinition(m_dataDef, m_app->DataFile(), testsupport::FactoryPassword(),
                                                     false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_dataDef;
  core::ListPageSize = 30;
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentRightLevel = core::kRightLevelAdministrator;
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  ui::InstallTableHandBack();
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  Prompts().OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
}

void OperationLogTest::TearDown() {
  EXPECT_EQ(Prompts().Pending(), 0) << "expected prompts were not shown";
  m_prompts.reset();
  plat::Clock::Reset();
  plat::db::ConnectionPool::instance().RemoveDefinition(m_dataDef);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::CurrentStaffId = 0;
  core::CurrentStaffName = QString();
  core::CurrentRightLevel = QString();
  core::ListPageSize = 30;
  m_app.reset();
}

void OperationLogTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_dataDef, statements); }

QStringList OperationLogTest::Rows(const QString& sql) { return testsupport::QueryRows(m_dataDef, sql); }

QStringList OperationLogTest::LogEntries() {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(file.readAll().constData()), file.size() / 2);
  return text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
}

void SaveShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("LOG_SHOTS");
  if (!folder.isEmpty()) window->grab().save(folder + "/" + name + ".png");
}

bool OperationLogTest::WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

QString OperationLogTest::LogRow(int id, const QString& opdate, const QString& content, int billId, int flag,
                                 const QString& op, const QString& code) {
  return QStringLiteral("insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) "
                        "values(%1,'%2','%3','%4','%5',%6,%7)")
      .arg(id)
      .arg(op, opdate, QString(content).replace("'", "''"), code)
      .arg(billId)
      .arg(flag);
}

}  // namespace logtest
