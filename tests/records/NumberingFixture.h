#pragma once
// A program folder with fresh factory database files, registered as the data
// database (DbPoolName) for one test; AppBaseDir points at it, the operator is
// 管理员 without a department and the clock stands at 2024-01-15 09:30:00.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "support/TempAppDir.h"

namespace plat::db {
class Connection;
}

#include "support/QtPrinters.h"

namespace numberingtest {

class NumberingTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the statements (one each) in one committed transaction.
  void Exec(const QStringList& statements);
  // Rows of a query, columns joined by ",", NULL as "".
  QStringList Rows(const QString& sql);
  // Runs `work` on a private connection inside a write transaction, committed
  // when `work` returns and rolled back when it throws (the throw passes on).
  void InTransaction(const std::function<void(plat::db::Connection&)>& work);
  // Error-log entries of the day file, each without its U+FEFF.
  QStringList LogEntries(const QString& day = QStringLiteral("2024-01-15"));

  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_def;
};

}  // namespace numberingtest
