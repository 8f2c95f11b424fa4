#pragma once
// A program folder with fresh factory files for one status-operation test: the
// data file as DbPoolName, the operator 管理员, the clock at
// 2024-03-05 14:07:31, and a small ledger:
//   invoice 1 KP-001 (issued, 1000.00) settled by bills 1 SR-001 (income,
//     500.00) and 2 SR-002 (income, 400.00);
//   invoice 2 SP-001 (received, 300.00) that no bill names;
//   invoice 3 KP-003 (issued, 200.00) named by the voided bill 4 SR-004;
//   bill 3 ZC-001 (expense, 80.00) without an invoice.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

namespace billstatustest {

class BillStatusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Exec(const QStringList& statements);
  // Rows of a query, columns joined by ",", NULL as "<null>".
  QStringList Rows(const QString& sql);
  // Error-log entries of the test day, each without its U+FEFF.
  QStringList LogEntries();
  // Every bill and invoice with its state and amounts: what a refusal must leave as it was.
  QStringList Ledger();
  // The operation-log rows in key order.
  QStringList OperationLog();

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_def;
};

}  // namespace billstatustest
