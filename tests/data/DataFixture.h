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

// A row of the upgrade file's script table; content nullptr is NULL.
struct UpgradeScript {
  int recid;
  int versionno;
  bool flag;
  const char* content;
};

// The log the statements leave beside the book at `book` when a run is
// killed before its last close: written on a handle that copies nothing into
// the file. The handle's close then copies them in; the caller puts the file
// back as it wants it.
QByteArray LogOfStatementsAlone(const QString& book, const QByteArray& password,
                                const QStringList& statements);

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
  // Builds a keyed upgrade file with the shipped script table and these rows
  // in place of the factory one, as the next start of the program finds it.
  void WriteUpgradeFile(const QList<UpgradeScript>& scripts);
  // The data file's stored version (xt_accountset dbver).
  void SetStoredVersion(const QString& value);

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QTemporaryDir m_keyDir;
};

}  // namespace datatest
