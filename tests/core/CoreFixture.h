#pragma once
// A program folder with fresh factory database files, registered as the data
// database (DbPoolName) for the length of one test; AppBaseDir points at it and
// the clock stands at 2024-03-05 14:07:31.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

namespace coretest {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the statements (one each) in one transaction on the data database.
  void Exec(const QStringList& statements);
  // Rows of a query, columns joined by ",", NULL as "".
  QStringList Rows(const QString& sql);
  // Opens n handles of the data database at once and gives them back, so that
  // n threads start without waiting for a keyed open each.
  void WarmPool(int n);
  // Error-log entries of the day file, each without its U+FEFF.
  QStringList LogEntries(const QString& day = QStringLiteral("2024-03-05"));

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_def;
};

// Entries of an error-log file's bytes; checks that the file starts with U+FEFF.
QStringList SplitLogEntries(const QByteArray& bytes);

}  // namespace coretest
