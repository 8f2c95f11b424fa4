#pragma once
// A program folder with fresh factory database files registered as the data
// database (DbPoolName); AppBaseDir points at it, the operator is 管理员
// (staff 1) and the clock stands at 2024-03-05 14:07:31.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

namespace enginetest {

// Rows() joins columns by "|" and shows NULL as "<null>"; no prompts are scripted
// and the operator's rights are left alone.
class EngineTest : public testsupport::ProgramTest {
 protected:
  EngineTest();
  void SetUp() override;
  void TearDown() override;

  QString Scalar(const QString& sql);
  int Count(const QString& table);
  // Counter rows of xt_tablekey as "name=maxkey", sorted.
  QStringList TableKeys();
  // The counter of one table; -1 without a counter row.
  int MaxKey(const QString& table);
  // A file in the test's own scratch folder (outside the program folder).
  QString WriteSource(const QString& name, const QByteArray& data);
  QString AttachmentPath(const QString& name) const;

  std::unique_ptr<QTemporaryDir> m_scratch;
};

// A new income bill's master fragments: remark and amount.
struct BillFields {
  QString fields;
  QString values;
};
BillFields NewBillFields(const QString& remark, double amount, int invoiceId = 0);

}  // namespace enginetest
