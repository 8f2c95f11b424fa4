#pragma once
// A program folder with fresh factory database files whose connection
// definitions are registered by the program's own pool opening, under names
// of this test: AppBaseDir points at the folder, the installation's data
// folder is the build's factory folder, protected texts use a key of this
// test, the operator "出纳" is logged in and the clock stands at
// 2024-03-05 09:00:00. Teardown removes every definition again.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "support/TempAppDir.h"

namespace testsupport {

class InstalledProgramTest : public ::testing::Test {
 public:  // case tables arrange through the fixture
  // `prefix` starts the definition names ("pr" gives pr1_Pool_Clt_DBName_26.1...).
  explicit InstalledProgramTest(QString prefix) : m_prefix(std::move(prefix)) {}

  void SetUp() override;
  void TearDown() override;

  QString AppPath(const QString& name) const { return m_app->FilePath(name); }
  void ExecData(const QStringList& statements);
  QStringList DataRows(const QString& sql, const QString& separator = QStringLiteral(","));
  // Error-log entries of 2024-03-05, each without its U+FEFF and line end.
  QStringList LogEntries() const;

  std::unique_ptr<TempAppDir> m_app;
  QTemporaryDir m_keyDir;
  const QDateTime m_now{QDate(2024, 3, 5), QTime(9, 0, 0)};

 protected:
  // Runs once the program folder and the globals stand, before the pool opens.
  virtual void BeforePoolOpens() {}

 private:
  QString m_prefix;
};

}  // namespace testsupport
