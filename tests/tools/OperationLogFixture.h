#pragma once
// A program folder with fresh factory files for one log or upgrade test: the
// data file as DbPoolName, an administrator logged in, the clock at
// 2024-03-05 14:07:31 (a Tuesday) and scripted prompts whose surprises fail
// the test. The folder is removed in teardown.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

namespace logtest {

class OperationLogTest : public testsupport::ProgramTest {
 protected:
  OperationLogTest();
  void SetUp() override;
  void TearDown() override;

  // One xt_log row.
  static QString LogRow(int id, const QString& opdate, const QString& content, int billId = 0, int flag = 100,
                        const QString& op = QStringLiteral("张三"), const QString& code = QString());
};

// Saves a picture of `window` as <name>.png into the folder named by the
// environment variable LOG_SHOTS (for looking at the windows); nothing without it.
void SaveShot(class QWidget* window, const QString& name);

}  // namespace logtest
