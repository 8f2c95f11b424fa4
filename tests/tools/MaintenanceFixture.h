#pragma once
// A program folder with fresh factory data registered as the data file for
// one test (AppBaseDir and the three definitions of this test), an
// administrator logged in, and helpers to read and write the data file.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

namespace maintenancetest {

class MaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the statements in one transaction on the data file.
  void Exec(const QStringList& statements);
  // Rows of a query, columns joined by ",", NULL as "".
  QStringList Rows(const QString& sql);
  int Count(const QString& table);
  // Every row of every table of the data file, for before/after comparisons.
  QStringList Dump();
  // Business rows in the documents, the log, the attachments and the base tables.
  void AddBusinessRows();

  std::unique_ptr<testsupport::TempAppDir> m_app;
};

}  // namespace maintenancetest
