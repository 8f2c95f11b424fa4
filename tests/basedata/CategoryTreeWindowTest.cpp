// The category tree: how rows become nodes, the tree window's commands in
// maintenance and picker mode, and the node editor's saves and close question.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "DepartmentFixture.h"
#include "basedata/CategoryTreeBuild.h"
#include "basedata/TFrm_Clt_TreeEdit1.h"
#include "basedata/TFrm_Clt_TreeList.h"
#include "platform/ui/WaitOverlay.h"

namespace {

using basedata::TCategoryNodeData;
using basedata::TFrm_Clt_TreeEdit1;
using basedata::TFrm_Clt_TreeList;

// The tree as text: one line per node, indented two blanks a level, "+" when its children show.
void Describe(QTreeWidgetItem* item, int depth, QStringList& lines) {
  // The "+" needs both an open flag and children, so a leaf that expandAll has opened prints as
  // its bare name.
  lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0) +
               (item->isExpanded() && item->childCount() > 0 ? "+" : "");
  // Children are written whether or not their parent is open, so a collapsed branch still appears
  // in the text, for example "客户" without a "+" and "  批发" below it.
  for (int i = 0; i < item->childCount(); ++i) Describe(item->child(i), depth + 1, lines);
}
// Top-level items start at depth 0; a tree with no items gives an empty list, which the empty
// maintenance case expects.
QStringList Describe(QTreeWidget* tree) {
  QStringList lines;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) Describe(tree->topLevelItem(i), 0, lines);
  return lines;
}

// Each case loads its rows into a table in memory, builds the tree from it and compares the text
// of Describe, so no database takes part.
TEST(CategoryTreeBuildTest, RowsHangUnderTheirParentsInRowOrder) {
  struct Case {
    const char* what;
    QVector<TCategoryNodeData> rows;  // in query order
    bool picker;
    QStringList tree;
  };
  // The two code texts stay empty because the expected trees depend on keys, parents and names
  // alone.
  const auto n = [](int key, int parent, const char* name) {
    return TCategoryNodeData{key, parent, QString::fromUtf8(name), "", ""};
  };
  // In the last case row 2 names 3 and row 3 names 2. Hanging both would make a loop that no
  // top-level walk reaches, so "Second" stays at the top and holds "First"; "Self", its own
  // parent, stays at the top too.
  const Case cases[] = {
      {"empty, maintenance", {}, false, {}},
      {"empty, picker", {}, true, {"全部"}},
      {"children in row order, parents later in the rows",
       {n(1, -1, "A"), n(3, 2, "B1"), n(2, 1, "B"), n(4, 2, "B2"), n(5, -1, "C")},
       false,
       {"A", "  B", "    B1", "    B2", "C"}},
      {"picker root holds the top level",
       {n(1, -1, "A"), n(2, 1, "A1"), n(3, -1, "B")},
       true,
       {"全部+", "  A", "    A1", "  B"}},
      {"an orphan stays at the top, beside the root",
       {n(1, -1, "A"), n(2, 99, "Orphan")},
       true,
       {"全部+", "  A", "Orphan"}},
      {"own parent, and two rows naming each other",
       {n(1, 1, "Self"), n(2, 3, "First"), n(3, 2, "Second")},
       false,
       {"Self", "Second", "  First"}},
  };
  // One tree serves every case, so a build must also drop the nodes of the one before: the second
  // case leaves "全部", and the third expects a tree without it.
  QTreeWidget tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::db::MemTable rows;
    rows.SetStructure({{"companytypeid", plat::db::FieldKind::Integer},
                       {"name", plat::db::FieldKind::String},
                       {"parentid", plat::db::FieldKind::Integer},
                       {"tablecode", plat::db::FieldKind::String},
                       {"levelcode", plat::db::FieldKind::String}});
    // Values go in by position, in the column order set above: name before parentid, the reverse
    // of TCategoryNodeData.
    for (const TCategoryNodeData& d : c.rows)
      rows.AppendLoadedRow({d.key, d.name, d.parentid, QString(), QString()});
    rows.OpenLoaded();
    basedata::BuildCategoryTree(&tree, rows, "companytypeid", c.picker);
    EXPECT_EQ(Describe(&tree), c.tree);
  }
  // A table that cannot be read: the picker keeps its root alone.
  plat::db::MemTable closed;
  // This table has neither structure nor rows and was not opened. The tree still holds "Self" and
  // "Second" from the last case, so the result also shows that a failed read leaves no old nodes
  // standing.
  basedata::BuildCategoryTree(&tree, closed, "companytypeid", true);
  EXPECT_EQ(Describe(&tree), QStringList({"全部"}));
}

// Seeds three categories and drives one tree window over them. A test opens the window, selects a
// node by name, queues the answers for the dialogs and prompts to come, runs the command, and
// waits with Reloaded where the command loads the tree again.
class CategoryTreeWindowTest : public deptest::BaseDataTest {
 protected:
  void SetUp() override {
    BaseDataTest::SetUp();
    // The key counter is set to the greatest key used, 3, so the next node added through the
    // window gets key 4; AddSiblingAndChildThenReload counts on that.
    Exec(
        {"insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
         "(1,'客户',-1,'01','01')",
         "insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
         "(2,'供应商',-1,'02','02')",
         "insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
         "(3,'批发',1,'0101','0101')",
         "insert or replace into xt_tablekey (tablename,maxkey) values ('aa_companytype',3)"});
  }
  void TearDown() override {
    if (m_tree != nullptr) {
      // The window is deleted once its work has settled. EXPECT rather than ASSERT lets the delete
      // and the base TearDown run even when the wait fails.
      EXPECT_TRUE(Settle(m_tree));
      delete m_tree;
    }
    BaseDataTest::TearDown();
  }
  // Mode 0 is maintenance, any other value the picker. The mode, table and key field are set
  // before show, and the call returns after the first load. Call it once per test: m_tree holds a
  // single window, and TearDown deletes just that one.
  TFrm_Clt_TreeList* OpenTree(int openMode = 0) {
    m_tree = new TFrm_Clt_TreeList;
    m_tree->OpenMode = openMode;
    m_tree->TableName = "aa_companytype";
    m_tree->KeyFieldName = "companytypeid";
    if (openMode != 0) m_tree->SetPickerButtons();
    m_tree->show();
    EXPECT_TRUE(WaitFor([this] { return !m_tree->Busy() && m_tree->ActiveWorkers() == 0; }));
    return m_tree;
  }
  void Select(const QString& name) {
    // The recursive flag finds nodes at any depth, so a name must be unique in the whole tree. A
    // failed ASSERT leaves this helper but not the test that called it.
    const QList<QTreeWidgetItem*> found =
        m_tree->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    m_tree->TreeView1->setCurrentItem(found.first());
  }
  static TFrm_Clt_TreeEdit1* Editor(QDialog* dialog) {
    auto* editor = qobject_cast<TFrm_Clt_TreeEdit1*>(dialog);
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  // Waits for the load that follows a save; a Describe or Select before it could still meet the
  // old nodes.
  void Reloaded() {
    EXPECT_TRUE(WaitFor([this] { return !m_tree->Busy() && m_tree->ActiveWorkers() == 0; }));
  }

  TFrm_Clt_TreeList* m_tree = nullptr;
};

TEST_F(CategoryTreeWindowTest, AddSiblingAndChildThenReload) {
  OpenTree();
  EXPECT_EQ(Describe(m_tree->TreeView1), QStringList({"客户", "  批发", "供应商"}));
  EXPECT_EQ(plat::ui::WaitOverlay::Over(m_tree), nullptr);

  Select("批发");
  // The handler is set before the click, because the click is what opens the dialog.
  DriveModals([](QDialog* dialog) {
    TFrm_Clt_TreeEdit1* e = Editor(dialog);
    EXPECT_EQ(e->EditMode, 0);
    // SpBtAdd1Click adds a sibling: 批发 is selected, and the new node gets its parent, 客户, with key
    // 1.
    EXPECT_EQ(e->ParentId, 1);
    e->Edit1->setText("零售");
    e->BitBtn1->click();  // 保存新增: cleared, ready for the next under the same parent
    EXPECT_EQ(e->Edit1->text(), QString());
    e->close();  // nothing changed since: no question
  });
  m_tree->SpBtAdd1Click();
  Reloaded();
  Select("零售");
  DriveModals([](QDialog* dialog) {
    TFrm_Clt_TreeEdit1* e = Editor(dialog);
    // SpBtAdd2Click adds a child: the parent is the selected 零售 itself, whose key 4 came from the
    // counter.
    EXPECT_EQ(e->ParentId, 4);
    e->Edit1->setText("门店");
    e->BitBtn2->click();
  });
  m_tree->SpBtAdd2Click();
  Reloaded();
  // Opens every branch so that the "+" marks below do not depend on what the reload left open.
  m_tree->TreeView1->expandAll();
  EXPECT_EQ(Describe(m_tree->TreeView1), QStringList({"客户+", "  批发", "  零售+", "    门店", "供应商"}));
  // 批发 holds 0101, so its sibling gets 0102, and the first child of that gets 010201. No code was
  // typed, so the level code is stored as tablecode too.
  EXPECT_EQ(Rows("select name,parentid,tablecode,levelcode from aa_companytype where companytypeid>3 order "
                 "by companytypeid"),
            QStringList({"零售,1,0102,0102", "门店,4,010201,010201"}));
}

TEST_F(CategoryTreeWindowTest, EditAsksBeforeDroppingChangesAndSavesOnYes) {
  OpenTree();
  Select("供应商");
  // The four prompts are queued in the order the three Esc presses raise them: Cancel; Yes
  // followed by the duplicate message; Yes.
  Prompts().ExpectQuestionCancel(QStringLiteral("当前数据已更改，是否保存？"), plat::ui::Answer::Cancel);
  Prompts().ExpectQuestionCancel(QStringLiteral("当前数据已更改，是否保存？"), plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("保存失败！编号重复！"));
  Prompts().ExpectQuestionCancel(QStringLiteral("当前数据已更改，是否保存？"), plat::ui::Answer::Yes);
  DriveModals([](QDialog* dialog) {
    TFrm_Clt_TreeEdit1* e = Editor(dialog);
    EXPECT_EQ(e->Edit1->text(), "供应商");
    EXPECT_EQ(e->Edit2->text(), "02");
    EXPECT_TRUE(e->BitBtn1->isHidden());
    e->Edit2->setText("01");
    QTest::keyClick(e, Qt::Key_Escape);  // Esc: Cancel keeps the window
    EXPECT_TRUE(e->isVisible());
    QTest::keyClick(e, Qt::Key_Escape);  // Yes, but the code is taken: the window stays
    EXPECT_TRUE(e->isVisible());
    e->Edit1->setText("供货商");
    e->Edit2->setText("S1");
    QTest::keyClick(e, Qt::Key_Escape);  // Yes: saved and closed
  });
  m_tree->SpBtEditClick();
  Reloaded();
  // The mnemonic follows the new name and the typed code replaces tablecode, but levelcode keeps
  // 02: editing a node does not move it in the tree.
  EXPECT_EQ(Rows("select name,namecode,tablecode,levelcode from aa_companytype where companytypeid=2"),
            QStringList({"供货商,GHS,S1,02"}));
  EXPECT_EQ(Describe(m_tree->TreeView1), QStringList({"客户", "  批发", "供货商"}));
}

TEST_F(CategoryTreeWindowTest, DeleteRefusesANodeWithChildrenAndRemovesALeaf) {
  OpenTree();
  Select("客户");
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除数据？"), plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("该类别包含下级分类，请先删除下级分类！"));
  m_tree->SpBtDeleteClick();
  // A child added by another session since the load also keeps its parent.
  Exec(
      {"insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
       "(9,'新',2,'0201','0201')"});
  // The window still shows 供应商 as a leaf, so this refusal has to come from the table, where row 9
  // names it as parent.
  Select("供应商");
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除数据？"), plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("该类别包含下级分类，请先删除下级分类！"));
  m_tree->SpBtDeleteClick();
  Select("批发");
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除数据？"), plat::ui::Answer::Yes);
  m_tree->SpBtDeleteClick();
  // 新 is in the table but not in the tree: the delete takes its node out of the window without
  // loading the rows again.
  EXPECT_EQ(Describe(m_tree->TreeView1), QStringList({"客户", "供应商"}));
  EXPECT_EQ(Rows("select companytypeid from aa_companytype order by 1"), QStringList({"1", "2", "9"}));
}

TEST_F(CategoryTreeWindowTest, CounterpartyCategoryCommandsNeedTheirRights) {
  OpenTree();
  // The clerk logs in after the window has opened, so the rights have to be looked up when a
  // command runs.
  LogInAsClerk("0100402");
  const QString advice = QStringLiteral(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
      "往来单位分类中添加【%1】权限！");
  Prompts().ExpectInfo(advice.arg("新增")).ExpectInfo(advice.arg("修改")).ExpectInfo(advice.arg("删除"));
  m_tree->SpBtAdd2Click();
  m_tree->SpBtEditClick();
  m_tree->N4Click();
  EXPECT_EQ(Rows("select count(*) from aa_companytype"), QStringList({"3"}));
}

TEST_F(CategoryTreeWindowTest, PickerReturnsTheChosenNode) {
  OpenTree(1);
  EXPECT_EQ(Describe(m_tree->TreeView1), QStringList({"全部+", "  客户", "    批发", "  供应商"}));
  // isVisibleTo asks about the button's own state within the window, whatever the window's
  // visibility.
  EXPECT_FALSE(m_tree->SpBtAdd1->isVisibleTo(m_tree));
  EXPECT_TRUE(m_tree->SpeedButton1->isVisibleTo(m_tree));
  Prompts().ExpectInfo(QStringLiteral("请先选择类别！"));
  m_tree->TreeView1DblClick();
  Select("批发");
  m_tree->SpeedButton1->click();
  EXPECT_EQ(m_tree->Picked, 1);
  EXPECT_FALSE(m_tree->isVisible());
  // The pick hides the window without deleting it, so the opener can still read the chosen node;
  // the ASSERT guards the two reads below.
  ASSERT_NE(m_tree->SelectedNode(), nullptr);
  EXPECT_EQ(m_tree->SelectedNode()->key, 3);
  EXPECT_EQ(m_tree->SelectedNode()->name, "批发");
}

}  // namespace
