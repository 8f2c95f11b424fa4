#pragma once
// A program folder with fresh factory database files for one test, set up as
// start-up sets it: the start-up values (AppBaseDir, connection-definition names
// new for the test), the three definitions registered with the installation's
// password, and no operator logged in. The user's folders (runtime folder for
// the instance lock, data home for the menu entries, the secret key) point into
// temporary folders of the test; prompts are scripted; the clock stands at
// 2024-03-05 09:00:00.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/ui/ScriptedPrompts.h"
#include "support/TempAppDir.h"

class QDialog;

namespace apptest {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the three connection definitions of the folder (start-up does it
  // through the data module; tests of single routines call this).
  void OpenPool();
  // Runs the statements in one transaction on the data database.
  void Exec(const QStringList& statements);
  // Rows of a query on the data database, columns joined by "|", NULL as "<null>".
  QStringList Rows(const QString& sql);
  // The whole error log of the test day (empty when there is none).
  QString ErrorLogText() const;
  QString AppPath(const QString& name) const { return m_app->FilePath(name); }
  // Adds an operator row; loginpwd NULL when password is "<null>".
  void AddStaff(int id, const QString& name, const QString& password, int gly = 0, int loginflag = 1,
                int useflag = 0);

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QTemporaryDir m_userDir;  // runtime folder, data home and the secret key
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
};

// Waits (processing events) until the dialog's workers have ended.
bool WaitForWorkers(QDialog* dialog);

}  // namespace apptest
