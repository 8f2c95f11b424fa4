/*
 * Builds the program environment that the log tests share and gives them insert statements for log
 * rows and optional window pictures.
 */
#include "OperationLogFixture.h"

#include <QWidget>

#include "core/Globals.h"
#include "ui/common/TableHandBack.h"

using testsupport::ProgramSetup;

namespace logtest {

OperationLogTest::OperationLogTest() : ProgramTest(ProgramSetup(QStringLiteral("logtest"))) {}

void OperationLogTest::SetUp() {
  ProgramTest::SetUp();
  // The page size is a process-wide value, so it is set here and again in TearDown to keep one
  // test's change from reaching the next.
  core::ListPageSize = 30;
  ui::InstallTableHandBack();
}

void OperationLogTest::TearDown() {
  core::ListPageSize = 30;
  ProgramTest::TearDown();
}

void SaveShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("LOG_SHOTS");
  if (!folder.isEmpty()) window->grab().save(folder + "/" + name + ".png");
}

QString OperationLogTest::LogRow(int id, const QString& opdate, const QString& content, int billId, int flag,
                                 const QString& op, const QString& code) {
  // Only the content has its quotes doubled, so op and code must contain none.
  return QStringLiteral(
             "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) "
             "values(%1,'%2','%3','%4','%5',%6,%7)")
      .arg(id)
      .arg(op, opdate, QString(content).replace("'", "''"), code)
      .arg(billId)
      .arg(flag);
}

}  // namespace logtest
