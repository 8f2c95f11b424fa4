#pragma once
// The common ground of the tests that run the program's code on a real data
// file: a fresh program folder with the factory files, the data file (and, if
// asked, the grid-layout file) registered in the pool under names of this
// test, AppBaseDir pointing at the folder, 管理员 (staff 1) logged in, the
// clock at 2024-03-05 14:07:31 and, if asked, scripted prompts whose surprises
// fail the test. Teardown undoes all of it. Area fixtures derive from it and
// add their own globals and helpers.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/ui/ScriptedPrompts.h"
#include "support/PromptsStarter.h"
#include "support/TempAppDir.h"

namespace testsupport {

struct ProgramSetup {
  // How the grid-layout file is registered as GridCfgPoolName.
  enum class Grid { None, ReadOnly, Writable };

  // `name` starts the pool definition names ("billtest" gives billtest_data1...).
  explicit ProgramSetup(QString name) : name(std::move(name)) {}
  ProgramSetup& WithGrid(Grid how) {
    grid = how;
    return *this;
  }
  // Neither scripted prompts nor a login's rights: the engine tests run without both.
  ProgramSetup& EngineOnly() {
    administrator = false;
    prompts = false;
    return *this;
  }
  ProgramSetup& RowsJoinedBy(QString joint, QString nullShownAs) {
    separator = std::move(joint);
    nullText = std::move(nullShownAs);
    return *this;
  }

  QString name;
  Grid grid = Grid::None;
  // The operator holds administrator rights and no right codes; when false the
  // rights are left as they are.
  bool administrator = true;
  // Scripted prompts whose surprises fail the test (a test program of a
  // widget layer only).
  bool prompts = true;
  // Rows(): columns joined by `separator`, NULL shown as `nullText`.
  QString separator = QStringLiteral(",");
  QString nullText;
};

class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(ProgramSetup setup) : m_setup(std::move(setup)) {}

  void SetUp() override;
  void TearDown() override;

  // Statements run in one transaction on the data file.
  void Exec(const QStringList& statements);
  // Rows of a query on the data file, joined as the setup says.
  QStringList Rows(const QString& sql);
  // Error-log entries of the test day, each without its U+FEFF.
  QStringList LogEntries();
  // The scripted prompts of this test (only with `prompts`).
  plat::ui::ScriptedPrompts& Prompts() { return *m_prompts.prompts; }
  // Processes events until `done` holds (bounded; only a broken program reaches the bound).
  static bool WaitFor(const std::function<bool()>& done);
  // An operator without administrator rights holding `codes` ("0100103-0100203").
  static void LogInAsClerk(const QString& codes);

  std::unique_ptr<TempAppDir> m_app;
  QString m_dataDef;
  QString m_gridDef;
  PromptsScope m_prompts;

 private:
  ProgramSetup m_setup;
};

}  // namespace testsupport
