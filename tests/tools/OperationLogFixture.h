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

#include "platform/ui/ScriptedPrompts.h"
#include "support/TempAppDir.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace logtest {

class OperationLogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Exec(const QStringList& statements);
  QStringList Rows(const QString& sql);
  // Error-log entries of the test day.
  QStringList LogEntries();
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }
  static bool WaitFor(const std::function<bool()>& done);
  // One xt_log row.
  static QString LogRow(int id, const QString& opdate, const QString& content, int billId = 0, int flag = 100,
                        const QString& op = QStringLiteral("张三"), const QString& code = QString());

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_dataDef;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
};

// Saves a picture of `window` as <name>.png into the folder named by the
// environment variable LOG_SHOTS (for looking at the windows); nothing without it.
void SaveShot(class QWidget* window, const QString& name);

}  // namespace logtest
