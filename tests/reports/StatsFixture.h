#pragma once
// A program folder with fresh factory files registered as the data database,
// with bills, invoices, categories and counterparties written straight into
// their tables.
#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "platform/ui/ScriptedPrompts.h"
#include "statements/ReportStatement.h"
#include "support/TempAppDir.h"

namespace statstest {

struct Bill {
  int type;   // 0 income, 1 expense
  int state;  // 0 valid, 1 audited, 2 void
  QString act;
  QString bill;
  QString category;
  double amount;
  int company = 0;
  int refund = 0;
  int invoice = 0;
};

struct Invoice {
  int id;
  int type;
  int state;
  QString act;
  double amount;
  double settled;
  int company;
};

class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  void Exec(const QStringList& statements);
  QStringList Rows(const QString& sql, const QString& separator = QStringLiteral("|"));
  // The rows of a statement as it is run (its sums summed from the bills of
  // the file), or of `around` with the statement as run in place of "%1".
  QStringList Ran(const reports::ReportStatement& statement, const QString& around = QStringLiteral("%1"),
                  const QString& separator = QStringLiteral("|"));
  void AddBills(const QVector<Bill>& bills);
  void AddInvoices(const QVector<Invoice>& invoices);

  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_def;
  QString m_gridDef;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
};

}  // namespace statstest
