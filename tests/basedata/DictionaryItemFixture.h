#pragma once
// A program folder with fresh factory files for one dictionary test: the data
// file as DbPoolName, an administrator logged in, the clock at
// 2024-03-05 14:07:31 and scripted prompts whose surprises fail the test.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "platform/ui/ScriptedPrompts.h"
#include "support/TempAppDir.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace dictionarytest {

class DictionaryItemTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Exec(const QStringList& statements);
  // Rows of a query, columns joined by ",", NULL as "".
  QStringList Rows(const QString& sql);
  // Error-log entries of the test day, each without its U+FEFF.
  QStringList LogEntries();
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }
  static bool WaitFor(const std::function<bool()>& done);

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_dataDef;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
};

}  // namespace dictionarytest
