#pragma once
// A program folder with fresh factory files for one test: the data file as
// DbPoolName, the grid-layout file (read-only, as the program opens it) as
// GridCfgPoolName, an administrator logged in as staff 1, the clock at
// 2024-03-05 14:07:31 and scripted prompts whose surprises fail the test.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "platform/grid/GridTypes.h"
#include "platform/ui/ScriptedPrompts.h"
#include "support/TempAppDir.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace uitest {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Statements run in one transaction on the data file.
  void Exec(const QStringList& statements);
  // Statements run on the grid-layout file through a writable definition of
  // its own; the program's read-only definition is registered again after.
  void ExecGrid(const QStringList& statements);
  // Rows of a query on the data file, columns joined by ",".
  QStringList Rows(const QString& sql);
  // Error-log entries of the test day, each without its U+FEFF.
  QStringList LogEntries();
  // The scripted prompts of this test.
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }
  // Processes events until `done` holds (bounded; only a broken program reaches the bound).
  static bool WaitFor(const std::function<bool()>& done);

  // An operator without administrator rights holding `codes` ("0100103-0100203").
  static void LogInAsClerk(const QString& codes);

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_dataDef;
  QString m_gridDef;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
};

// A plain text column of a grid.
plat::ui::GridColumn TextColumn(const QString& field, const QString& caption, int width);

// An "insert into <table> (<columns>) values (...)" for each row of values.
QStringList Inserts(const QString& table, const QString& columns, const QStringList& rows);

}  // namespace uitest
