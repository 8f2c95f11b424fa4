// One command over several selected rows: each document by itself, refusals
// reported with their row numbers, the others done.
#include <gtest/gtest.h>

#include <stdexcept>

#include "BillStatusFixture.h"
#include "bills/BillStatusBatch.h"
#include "bills/BillStatusChange.h"

namespace billstatustest {
namespace {

using bills::ApplyBillOperation;
using bills::SelectedDocument;

TEST_F(BillStatusTest, EachSelectedRowIsWorkedFromTheLastAndRefusalsAreNumbered) {
  // Rows 2, 5 and 7 of the list are selected; the bill in row 5 is already void.
  const QList<SelectedDocument> selected = {{1, 1}, {4, 4}, {6, 3}};
  QList<int> done;
  const QString report = ApplyBillOperation(bills::kDocumentBill, bills::kOperationDelete, selected,
                                            [&](const SelectedDocument& d) { done << d.id; });
  EXPECT_EQ(report, QStringLiteral("序号5：单据已作废或已删除！\r\n"));
  EXPECT_EQ(done, QList<int>({3, 1}));
  EXPECT_EQ(Rows("select saleid from ss_sale order by saleid"), QStringList({"2", "4"}));
  EXPECT_EQ(Rows("select billid from xt_log order by logid"), QStringList({"3", "1"}));

  EXPECT_EQ(ApplyBillOperation(bills::kDocumentBill, bills::kOperationUnvoid, {{0, 4}}), QString());
  EXPECT_EQ(ApplyBillOperation(bills::kDocumentBill, bills::kOperationVoid, {}), QString());
}

TEST_F(BillStatusTest, AFailureOutsideTheChangeEndsTheRunAndKeepsWhatWasDone) {
  const QList<SelectedDocument> selected = {{0, 1}, {1, 2}, {2, 3}};
  const QString report = ApplyBillOperation(bills::kDocumentBill, bills::kOperationVoid, selected,
                                            [](const SelectedDocument& d) {
                                              if (d.id == 2) throw std::runtime_error("list row lost");
                                            });
  EXPECT_EQ(report, QStringLiteral("操作失败：list row lost！\r\n"));
  // Rows 3 and 2 were changed (each committed by itself), row 1 was not reached.
  EXPECT_EQ(Rows("select saleid,billstate from ss_sale where saleid<4 order by saleid"),
            QStringList({"1,0", "2,2", "3,2"}));
}

}  // namespace
}  // namespace billstatustest
