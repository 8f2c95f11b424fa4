// The invoice query runs offscreen over a real data file: its list, tree,
// date column and search, and its row commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "InvoiceFixture.h"
#include "bills/TFrm_SS_InvoiceQuery1.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"
#include "shell/ShellGlobals.h"
#include "support/DbRows.h"

namespace billtest {
namespace {

class InvoiceQueryTest : public InvoiceTest {
 protected:
  // The opener is static and outlives the window. It is cleared here because a test may install a
  // lambda that captures its own locals by reference, which are gone once the test body ends.
  void TearDown() override {
    bills::TFrm_SS_InvoiceQuery1::SetInvoiceOpener({});
    InvoiceTest::TearDown();
  }
  std::unique_ptr<bills::TFrm_SS_InvoiceQuery1> Open(int windowType) {
    // The window type travels through a global, so it must be set before the window is
    // constructed. In these tests 2 opens the issued invoices and 3 the received ones.
    shell::QueryWindowType = windowType;
    auto query = std::make_unique<bills::TFrm_SS_InvoiceQuery1>();
    // There is one spy for the whole fixture, and each Open replaces it. Reload therefore works
    // only for the window opened last; on an earlier window it would wait for a signal from the
    // wrong one.
    loaded = std::make_unique<QSignalSpy>(query.get(), &bills::DocumentQueryWindow::ListLoaded);
    query->show();
    EXPECT_TRUE(WaitFor([&] { return loaded->count() > 0 && query->ActiveWorkers() == 0; }));
    return query;
  }
  // Runs a reload and waits for it.
  void Reload(bills::TFrm_SS_InvoiceQuery1* query, const std::function<void()>& action) {
    // The spy keeps counting over the window's life, so a reload is recognised by the count
    // passing its value from before the action, not by the count being above zero.
    const int before = loaded->count();
    action();
    // A failed ASSERT leaves only this helper. The calling test goes on and its own checks then
    // run against the old list.
    ASSERT_TRUE(WaitFor([&] { return loaded->count() > before && query->ActiveWorkers() == 0; }));
  }
  static QStringList Codes(bills::TFrm_SS_InvoiceQuery1* query) {
    QStringList codes;
    if (!query->FDM_Master1.Active()) return codes;
    // Reading the codes leaves the dataset's cursor past the last row, so a test that wants a
    // certain row afterwards has to call First or Last itself.
    for (query->FDM_Master1.First(); !query->FDM_Master1.Eof(); query->FDM_Master1.Next()) {
      codes << query->FDM_Master1.FieldByName("billcode").AsString();
    }
    return codes;
  }
  void Root(bills::TFrm_SS_InvoiceQuery1* query) {
    Reload(query, [&] {
      // Making an item current in code is not a mouse click and sends no click signal, so the
      // click handler is called by hand.
      query->TreeView1->setCurrentItem(query->TreeView1->topLevelItem(0));
      query->TreeView1Click();
    });
  }
  std::unique_ptr<QSignalSpy> loaded;
};

TEST_F(InvoiceQueryTest, ListsTreeDateColumnAndSearch) {
  auto query = Open(2);
  EXPECT_EQ(query->windowTitle(), "开票查询");
  EXPECT_EQ(query->GridLayoutName, "开票查询主项");
  EXPECT_EQ(query->RadioButton2->text(), "发票");
  EXPECT_TRUE(query->RadioButton1->isChecked());
  EXPECT_TRUE(query->SpeedButton19->isHidden()) << "invoices are not printed";
  // KP-002 stays out because it was entered on 2024-03-04, SP-001 because its billtype is 1.
  EXPECT_EQ(Codes(query.get()), QStringList{"KP-001"}) << "today's issued invoices by entry date";
  EXPECT_EQ(query->StatusPanels[0]->text(), "总记录：1");
  EXPECT_FALSE(query->SpBtFirst->isEnabled());
  // Both layouts ship in the factory grid file.
  EXPECT_EQ(
      testsupport::QueryRows(m_gridDef,
                             "select gridname,count(*),sum(m_showflag) from xt_gridcfg where gridname in "
                             "('开票查询主项','收票查询主项') group by gridname order by gridname",
                             "|", "<null>"),
      (QStringList{"开票查询主项|20|18", "收票查询主项|20|18"}));
  // Only the presence of these fields is checked, so columns may be reordered or added in the
  // layout without breaking the test.
  QStringList fields;
  for (const auto& column : query->cxGrid1->Columns()) fields << column.field;
  for (const char* field : {"billstate", "billcode", "fplb_no", "t_amt", "yj_amt", "wj_amt", "tk_amt"}) {
    EXPECT_TRUE(fields.contains(field)) << field;
  }

  // The invoice date: KP-001 was issued on the 1st, so today has none by that date.
  Reload(query.get(), [&] {
    query->RadioButton2->setChecked(true);
    query->DateColumnClick();
  });
  EXPECT_TRUE(Codes(query.get()).isEmpty());
  EXPECT_EQ(query->StatusPanels[1]->text(), "总页数：0");

  Root(query.get());
  EXPECT_EQ(Codes(query.get()), (QStringList{"KP-002", "KP-001"})) << "newest first, issued only";
  // The amounts still add up to the invoice's 1000: -150 in yj_amt and 1150 in wj_amt. No check
  // below reads them; they give the grabbed window a negative and a nonzero tk_amt to show.
  Exec({"update ss_invoicebill set yj_amt=-150,wj_amt=1150,tk_amt=150 where invoicebillid=1"});
  Reload(query.get(), [&] { query->StartLoadList(); });
  Shot(query.get(), "invoice_query", true);
  Reload(query.get(), [&] {
    query->TreeView1->setCurrentItem(query->TreeView1->topLevelItem(0)->child(8));
    query->TreeView1Click();
  });
  EXPECT_EQ(Codes(query.get()), QStringList{"KP-002"}) << "已作废";

  // Back to the root, so that the searches below run over both issued invoices and not only the
  // voided one.
  Root(query.get());
  struct Search {
    int item;
    const char* typed;
    QStringList codes;
  };
  // The SQL doubles its quotes, so the stored remarks are O'Neil and a text that begins with a
  // quote and a closing bracket. The last search types that second text exactly as stored.
  Exec({"update ss_invoicebill set m_remark='O''Neil' where invoicebillid=2",
        "update ss_invoicebill set m_remark='''); delete from ss_invoicebill;-- 5%' where invoicebillid=1"});
  // Each row gives the index in the search box, the typed text and the codes expected, highest id
  // first. SP-001 exists in the table, yet searching for it here finds nothing, since a search
  // stays within the window's own kind.
  const Search searches[] = {
      {0, "8801", {"KP-001"}},
      {6, "880", {"KP-001"}},
      {5, "专用", {"KP-001"}},
      {8, "JGS", {"KP-001"}},
      {10, "O'Neil", {"KP-002"}},
      {2, "2024-03", {"KP-002", "KP-001"}},
      {4, "2024-03-01", {"KP-001"}},
      {0, "SP-001", {}},
      {10, "'); delete from ss_invoicebill;-- 5%", {"KP-001"}},
  };
  for (const Search& s : searches) {
    SCOPED_TRACE(s.typed);
    Reload(query.get(), [&] {
      query->ComboBox1->setCurrentIndex(s.item);
      query->Edit1->setText(s.typed);
      query->SpeedButton3Click();
    });
    EXPECT_EQ(Codes(query.get()), s.codes);
  }
  // All three invoices are still there, so the delete statement inside the typed text was treated
  // as text.
  EXPECT_EQ(Rows("select count(*) from ss_invoicebill"), QStringList{"3"});
  // 显示全部 with a text changes nothing; chosen, it reloads at once without the search.
  query->ComboBox1->setCurrentIndex(13);
  // Edit1 still holds the last search text at this point, which is what makes the click do
  // nothing. No signal can be awaited for a reload that must not happen, so a fixed wait is
  // followed by comparing the count.
  const int before = loaded->count();
  query->SpeedButton3Click();
  QTest::qWait(100);
  EXPECT_EQ(loaded->count(), before);
  Reload(query.get(), [&] { query->ComboBox1Change(); });
  EXPECT_EQ(query->SearchCondition, "1=1");
  EXPECT_EQ(Codes(query.get()).size(), 2);

  // The received-invoice window lists only received invoices.
  auto received = Open(3);
  EXPECT_EQ(received->windowTitle(), "收票查询");
  EXPECT_EQ(received->GridLayoutName, "收票查询主项");
  EXPECT_EQ(Codes(received.get()), QStringList{"SP-001"});
}

TEST_F(InvoiceQueryTest, PagesThroughTheListAndShowsAllRows) {
  QStringList statements;
  // 44 invoices, ids 10 to 53, join KP-001 as today's issued ones and make 45. At 30 rows a page
  // that is one full page and a second of 15.
  for (int id = 10; id < 54; ++id) {
    statements << QString(
                      "insert into ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,t_amt) "
                      "values(%1,0,'KP-%1','2024-03-05','2024-03-05',1)")
                      .arg(id);
  }
  Exec(statements);
  auto query = Open(2);
  EXPECT_EQ(query->StatusPanels[0]->text(), "总记录：45");
  EXPECT_EQ(query->StatusPanels[1]->text(), "总页数：2");
  EXPECT_EQ(query->FDM_Master1.RecordCount(), 30);
  EXPECT_TRUE(query->SpBtNext->isEnabled());
  EXPECT_FALSE(query->SpBtPrior->isEnabled());
  Reload(query.get(), [&] { query->SpBtNext->click(); });
  EXPECT_EQ(query->FDM_Master1.RecordCount(), 15);
  EXPECT_EQ(query->StatusPanels[2]->text(), "当前页：2");
  EXPECT_FALSE(query->SpBtNext->isEnabled());
  EXPECT_FALSE(query->SpBtLast->isEnabled());
  EXPECT_TRUE(query->SpBtFirst->isEnabled());
  EXPECT_TRUE(query->SpBtPrior->isEnabled());
  // The list runs from the highest id down, so KP-001 with id 1 closes the last page.
  query->FDM_Master1.Last();
  EXPECT_EQ(query->FDM_Master1.FieldByName("billcode").AsString(), "KP-001") << "oldest key last";
  Reload(query.get(), [&] { query->SpBtAll->click(); });
  EXPECT_EQ(query->FDM_Master1.RecordCount(), 45);
  EXPECT_EQ(query->StatusPanels[1]->text(), "总页数：1");
  // With all 45 rows on one page there is nowhere to go, and the button that shows all rows is
  // disabled along with the four paging buttons.
  for (QToolButton* button :
       {query->SpBtFirst, query->SpBtPrior, query->SpBtNext, query->SpBtLast, query->SpBtAll}) {
    EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
  }
}

TEST_F(InvoiceQueryTest, StateChangesReportTheRowsThatFailed) {
  Exec(
      {"insert into ss_invoicebill(invoicebillid,billtype,billcode,billdate,actdate,t_amt,billstate) "
       "values(4,0,'KP-004','2024-03-05','2024-03-05',10,0)",
       "update ss_sale set invoicebillid=1,billstate=2 where saleid=2"});  // a voided bill keeps it
  auto query = Open(2);
  Root(query.get());
  // An ASSERT, because the selections below go by position: row 0 is KP-004, row 1 KP-002 and row
  // 2 KP-001.
  ASSERT_EQ(Codes(query.get()), (QStringList{"KP-004", "KP-002", "KP-001"}));
  QSignalSpy finished(query.get(), &bills::DocumentQueryWindow::OperationFinished);
  // Runs one state command: 0 voids, 1 takes a void back, 2 deletes. The prompts are registered
  // before the command so that they are in place when it asks. An empty report means that no
  // message is expected after the question.
  auto run = [&](int operation, const char* question, const QString& report) {
    Prompts().ExpectQuestion(question, plat::ui::Answer::Yes);
    if (!report.isEmpty()) Prompts().ExpectInfoText(report);
    const int before = finished.count();
    query->StateCommand(operation);
    ASSERT_TRUE(WaitFor([&] { return finished.count() > before && query->ActiveWorkers() == 0; }));
  };
  auto select = [&](std::initializer_list<int> rows) {
    // Rows are given from 0 here, while the reports count from 1: row 2 is reported as 序号3.
    query->cxGrid1->DataController().ClearSelection();
    for (int row : rows) query->cxGrid1->DataController().SelectRow(row, true);
  };

  // Delete rows 1 and 3: KP-004 goes, KP-001 is referred to by SR-002.
  select({0, 2});
  run(2, "是否确定删除选中的 2 张单据？", "序号3：单据已被【SR-002】引用，请先删除！\r\n");
  EXPECT_EQ(Codes(query.get()), (QStringList{"KP-002", "KP-001"}));
  EXPECT_EQ(Rows("select count(*) from ss_invoicebill where invoicebillid=4"), QStringList{"0"});
  // The log entry outlives the invoice and is still found under the deleted id.
  EXPECT_EQ(Rows("select opcontent from xt_log where billid=4 and logflag=1"), QStringList{"【删除】开票单"});

  // Void both: KP-002 is void already, KP-001 referred to.
  select({0, 1});
  // KP-004 is gone, so KP-002 is now row 0 and KP-001 row 1. The failures are expected from the
  // bottom row up, 序号2 before 序号1.
  run(0, "是否确定作废选中的 2 张单据？",
      "序号2：单据已被【SR-002】引用，请先删除！\r\n序号1：单据已作废或已删除！\r\n");
  EXPECT_EQ(Rows("select billstate from ss_invoicebill where invoicebillid=1"), QStringList{"0"});

  // Unvoid KP-002: the row is read again in place; a second unvoid is refused.
  select({0});
  // With one row selected the question names the invoice's code instead of a count.
  run(1, "是否确定反作废单据【KP-002】？", "");
  query->FDM_Master1.First();
  EXPECT_EQ(query->FDM_Master1.FieldByName("billstate").AsInteger(), 0);
  EXPECT_TRUE(query->FDM_Master1.FieldByName("zf_name").AsString().isEmpty());
  select({0});
  run(1, "是否确定反作废单据【KP-002】？", "序号1：单据状态已改变或已删除！\r\n");

  // Without the right the refusal names the window and the operation; nothing is asked.
  core::CurrentRightLevel = core::kRightLevelOther;
  // The one right granted covers neither of the two operations tried next.
  core::CurrentRightCodes = "0102808";
  Prompts().ExpectInfo(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
      "开票查询中添加【删除】权限！");
  query->StateCommand(2);
  Prompts().ExpectInfo(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
      "开票查询中添加【反作废】权限！");
  query->StateCommand(1);
}

TEST_F(InvoiceQueryTest, EditingReadsOnlyTheFocusedRowAgain) {
  int opened = 0;
  // -1 is no invoice kind, so the check below cannot pass unless the opener was really called.
  int openedKind = -1;
  int savedFlag = 0;
  // Takes the place of the invoice dialog. It records what it was asked to open and returns
  // whether the invoice was saved; for a save it also changes the row in the data file, so that a
  // fresh read can be told from the old values.
  bills::TFrm_SS_InvoiceQuery1::SetInvoiceOpener([&](QWidget*, int id, int kind) {
    opened = id;
    openedKind = kind;
    if (savedFlag != 0)
      Exec({"update ss_invoicebill set fplb_no='changed' where invoicebillid=" + QString::number(id)});
    return savedFlag;
  });
  auto query = Open(3);
  query->FDM_Master1.First();
  query->N8->trigger();
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(openedKind, 1);
  QTest::qWait(100);
  EXPECT_TRUE(query->FDM_Master1.FieldByName("fplb_no").AsString().isEmpty()) << "closed without a save";

  savedFlag = 1;
  query->N8->trigger();
  // The wait is on the field itself and not on ListLoaded, since only the focused row is expected
  // to be read again.
  ASSERT_TRUE(WaitFor([&] { return query->FDM_Master1.FieldByName("fplb_no").AsString() == "changed"; }));

  // An empty list opens nothing.
  Reload(query.get(), [&] {
    query->ComboBox1->setCurrentIndex(1);
    query->Edit1->setText("none");
    query->SpeedButton3Click();
  });
  // Cleared because the earlier calls left 3 here, which would look like another opening.
  opened = 0;
  query->EditCommand();
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace billtest
