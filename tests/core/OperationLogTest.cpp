/*
 * Checks the operation log in xt_log, where each row holds the operator, the time, a text, the
 * document and a key from the counter in xt_tablekey. The write functions work on two queries of
 * the caller's connection, inside the caller's transaction, so row and counter are kept or undone
 * together. LogRows and Counter read through m_def instead, so the tests call them after the
 * transaction has ended.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "core/Globals.h"
#include "core/OperationLog.h"
#include "core/OperationLogTexts.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace coretest {
namespace {

using plat::db::Connection;
using plat::db::Query;
using plat::db::TransactionGuard;

class OperationLogTest : public CoreTest {
 protected:
  QStringList LogRows() {
    return Rows(
        QStringLiteral("select logid,op_name,opdate,opcontent,billcode,billid,logflag from xt_log "
                       "order by logid"));
  }
  QStringList Counter() {
    return Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='xt_log'"));
  }
};

TEST_F(OperationLogTest, RowsCarryTheOperatorTheTimeAndTheirOwnKeys) {
  // Without a counter row the first write has to start the numbering itself; the keys 1 to 3 and
  // the final counter of 3 show that it did.
  Exec({QStringLiteral("delete from xt_tablekey where tablename='xt_log'")});
  // The apostrophe here and those in the style name below must reach the table unchanged.
  core::CurrentStaffName = QStringLiteral("O'Brien 张");
  Connection connection(m_def);
  Query read(connection), write(connection);
  TransactionGuard transaction(connection);
  core::WriteOperationLog(read, write, core::BillStatusLogText(core::StatusOperation::Void, 1),
                          QStringLiteral("SR-001"), 35, core::kLogFlagBill);
  core::WriteOperationLog(read, write, core::PrintLogText(QStringLiteral("样式'A'")),
                          QStringLiteral("SR-001"), 35, core::kLogFlagBill);
  // This entry belongs to no document: the empty code and the id 0 show up as ",,0" in the
  // expected row.
  core::WriteOperationLog(read, write, core::UpdateLogText({.masterChanged = true, .systemSettings = true}),
                          QString(), 0, core::kLogFlagSettings);
  transaction.Commit();

  EXPECT_EQ(LogRows(),
            (QStringList{
                QStringLiteral("1,O'Brien 张,2024-03-05 14:07:31,【作废】支出单,SR-001,35,0"),
                QStringLiteral("2,O'Brien 张,2024-03-05 14:07:31,【打印】单据【样式'A'】,SR-001,35,0"),
                QStringLiteral("3,O'Brien 张,2024-03-05 14:07:31,【修改】系统设置,,0,100"),
            }));
  EXPECT_EQ(Counter(), QStringList{QStringLiteral("3")});
}

TEST_F(OperationLogTest, ARunOfRowsTakesItsKeysAtOnceInOrder) {
  Connection connection(m_def);
  Query read(connection), write(connection);
  TransactionGuard transaction(connection);
  // Takes key 1, so the run below starts in the middle of the count and must get 2 to 251.
  core::WriteOperationLog(read, write, core::NewRecordLogText(), QStringLiteral("SR-000"), 1,
                          core::kLogFlagBill);
  // More rows than one statement carries, with quotes in the codes.
  QList<core::LoggedDocument> printed;
  // Codes rise while ids fall from 1000 to 751, so keys given out by id instead of by list
  // position would be noticed.
  for (int i = 0; i < 250; ++i) printed.append({QStringLiteral("SR-'%1").arg(i), 1000 - i});
  core::WriteOperationLogs(read, write, QStringLiteral("【打印】"), printed, core::kLogFlagBill);
  // An empty list must add no row and take no key, or the last row could not have key 252.
  core::WriteOperationLogs(read, write, QStringLiteral("nothing"), {}, core::kLogFlagBill);
  core::WriteOperationLog(read, write, core::NewRecordLogText(), QStringLiteral("SR-999"), 2,
                          core::kLogFlagBill);
  transaction.Commit();

  const QStringList rows = LogRows();
  // Stops the test on a wrong count, since the loop and the check of rows[251] index into the
  // list.
  ASSERT_EQ(rows.size(), 252);
  // rows[0] is the single entry from before the run, so item i stands at i + 1 with key i + 2:
  // item 0 is rows[1], with key 2 and id 1000.
  for (int i = 0; i < 250; ++i) {
    EXPECT_EQ(
        rows[i + 1],
        QStringLiteral("%1,管理员,2024-03-05 14:07:31,【打印】,SR-'%2,%3,0").arg(i + 2).arg(i).arg(1000 - i));
  }
  EXPECT_TRUE(rows[251].startsWith(QStringLiteral("252,"))) << rows[251].toStdString();
  EXPECT_EQ(Counter(), QStringList{QStringLiteral("252")});
}

TEST_F(OperationLogTest, ARolledBackOrFailedOperationLeavesNeitherRowNorKey) {
  Connection connection(m_def);
  Query read(connection), write(connection);
  {
    // The block ends without Commit, so the guard's destructor rolls back. Both the row and the
    // counter's step to 1 have to disappear.
    TransactionGuard transaction(connection);
    core::WriteOperationLog(read, write, core::NewRecordLogText(), QStringLiteral("SR-002"), 36, 0);
  }  // the operation failed at its commit
  EXPECT_EQ(LogRows(), QStringList());
  EXPECT_EQ(Counter(), QStringList{QStringLiteral("0")});

  // Runs between the two blocks, while connection has no transaction open that could hold a lock
  // against the drop.
  Exec({QStringLiteral("drop table xt_log")});
  {
    TransactionGuard transaction(connection);
    // The failure must reach the caller, who would otherwise commit the operation without its log
    // row. Whatever the counter did before the throw is undone with the transaction.
    EXPECT_THROW(core::WriteOperationLog(read, write, core::NewRecordLogText(), QString(), 1, 0),
                 std::exception);
  }  // the caller's handler rolls back
  EXPECT_EQ(Counter(), QStringList{QStringLiteral("0")});
}

TEST(OperationLogTextsTest, Vocabulary) {
  using core::StatusOperation;
  // The number chooses the document's name: 0 gives 收入单 or 开票单, 1 gives 支出单 or 收票单. For bills 7
  // reads like 1, so the choice there is not limited to the values 0 and 1.
  const std::pair<QString, QString> cases[] = {
      {core::BillStatusLogText(StatusOperation::Void, 0), QStringLiteral("【作废】收入单")},
      {core::BillStatusLogText(StatusOperation::Unvoid, 1), QStringLiteral("【反作废】支出单")},
      {core::BillStatusLogText(StatusOperation::Delete, 7), QStringLiteral("【删除】支出单")},
      {core::InvoiceStatusLogText(StatusOperation::Void, 0), QStringLiteral("【作废】开票单")},
      {core::InvoiceStatusLogText(StatusOperation::Unvoid, 0), QStringLiteral("【反作废】开票单")},
      {core::InvoiceStatusLogText(StatusOperation::Delete, 1), QStringLiteral("【删除】收票单")},
      {core::PrintLogText(QStringLiteral("收入单样式")), QStringLiteral("【打印】单据【收入单样式】")},
      {core::PrintImageLogText(QStringLiteral("A")), QStringLiteral("【导出打印图片】单据【A】")},
      {core::NewRecordLogText(), QStringLiteral("【新增】单据")},
      {core::UpdateLogText({}), QString()},
      {core::UpdateLogText({.detailsAdded = true}), QStringLiteral("【新增】明细")},
      {core::UpdateLogText(
           {.masterChanged = true, .detailsDeleted = true, .detailsAdded = true, .detailsChanged = true}),
       QStringLiteral("【修改】主单据、【删除】明细、【新增】明细、【修改】明细")},
      {core::UpdateLogText({.masterChanged = true, .detailsChanged = true, .systemSettings = true}),
       QStringLiteral("【修改】系统设置、【修改】系统设置、编号设置")},
  };
  // Parts of an update text keep a fixed order, master, deleted, added, changed, joined by "、".
  // With systemSettings the master part reads 【修改】系统设置 and the changed details 【修改】系统设置、编号设置, so
  // two flags name 系统设置 twice. No flags give an empty text.
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace coretest
