#pragma once
// A program folder with fresh factory database files for one test: AppBaseDir
// points at it, the three connection definitions are registered under names
// of this test with the installation's password, the clock stands at
// 2024-03-05 09:00:00 and secrets are protected with a key of this test.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "support/TempAppDir.h"

namespace datatest {

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString AppPath(const QString& name) const { return m_app->FilePath(name); }
  // Runs the statements in one transaction on the data database.
  void ExecData(const QStringList& statements);
  // Rows of a query on the data database, columns joined by ",", NULL as "".
  QStringList DataRows(const QString& sql);
  // Error-log entries of the day, each without its U+FEFF and line end.
  QStringList LogEntries() const;

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QTemporaryDir m_keyDir;
};

}  // namespace datatest
