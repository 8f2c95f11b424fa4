/*
 * Builds the program state a test runs in and takes it down again. SetUp points the environment,
 * key path, factory folder and clock at test values before InitStartupGlobals runs, then clears
 * the operator and starts scripted prompts. The pool is left to the test: OpenPool must run before
 * Exec, Rows or AddStaff, which reach the database through core::DbPoolName.
 */
#include "AppFixture.h"

#include <QDialog>
#include <QFile>
#include <QTest>

#include "app/StartupGlobals.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "platform/os/ProtectedText.h"
#include "platform/ui/WorkerHost.h"
#include "support/DbRows.h"

namespace apptest {

void AppTest::SetUp() {
  m_app = std::make_unique<testsupport::TempAppDir>();
  ASSERT_TRUE(m_userDir.isValid());
  // The XDG rules want a runtime folder that its owner alone can access, hence mode 0700.
  QFile::setPermissions(m_userDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", m_userDir.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", (m_userDir.path() + QStringLiteral("/data")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (m_userDir.path() + QStringLiteral("/config")).toLocal8Bit());
  plat::os::ProtectedText::SetDefaultKeyPath(m_userDir.path() + QStringLiteral("/secret.key"));
  data::SetInstallDataDir(testsupport::FactoryDir());
  // ErrorLogText opens the log file named after this date, so the two must change together.
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
  app::InitStartupGlobals(m_app->Path());
  core::CurrentStaffId = 0;
  core::CurrentStaffName = QString();
  core::CurrentRightLevel = QString();
  core::CurrentRightCodes = QString();
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  (*m_prompts)->OnFailure([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
}

void AppTest::TearDown() {
  // Read before the reset, because the count of prompts still expected lives in the scope that
  // m_prompts owns.
  EXPECT_EQ((*m_prompts)->Pending(), 0) << "prompts expected but not shown";
  m_prompts.reset();
  // The definitions go while the program folder still exists; m_app is released last.
  plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  plat::Clock::Reset();
  core::LoginOk = false;
  m_app.reset();
}

void AppTest::OpenPool() { data::OpenConnectionPool(); }

void AppTest::Exec(const QStringList& statements) {
  testsupport::ExecStatements(core::DbPoolName, statements);
}

QStringList AppTest::Rows(const QString& sql) {
  return testsupport::QueryRows(core::DbPoolName, sql, QStringLiteral("|"), QStringLiteral("<null>"));
}

QString AppTest::ErrorLogText() const {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray bytes = file.readAll();
  // The bytes are taken as UTF-16 units of two bytes each, so 10 bytes give a length of 5.
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

void AppTest::AddStaff(int id, const QString& name, const QString& password, int gly, int loginflag,
                       int useflag) {
  // The marker text becomes a bare NULL; anything else is quoted with inner quotes doubled, so a'b
  // becomes 'a''b'.
  const QString pwd = password == QLatin1String("<null>")
                          ? QStringLiteral("NULL")
                          : QLatin1Char('\'') + QString(password).replace('\'', "''") + QLatin1Char('\'');
  // Both %1 take the id, so 7 gives staffid 7 and tablecode YG7. The flags follow the column order
  // loginflag, useflag, gly_flag, which differs from the parameter order.
  Exec({QStringLiteral(
            "insert into aa_staff(staffid,tablecode,name,department_name,loginflag,useflag,gly_flag,"
            "loginpwd,idlemin,printpreview,defaultprint) values(%1,'YG%1','%2','财务部',%3,%4,%5,%6,"
            "15,1,0)")
            .arg(id)
            .arg(QString(name).replace('\'', "''"))
            .arg(loginflag)
            .arg(useflag)
            .arg(gly)
            .arg(pwd)});
}

bool WaitForWorkers(QDialog* dialog) {
  // The dialog must also derive from WorkerHost. The result is false when workers are still active
  // after 20 seconds.
  auto* host = dynamic_cast<plat::ui::WorkerHost*>(dialog);
  return QTest::qWaitFor([host] { return host->ActiveWorkers() == 0; }, 20000);
}

}  // namespace apptest
