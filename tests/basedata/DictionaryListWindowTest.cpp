// The system dictionary window as the operator uses it: choosing a kind,
// adding through the item editor, deleting ticked entries, the opening
// balance command and the right refusals.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "DictionaryItemFixture.h"
#include "basedata/DictionaryRowsDelete.h"
#include "basedata/DictionaryWindowsRegistration.h"
#include "basedata/TFrm_AA_BaseEdit1.h"
#include "basedata/TFrm_AA_BaseList.h"
#include "basedata/TFrm_AA_ChargeaccountEdit1.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/RunModal.h"
#include "shell/FormRegistry.h"
#include "ui/common/LookupEditors.h"

namespace dictionarytest {
namespace {

using basedata::TFrm_AA_BaseList;

// Owns one window per test. Open must come first, because the other helpers use m_window without a
// null check, and it should be called once, since a second call would drop the first pointer.
class DictionaryListWindowTest : public DictionaryItemTest {
 protected:
  // The order matters: the modal driver is global and is taken away first, then the workers must
  // finish before the window they report to is deleted, and the base teardown comes last. A test
  // that never opens a window leaves the pointer null.
  void TearDown() override {
    plat::ui::SetModalDriver({});
    if (m_window != nullptr) {
      EXPECT_TRUE(WaitFor([this] { return m_window->ActiveWorkers() == 0; }));
      delete m_window;
    }
    DictionaryItemTest::TearDown();
  }
  TFrm_AA_BaseList* Open() {
    m_window = new TFrm_AA_BaseList;
    m_window->show();
    Settle();
    return m_window;
  }
  // Waits for the background work, then handles events still queued so that results reach the
  // window. A failed ASSERT leaves just this helper; the calling test continues.
  void Settle() {
    ASSERT_TRUE(WaitFor([this] { return m_window->ActiveWorkers() == 0; }));
    QCoreApplication::processEvents();
  }
  // Calls the click handler directly, because setting the current item sends no click. That also
  // makes choosing the already current node reload the list.
  void Choose(const QString& caption) {
    QTreeWidgetItem* item = m_window->TreeView1->findItems(caption, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    m_window->TreeView1->setCurrentItem(item);
    m_window->TreeView1Click();
    Settle();
  }
  // Walks the window's own dataset and doesn't restore its position, so commands that act on the
  // focused row should run before it.
  QStringList Listed() {
    QStringList names;
    plat::db::MemTable& t = m_window->FDM_Master1;
    if (!t.Active()) return names;
    for (t.First(); !t.Eof(); t.Next()) names << t.FieldByName("name").AsString();
    return names;
  }
  // Row indexes count from 0, while the messages to the operator count from 1: index 1 is reported
  // as 序号2. Earlier ticks are dropped first.
  void Tick(const QList<int>& rowIndexes) {
    auto& controller = m_window->cxGrid1->DataController();
    controller.ClearSelection();
    for (int row : rowIndexes) controller.SelectRow(row, true);
  }
  TFrm_AA_BaseList* m_window = nullptr;
};

// In the income list 停用收入 (6) is stopped and leads, 其他收入 (2) is active, and 销售收入 (1) is the
// default and closes it. Among remarks alike in both flags the higher key leads, so 3 stands
// before 2. The opening balance command N2 shows for the account kind alone.
TEST_F(DictionaryListWindowTest, EachKindListsItsTableInListOrder) {
  Exec(
      {"insert into aa_chargetype(chargetypeid,name,typeflag,defaultflag,useflag) values "
       "(6,'停用收入',0,0,1)",
       "insert into aa_remark(remarkid,name,typeflag) values "
       "(1,'收款备注',0),(2,'付款说明',1),(3,'另一说明',1)"});
  TFrm_AA_BaseList* w = Open();
  EXPECT_EQ(w->windowTitle(), "系统字典");
  ASSERT_EQ(w->TreeView1->topLevelItemCount(), 7);
  // Defaults last, stopped before active, newest first.
  EXPECT_EQ(Listed(), QStringList({"停用收入", "其他收入", "销售收入"}));
  EXPECT_FALSE(w->N2->isVisible());
  struct Case {
    QString caption;
    QStringList names;
    QString label;
    bool balance;
  };
  const Case cases[] = {
      {"支出类别", {"其他支出", "采购支出", "日常费用"}, "类别", false},
      {"收支账户", {"银行存款", "现金"}, "账户", true},
      {"收入备注", {"收款备注"}, "备注", false},
      {"支出备注", {"另一说明", "付款说明"}, "说明", false},
      {"业务项目", {"日常业务"}, "项目", false},
      {"发票类别", {"增值税专用发票", "增值税普通发票"}, "类别", false},
  };
  for (const Case& c : cases) {
    Choose(c.caption);
    EXPECT_EQ(Listed(), c.names) << c.caption.toStdString();
    EXPECT_EQ(w->ListItemLabel, c.label) << c.caption.toStdString();
    EXPECT_EQ(w->N2->isVisible(), c.balance) << c.caption.toStdString();
  }
  // The same node again reloads it.
  Exec({"insert into aa_invoicetype(invoicetypeid,name) values (3,'电子发票')"});
  Choose("发票类别");
  EXPECT_EQ(Listed().first(), "电子发票");
  EXPECT_EQ(w->cxGrid1->Columns().size(), 4);
  EXPECT_EQ(w->cxGrid1->Columns().at(0).caption, "名称");
}

// The driver stands in for the operator while the dialog is modal. It waits for loading to end
// before typing, then for the save to finish and the editor to hide, and returns the dialog
// result. Its checks return 0 on a wrong dialog because gtest's ASSERT macros can't be used in a
// function that returns a value.
TEST_F(DictionaryListWindowTest, AddOpensTheItemEditorForTheKindAndTheNewRowIsListed) {
  TFrm_AA_BaseList* w = Open();
  Choose("支出备注");
  plat::ui::SetModalDriver([](QDialog* dialog) {
    auto* editor = qobject_cast<basedata::TFrm_AA_BaseEdit1*>(dialog);
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return 0;
    editor->show();
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->ActiveWorkers() == 0; }));
    EXPECT_EQ(editor->windowTitle(), "说明");
    editor->Edit1->setText("差旅说明");
    editor->BitBtn2->click();
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->ActiveWorkers() == 0 && !editor->isVisible(); }));
    return 1;
  });
  w->SpBtAdd->click();
  // typeflag 1 shows that the chosen kind, 支出备注, reached the save.
  EXPECT_EQ(Rows("select name,typeflag from aa_remark"), QStringList({"差旅说明,1"}));
  EXPECT_EQ(Listed(), QStringList({"差旅说明"})) << "appended without a reload";
}

// Both ticked rows are tried: 5 goes, while 4 is held by the trigger and reported by its position
// before the deletion. Prompts are announced before the click that raises them.
TEST_F(DictionaryListWindowTest, DeleteRemovesTickedRowsAndReportsTheOnesThatStay) {
  TFrm_AA_BaseList* w = Open();
  Choose("支出类别");  // 其他支出(5), 采购支出(4), 日常费用(3)
  // 采购支出 (row 2) cannot go.
  Exec(
      {"create trigger t_keep before delete on aa_chargetype when old.chargetypeid=4 "
       "begin select raise(abort,'in use'); end"});
  Tick({0, 1});
  Prompts().ExpectQuestion("是否确定删除？", plat::ui::Answer::Yes);
  Prompts().ExpectInfoText("序号2：删除失败！\r\n");
  w->SpBtDelete->click();
  Settle();
  EXPECT_EQ(Rows("select chargetypeid from aa_chargetype where typeflag=1 order by 1"),
            QStringList({"3", "4"}));
  EXPECT_EQ(Listed(), QStringList({"采购支出", "日常费用"}));
  // 采购支出 has moved from index 1 to 0, so its tick must follow the row and not the position.
  EXPECT_EQ(w->cxGrid1->DataController().GetSelectedCount(), 1) << "the row that stayed is still ticked";

  // No: nothing happens.
  Prompts().ExpectQuestion("是否确定删除？", plat::ui::Answer::No);
  w->SpBtDelete->click();
  Settle();
  EXPECT_EQ(Listed().size(), 2);
}

// Calls the delete routine directly with pairs of row number and key. 18 succeeds; 17 returns a
// message, which is reported while the walk goes on; 15 throws, which ends it, so 12 is never
// tried. What was deleted before the exception still comes back in deletedIds, so a caller can
// drop those rows.
TEST_F(DictionaryListWindowTest, DeleteWalksFromTheBottomAndStopsAtAFailure) {
  QStringList calls;
  const QList<basedata::DictionaryDeleteTarget> targets = {{2, 12}, {5, 15}, {7, 17}, {8, 18}};
  const auto outcome = basedata::DeleteDictionaryRows(
      "aa_remark", "remarkid", targets, [&calls](const QString&, const QString& condition) -> QString {
        calls << condition;
        if (condition == "remarkid=17") return "删除失败！";
        if (condition == "remarkid=15") throw std::runtime_error("grid gone");
        return QString();
      });
  EXPECT_EQ(calls, QStringList({"remarkid=18", "remarkid=17", "remarkid=15"}));
  EXPECT_EQ(outcome.deletedIds, QList<int>({18}));
  EXPECT_EQ(outcome.report, "序号7：删除失败！\r\n操作失败：grid gone！\r\n");
}

TEST_F(DictionaryListWindowTest, RefusalsForOperatorsWithoutTheRight) {
  core::CurrentRightLevel = core::kRightLevelOther;
  core::CurrentRightCodes = "0100102-0100103-0100104-0100105-0100106";
  TFrm_AA_BaseList* w = Open();
  Choose("收支账户");
  // Every dictionary right, yet no administrator: the opening balance is refused.
  Prompts().ExpectInfo(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工目录->"
      "员工资料中勾选管理员标志！");
  w->N2->trigger();

  // The codes shrink while the window stays open, so the refusals below count on rights being
  // looked up when a command is used.
  core::CurrentRightCodes = "0100102";
  const std::pair<QToolButton*, QString> cases[] = {
      {w->SpBtAdd, "新增"}, {w->SpBtEdit, "修改"}, {w->SpBtDelete, "删除"}};
  for (const auto& [button, operation] : cases) {
    Prompts().ExpectInfo(
        "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【" +
        operation + "】权限！");
    button->click();
  }
  Prompts().ExpectInfo(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
      "系统字典中添加【导出】权限！");
  w->N8->trigger();
  EXPECT_EQ(Listed().size(), 2);
}

// With no row to act on, the commands must end before they open a dialog or ask a question; the
// driver fails the test if one appears.
TEST_F(DictionaryListWindowTest, EmptyListIgnoresEditDeleteAndBalance) {
  Exec({"delete from aa_chargeaccount"});
  TFrm_AA_BaseList* w = Open();
  Choose("收支账户");
  plat::ui::SetModalDriver([](QDialog*) {
    ADD_FAILURE() << "no dialog expected";
    return 0;
  });
  w->SpBtEdit->click();
  w->SpBtDelete->click();
  w->N2->trigger();
  EXPECT_EQ(w->cxGrid1->NoDataText(), "提示：当前没有可显示的数据！");
}

// Nothing is ticked or located here: after loading, the first row has the focus. That is 银行存款,
// since the default account 现金 sorts last.
TEST_F(DictionaryListWindowTest, OpeningBalanceCommandEditsTheFocusedAccount) {
  TFrm_AA_BaseList* w = Open();
  Choose("收支账户");  // 银行存款(2), 现金(1)
  plat::ui::SetModalDriver([](QDialog* dialog) {
    auto* editor = qobject_cast<basedata::TFrm_AA_ChargeaccountEdit1*>(dialog);
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return 0;
    editor->show();
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->ActiveWorkers() == 0; }));
    EXPECT_EQ(editor->Edit1->text(), "银行存款");
    editor->Edit2->setText("3000");
    editor->BitBtn2->click();
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->ActiveWorkers() == 0 && !editor->isVisible(); }));
    return 1;
  });
  w->N2->trigger();
  EXPECT_EQ(Rows("select qc_amt from aa_chargeaccount where chargeaccountid=2"), QStringList({"3000"}));
  // Read from the list's current row without a reload, so the dialog itself must have written the
  // amount there.
  EXPECT_DOUBLE_EQ(w->FDM_Master1.FieldByName("qc_amt").AsFloat(), 3000);
}

// The form registry is emptied first so that the finds prove this registration, and again
// afterwards because it is global. The lookup editors are cleared by the fixture's TearDown.
TEST_F(DictionaryListWindowTest, RegistrationOffersTheWindowAndBothEditors) {
  shell::FormRegistry::Clear();
  basedata::RegisterDictionaryWindows();
  EXPECT_TRUE(shell::FormRegistry::Has("TFrm_AA_BaseList"));
  for (const char* table : {"aa_chargetype", "aa_remark", "aa_company"}) {
    EXPECT_NE(ui::LookupEditors::Find(table), nullptr) << table;
  }
  shell::FormRegistry::Clear();
}

}  // namespace
}  // namespace dictionarytest
