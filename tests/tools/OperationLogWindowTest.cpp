// The two log windows as the operator uses them: the per-document log, the
// system log opening on today's rows, paging, deleting ticked rows when one
// of them cannot be deleted, and a failed load reported instead of "no data".
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "OperationLogFixture.h"
#include "core/ErrorLog.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/WorkerHost.h"
#include "tools/LogQueries.h"
#include "tools/TFrm_Clt_OpLog.h"
#include "tools/TFrm_Clt_SysLog.h"

namespace {

using namespace tools;
using logtest::OperationLogTest;

// Keeps the table's order, so callers can check sorting with a plain list comparison.
QStringList Ids(plat::db::MemTable& table) {
  QStringList ids;
  for (int r = 0; r < table.RecordCount(); ++r) ids << table.Value(r, table.FieldIndex("logid")).toString();
  return ids;
}

// The panels hold, in this order, the total of rows, the number of pages and the current page.
QStringList Status(TFrm_Clt_SysLog& w) {
  return {w.StatusPanels[0]->text(), w.StatusPanels[1]->text(), w.StatusPanels[2]->text()};
}

// One digit for each button in the order first, prior, next, last, all. "00111" is the first of
// several pages and "11001" the last.
QString Buttons(TFrm_Clt_SysLog& w) {
  QString s;
  for (QPushButton* b : {w.SpBtFirst, w.SpBtPrior, w.SpBtNext, w.SpBtLast, w.SpBtAll})
    s += b->isEnabled() ? '1' : '0';
  return s;
}

TEST_F(OperationLogTest, DocumentWindowListsItsRowsOrReportsAFailedLoad) {
  Exec({LogRow(7, "2024-03-01 10:00:00", "【修改】收入单", 57, 0),
        LogRow(3, "2024-03-01 09:00:00", "【新增】收入单", 57, 0),
        LogRow(4, "2024-03-01 09:00:00", "【新增】发票", 57, 1)});
  {
    // The inner block destroys this window before the table is dropped below, so that the second
    // window starts on its own.
    TFrm_Clt_OpLog w;
    w.BillId = 57;
    w.LogKind = kLogKindBill;
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Loaded(); }));
    EXPECT_EQ(Ids(w.FDM_Master1), QStringList({"3", "7"}));
    logtest::SaveShot(&w, "oplog");
    EXPECT_EQ(w.windowTitle(), "操作日志");
    EXPECT_GE(w.width(), 835);
    EXPECT_GE(w.height(), 500);
  }
  // Without the table the load must fail. The probe runs the document query first to obtain the
  // database's own error text, which the window's message is then expected to contain word for
  // word.
  Exec({"drop table xt_log"});
  plat::db::MemTable probe;
  const QString error = QueryDocumentLog(&probe, 57, kLogKindBill).error;
  ASSERT_FALSE(error.isEmpty());
  Prompts().ExpectInfo("操作失败：" + error + "！");
  TFrm_Clt_OpLog w;
  w.BillId = 57;
  w.show();
  ASSERT_TRUE(WaitFor([&] { return w.Loaded(); }));
  // A failed load leaves the table inactive, which sets it apart from a load that found no rows.
  EXPECT_FALSE(w.FDM_Master1.Active());
  const QStringList entries = LogEntries();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_TRUE(entries[1].contains("[A_10000]"));
}

class SysLogWindowTest : public OperationLogTest {
 protected:
  // The counter is read before the command runs, so a load that finishes at once is noticed too. A
  // timeout ends this helper but not the calling test.
  void Load(TFrm_Clt_SysLog& w, const std::function<void()>& command) {
    const int before = w.FinishedLoads();
    command();
    ASSERT_TRUE(WaitFor([&] { return w.FinishedLoads() > before; }));
  }
};

TEST_F(SysLogWindowTest, OpensOnTodayAndPagesThroughIt) {
  QStringList rows;
  for (int i = 1; i <= 31; ++i)
    rows << LogRow(i, QStringLiteral("2024-03-05 10:%1:00").arg(i, 2, 10, QChar('0')), "x");
  // Row 40 lies one second before today and must stay out of the opening list. Row 41 is what the
  // search at the end looks for.
  rows << LogRow(40, "2024-03-04 23:59:59", "昨天的") << LogRow(41, "2024-02-29 08:00:00", "上月的");
  Exec(rows);
  TFrm_Clt_SysLog w;
  w.resize(1000, 600);
  Load(w, [&] { w.show(); });
  EXPECT_EQ(Status(w), QStringList({"总记录：31", "总页数：2", "当前页：1"}));
  EXPECT_EQ(Buttons(w), "00111");
  EXPECT_EQ(w.FDM_Master1.RecordCount(), 30);
  EXPECT_EQ(Ids(w.FDM_Master1).first(), "31") << "newest first";
  logtest::SaveShot(&w, "syslog");

  Load(w, [&] { w.SpBtNextClick(); });
  EXPECT_EQ(Status(w), QStringList({"总记录：31", "总页数：2", "当前页：2"}));
  EXPECT_EQ(Buttons(w), "11001");
  EXPECT_EQ(Ids(w.FDM_Master1), QStringList({"1"}));

  Load(w, [&] { w.SpBtPriorClick(); });
  EXPECT_EQ(Buttons(w), "00111");

  Load(w, [&] { w.SpBtAllClick(); });
  EXPECT_EQ(Status(w), QStringList({"总记录：31", "总页数：1", "当前页：1"}));
  EXPECT_EQ(Buttons(w), "00000");
  EXPECT_EQ(w.FDM_Master1.RecordCount(), 31);

  // The root of the tree lists the whole log; a search keeps that node.
  w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(0));
  // The total is 33: today's 31 rows plus the two older ones.
  Load(w, [&] { w.TreeView1Click(); });
  EXPECT_EQ(Status(w)[0], "总记录：33");
  w.Edit1->setText("上月");
  Load(w, [&] { w.SpeedButton3Click(); });
  EXPECT_EQ(Ids(w.FDM_Master1), QStringList({"41"}));
}

TEST_F(SysLogWindowTest, DeletesTheTickedRowsThatCanGoAndListsTheOthers) {
  // The trigger makes the database refuse to delete logid 2 while the other rows can go, so a
  // single run meets both outcomes.
  Exec({LogRow(1, "2024-03-05 08:00:00", "一"), LogRow(2, "2024-03-05 09:00:00", "二"),
        LogRow(3, "2024-03-05 10:00:00", "三"), LogRow(4, "2024-03-05 11:00:00", "四"),
        "create trigger keep_two before delete on xt_log when old.logid=2 begin select raise(abort,'kept'); "
        "end"});
  TFrm_Clt_SysLog w;
  w.resize(1000, 600);
  Load(w, [&] { w.show(); });
  ASSERT_EQ(Ids(w.FDM_Master1), QStringList({"4", "3", "2", "1"}));
  // Tick rows 2, 3 and 4 of the list (logid 3, 2, 1).
  auto& controller = w.cxGrid1->DataController();
  controller.ClearSelection();
  for (int row : {1, 2, 3}) controller.SelectRow(row, true);

  // The number in the message is the row's place in the list counted from 1, not its logid: logid
  // 2 stands third in 4, 3, 2, 1. Both prompts are scripted before the click because the delete
  // asks and reports while it runs.
  Prompts().ExpectQuestion("是否确定删除？", plat::ui::Answer::Yes).ExpectInfoText("序号3：删除失败！\r\n");
  const int before = w.FinishedDeletes();
  w.SpBtDelClick();
  ASSERT_TRUE(WaitFor([&] { return w.FinishedDeletes() > before; }));
  // The list is loaded again after the deletes, so it shows the untouched row 4 and the refused
  // row 2.
  EXPECT_EQ(Ids(w.FDM_Master1), QStringList({"4", "2"}));
  EXPECT_EQ(Rows("select logid from xt_log order by logid"), QStringList({"2", "4"}));
  EXPECT_EQ(Status(w), QStringList({"总记录：2", "总页数：1", "当前页：1"}))
      << "the counts follow the deletes";

  // Nothing listed: nothing asked.
  Exec({"delete from xt_log where logid=4"});
  w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(0)->child(1));  // 昨日
  Load(w, [&] { w.TreeView1Click(); });
  EXPECT_EQ(Status(w), QStringList({"总记录：0", "总页数：0", "当前页：1"}));
  EXPECT_EQ(Buttons(w), "00000");
  // No prompt is scripted for this click, so a question would fail the test.
  w.SpBtDelClick();
}

}  // namespace
