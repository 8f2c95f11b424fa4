// The counterparty directory as an operator uses it: page by page with the
// paging buttons, narrowed by category, state and search, adding with the
// selected category, and deleting ticked rows that no bill names.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "DepartmentFixture.h"
#include "basedata/CategoryNodeWriter.h"
#include "basedata/TFrm_AA_CompanyEdit1.h"
#include "basedata/TFrm_AA_CompanyList.h"
#include "core/Globals.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/WorkerHost.h"
#include "platform/ui/WorkerRegistry.h"

namespace {

using basedata::TFrm_AA_CompanyList;

class CounterpartyListTest : public deptest::BaseDataTest {
 protected:
  void SetUp() override {
    BaseDataTest::SetUp();
    m_pageSize = core::ListPageSize;
    core::ListPageSize = 3;
    Exec(
        {"insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
         "(1,'供应商',-1,'01','01'),(2,'本地供应商',1,'0101','0101'),(3,'客户',-1,'02','02'),"
         "(4,'孤儿类',99,'03','09')",
         "insert into aa_company (companyid,tablecode,name,namecode,companytypeid,remark,useflag) values "
         "(1,'DW001','甲公司','JGS',1,'',0),(2,'DW002','乙公司','YGS',2,'老客户',0),"
         "(3,'DW003','丙公司','BGS',3,'',0),(4,'DW004','丁''s店','DSD',0,'',0),"
         "(5,'DW005','戊公司','WGS',4,'',1)",
         "insert or replace into xt_tablekey (tablename,maxkey) values ('aa_company',5)"});
  }
  void TearDown() override {
    if (m_list != nullptr) {
      EXPECT_TRUE(Settle(m_list));
      delete m_list;
    }
    core::ListPageSize = m_pageSize;
    BaseDataTest::TearDown();
  }
  TFrm_AA_CompanyList* OpenList() {
    m_list = new TFrm_AA_CompanyList;
    m_list->resize(1000, 600);
    m_list->show();
    EXPECT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
    return m_list;
  }
  void Run(const std::function<void()>& command) {
    command();
    EXPECT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
  }
  QStringList Ids() {
    QStringList ids;
    plat::db::MemTable& t = m_list->FDM_Master1;
    if (!t.Active()) return ids;
    for (int r = 0; r < t.RecordCount(); ++r) ids << t.Value(r, t.FieldIndex("companyid")).toString();
    return ids;
  }
  // The enabled paging buttons as "FPNLA" letters and the three status panels.
  QString Paging() {
    QString state;
    const std::pair<QToolButton*, char> buttons[] = {{m_list->SpBtFirst, 'F'},
                                                     {m_list->SpBtPrior, 'P'},
                                                     {m_list->SpBtNext, 'N'},
                                                     {m_list->SpBtLast, 'L'},
                                                     {m_list->SpBtAll, 'A'}};
    for (const auto& [button, letter] : buttons) state += button->isEnabled() ? QChar(letter) : QChar('-');
    for (QLabel* panel : m_list->StatusPanels) state += " " + panel->text();
    return state;
  }
  QTreeWidgetItem* Node(const QString& name) {
    const auto found = m_list->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  void ClickNode(const QString& name) {
    Run([&] {
      m_list->TreeView1->setCurrentItem(Node(name));
      m_list->TreeView1Click();
    });
  }

  TFrm_AA_CompanyList* m_list = nullptr;
  int m_pageSize = 30;
};

TEST_F(CounterpartyListTest, PagesFollowThePageSizeAndTheButtons) {
  OpenList();
  EXPECT_EQ(m_list->windowTitle(), "往来单位目录");
  EXPECT_EQ(Ids(), QStringList({"1", "2", "3"}));
  EXPECT_EQ(Paging(), "--NLA 总记录：4 总页数：2 当前页：1");
  EXPECT_EQ(m_list->ListCondition, "1=1 and a.useflag=0");
  Run([this] { m_list->SpBtNextClick(); });
  EXPECT_EQ(Ids(), QStringList({"4"}));
  EXPECT_EQ(Paging(), "FP--A 总记录：4 总页数：2 当前页：2");
  Run([this] { m_list->SpBtPriorClick(); });
  EXPECT_EQ(Paging(), "--NLA 总记录：4 总页数：2 当前页：1");
  Run([this] { m_list->SpBtLastClick(); });
  EXPECT_EQ(Paging(), "FP--A 总记录：4 总页数：2 当前页：2");
  Run([this] { m_list->SpBtAllClick(); });
  EXPECT_EQ(Ids(), QStringList({"1", "2", "3", "4"}));
  EXPECT_EQ(Paging(), "----- 总记录：4 总页数：1 当前页：1");
  // Exactly one page's rows: one page, nothing to page to.
  Run([this] { m_list->RadioButton3->click(); });
  Exec({"update aa_company set useflag=1 where companyid in (3,4)"});
  Run([this] { m_list->N6Click(); });
  EXPECT_EQ(Ids(), QStringList({"3", "4", "5"}));
  EXPECT_EQ(Paging(), "----- 总记录：3 总页数：1 当前页：1");
  // Rows vanished after the buttons were set: the page comes back in range.
  Exec({"delete from aa_company"});
  Run([this] { m_list->SpBtNextClick(); });
  EXPECT_EQ(Ids(), QStringList());
  EXPECT_EQ(Paging(), "----- 总记录：0 总页数：0 当前页：1");
}

TEST_F(CounterpartyListTest, CategoryStateAndSearchNarrowTheList) {
  OpenList();
  // The orphan category stays at the top level after the root.
  ASSERT_NE(Node("孤儿类"), nullptr);
  EXPECT_EQ(m_list->TreeView1->indexOfTopLevelItem(Node("孤儿类")), 1);
  Run([this] { m_list->RadioButton1->click(); });
  EXPECT_EQ(Ids(), QStringList({"1", "2", "3"}));  // first page of all five
  ClickNode("供应商");                             // with its descendants
  EXPECT_EQ(Ids(), QStringList({"1", "2"}));
  ClickNode("孤儿类");
  EXPECT_EQ(Ids(), QStringList({"5"}));
  ClickNode("全部");  // no category part: rows without a category too
  EXPECT_EQ(m_list->ListCondition, "1=1");

  struct Case {
    int item;
    QString text;
    QStringList ids;
  };
  const Case cases[] = {
      {0, "老客", {"2"}},  // 模糊查询 reaches the remark
      {1, "003", {"3"}},   // 按单位编号查询
      {2, "jgs", {"1"}},   // 按单位名称查询 by mnemonic code
      {2, "'s", {"4"}},    // a quote in the text
      {3, "老", {"2"}},    // 按备注查询
      {4, "甲", {"2"}},    // 显示全部 with a text: nothing is loaded
      {2, "", {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    m_list->ComboBox1->setCurrentIndex(c.item);
    m_list->Edit1->setText(c.text);
    Run([this] { m_list->SpeedButton3Click(); });
    EXPECT_EQ(Ids(), c.ids) << c.item << " " << c.text.toStdString();
  }
  EXPECT_EQ(m_list->BaseCondition, " 1=1");
  // A search runs within the chosen category; a tree click drops it.
  ClickNode("供应商");
  m_list->ComboBox1->setCurrentIndex(0);
  m_list->Edit1->setText("公司");
  Run([this] { m_list->SpeedButton3Click(); });
  EXPECT_EQ(Ids(), QStringList({"1", "2"}));
  // The tree refresh leaves no node selected: the next load has no category part.
  Run([this] { m_list->MenuItem13Click(); });
  Run([this] { m_list->N6Click(); });
  EXPECT_FALSE(m_list->ListCondition.contains("levelcode"));
  EXPECT_EQ(m_list->Edit1->text(), "公司");
}

// Types added or deleted in 往来单位分类 reach the open directory's tree at
// once; F5 reads the tree again as well as the list (a type another program
// added), and both keep the type the list is narrowed to.
TEST_F(CounterpartyListTest, TheTreeFollowsTheTypeEditorAndF5ReadsItAgain) {
  OpenList();
  m_list->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_list));
  ClickNode("供应商");
  basedata::CategoryNodeInsert added;
  added.table = "aa_companytype";
  added.keyField = "companytypeid";
  added.name = "新类";
  added.namecode = "XL";
  int key = 0;
  ASSERT_EQ(basedata::InsertNewNode(added, &key), QString());
  EXPECT_TRUE(WaitFor([this] { return Node("新类") != nullptr && !m_list->Busy(); }));
  EXPECT_EQ(m_list->TreeView1->currentItem(), Node("供应商"));
  ASSERT_EQ(basedata::DeleteCategoryNode("aa_companytype", "companytypeid", key), QString());
  EXPECT_TRUE(WaitFor([this] { return Node("新类") == nullptr && !m_list->Busy(); }));

  Exec(
      {"insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
       "(9,'外来类',-1,'05','05')"});
  QTest::keyClick(m_list->TreeView1, Qt::Key_F5);
  EXPECT_TRUE(WaitFor([this] { return Node("外来类") != nullptr && !m_list->Busy(); }));
  EXPECT_EQ(m_list->TreeView1->currentItem(), Node("供应商"));
  EXPECT_EQ(Ids(), QStringList({"1", "2"}));
}

TEST_F(CounterpartyListTest, DeleteKeepsTheRowsABillNames) {
  Exec({"insert into ss_sale (saleid,billtype,billcode,companyid) values (1,0,'SR-001',2)"});
  OpenList();
  plat::ui::DataControllerFacade& rows = m_list->cxGrid1->DataController();
  rows.SelectRow(0, false);
  rows.SelectRow(1);
  rows.SelectRow(2);
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除？"), plat::ui::Answer::Yes);
  Prompts().ExpectInfoText(QStringLiteral("序号2：该往来单位已被收入单【SR-001】引用，不能删除！\r\n"));
  Run([this] { m_list->SpBtDeleteClick(); });
  EXPECT_EQ(Rows("select companyid from aa_company order by 1"), QStringList({"2", "4", "5"}));
  // The counts follow, and the row of the second page now fits on the first.
  EXPECT_EQ(Ids(), QStringList({"2", "4"}));
  EXPECT_EQ(Paging(), "----- 总记录：2 总页数：1 当前页：1");
  EXPECT_EQ(m_list->cxGrid1->DataController().GetSelectedCount(), 1);
  // Nothing ticked: asked, then nothing happens.
  rows.ClearSelection();
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除？"), plat::ui::Answer::Yes);
  Run([this] { m_list->SpBtDeleteClick(); });
  EXPECT_EQ(Ids(), QStringList({"2", "4"}));
}

TEST_F(CounterpartyListTest, CommandsRefuseWithoutTheirRight) {
  OpenList();
  LogInAsClerk("0100502");
  const QString advice = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在");
  Prompts().ExpectInfo(advice + QStringLiteral("基础数据->员工资料->往来单位目录中添加【新增】权限！"));
  m_list->SpBtAddClick();
  Prompts().ExpectInfo(advice + QStringLiteral("基础数据->员工资料->往来单位目录中添加【修改】权限！"));
  m_list->SpBtEditClick();
  Prompts().ExpectInfo(advice + QStringLiteral("基础数据->员工资料->往来单位目录中添加【删除】权限！"));
  m_list->SpBtDeleteClick();
  Prompts().ExpectInfo(advice + QStringLiteral("基础数据->员工资料->往来单位目录中添加【导出】权限！"));
  m_list->N8Click();
  Prompts().ExpectInfo(advice + QStringLiteral("员工目录->员工资料->表格列配置中添加【新增】权限！"));
  m_list->N1Click();
  Prompts().ExpectInfo(advice + QStringLiteral("基础数据->员工资料->往来单位目录中添加【修改】权限！"));
  m_list->N2Click();
}

TEST_F(CounterpartyListTest, AddStartsWithTheSelectedCategoryAndAppendsTheRow) {
  OpenList();
  ClickNode("本地供应商");
  DriveModals([](QDialog* dialog) {
    auto* e = qobject_cast<basedata::TFrm_AA_CompanyEdit1*>(dialog);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Box_Goodstype->Text(), "本地供应商");
    EXPECT_EQ(e->Box_Goodstype->Tag(), 2);
    e->Edit1->setText("己公司");
    e->BitBtn2->click();
    EXPECT_TRUE(Settle(e));
  });
  m_list->SpBtAddClick();
  EXPECT_EQ(Rows("select companytypeid from aa_company where name='己公司'"), QStringList({"2"}));
  EXPECT_EQ(Ids(), QStringList({"2", "6"}));
  EXPECT_EQ(Paging(), "----- 总记录：2 总页数：1 当前页：1") << "the count follows the new row";
  // With the root selected the editor starts without a category.
  ClickNode("全部");
  DriveModals([](QDialog* dialog) {
    auto* e = qobject_cast<basedata::TFrm_AA_CompanyEdit1*>(dialog);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Box_Goodstype->Text(), "");
    EXPECT_EQ(e->Box_Goodstype->Tag(), 0);
    e->close();
  });
  m_list->SpBtAddClick();
}

// The list shows what its editor stores as it stores it: the first row
// saved into an empty list is counted at once, and a counterparty stopped in
// the editor leaves the 正常 list.
TEST_F(CounterpartyListTest, TheListAndItsCountsFollowWhatTheEditorSaves) {
  Exec({"delete from aa_company"});
  OpenList();
  EXPECT_EQ(Paging(), "----- 总记录：0 总页数：0 当前页：1");
  QString whileOpen;
  DriveModals([&](QDialog* dialog) {
    auto* e = qobject_cast<basedata::TFrm_AA_CompanyEdit1*>(dialog);
    ASSERT_NE(e, nullptr);
    e->Edit1->setText("己公司");
    e->BitBtn1->click();  // 保存新增: the editor stays for the next one
    EXPECT_TRUE(Settle(e));
    whileOpen = Paging();
    e->close();
  });
  m_list->SpBtAddClick();
  EXPECT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
  EXPECT_EQ(whileOpen, "----- 总记录：1 总页数：1 当前页：1");
  EXPECT_EQ(Paging(), "----- 总记录：1 总页数：1 当前页：1");
  EXPECT_EQ(Ids(), QStringList({"6"}));

  DriveModals([&](QDialog* dialog) {
    auto* e = qobject_cast<basedata::TFrm_AA_CompanyEdit1*>(dialog);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(WaitFor([e] { return e->Edit1->text() == "己公司"; }));
    e->CheckBox1->setChecked(true);
    e->BitBtn2->click();
    EXPECT_TRUE(Settle(e));
  });
  m_list->SpBtEditClick();
  EXPECT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
  EXPECT_EQ(Rows("select useflag from aa_company where name='己公司'"), QStringList({"1"}));
  EXPECT_EQ(Ids(), QStringList());
  EXPECT_EQ(Paging(), "----- 总记录：0 总页数：0 当前页：1");
}

TEST_F(CounterpartyListTest, ClosingDuringALoadDropsItsLateSteps) {
  QPointer<TFrm_AA_CompanyList> list = new TFrm_AA_CompanyList;
  list->show();
  ASSERT_GT(list->ActiveWorkers(), 0);
  plat::ui::ReleaseWindow(list);  // closed while the tree and layout loads run
  EXPECT_TRUE(WaitFor([] { return plat::ui::WorkerRegistry::Running() == 0; }));
  EXPECT_TRUE(WaitFor([&list] { return list.isNull(); }));
}

}  // namespace
