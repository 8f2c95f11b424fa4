// The counterparty editor as the operator uses it: presets, the field
// handlers, the category pick, saving into the opener's grid, refusals that
// keep the window open, and 保存新增 on an opened record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "DictionaryItemFixture.h"
#include "basedata/CounterpartyTypeTree.h"
#include "basedata/TFrm_AA_CompanyEdit1.h"
#include "core/Globals.h"
#include "core/PinyinInitials.h"
#include "core/QueryToMemTable.h"
#include "core/Rights.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/PopupEdit.h"
#include "settings/SettingsValues.h"
#include "support/TypeText.h"

namespace dictionarytest {
namespace {

using basedata::TFrm_AA_CompanyEdit1;

// Plays the opener of the editor: m_list holds the company list, m_grid shows it, and each editor
// gets the grid as its ListView. Tests then check both sides of a save, the table through Stored
// and the opener's rows through m_list.
class CounterpartyEditorTest : public DictionaryItemTest {
 protected:
  void SetUp() override {
    DictionaryItemTest::SetUp();
    // One company sits in the nested category 8. Its key counter stands at 1, so the next company
    // gets key 2 and, without a typed code, DW0002.
    Exec(
        {"insert into aa_companytype(companytypeid,name,parentid,tablecode) values "
         "(7,'客户',-1,'01'),(8,'批发客户',7,'0101')",
         "insert into "
         "aa_company(companyid,tablecode,name,namecode,companytypeid,remark,useflag,updateop,updatetime) "
         "values (1,'DW0001','Acme Ltd','AL',8,'老客户',1,'张三','2024-01-02 08:00:00')",
         "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_company',1)"});
    core::OpenQueryToMemTable(&m_list, core::CompanyListFrom, core::CompanyListFields, "companyid asc",
                              "companyid", "");
    m_grid.SetDataSet(&m_list);
  }
  void TearDown() override {
    // Some tests change the global settings values; the reset keeps them from reaching the next
    // test.
    settings::ResetSettingsValues();
    for (auto* e : m_editors) {
      // An editor is deleted once its workers are done, and before the base TearDown runs.
      EXPECT_TRUE(WaitFor([e] { return e->ActiveWorkers() == 0; }));
      delete e;
    }
    DictionaryItemTest::TearDown();
  }
  // Mode 1 edits the current record of the list and mode 0 adds one. The mode, the list and the
  // presets are set before show, and the first load has settled on return. The fixture keeps the
  // editor and deletes it in TearDown.
  TFrm_AA_CompanyEdit1* Open(int editMode, const QString& presetName = QString(), int presetType = 0,
                             const QString& presetTypeName = QString()) {
    auto* e = new TFrm_AA_CompanyEdit1;
    m_editors << e;
    e->EditMode = editMode;
    e->ListView = &m_grid;
    e->PresetName = presetName;
    e->PresetTypeId = presetType;
    e->PresetTypeName = presetTypeName;
    e->show();
    Settle(e);
    return e;
  }
  void Settle(TFrm_AA_CompanyEdit1* e) {
    ASSERT_TRUE(WaitFor([e] { return e->ActiveWorkers() == 0; }));
    // Once the workers are done, one pass of the event loop runs what is still queued for the
    // window.
    QCoreApplication::processEvents();
  }
  QStringList Stored() {
    // ifnull keeps a cleared category, "null", apart from a stored 0; the tests expect both.
    return Rows(
        "select companyid,tablecode,name,ifnull(companytypeid,'null'),useflag from aa_company order by 1");
  }
  QStringList ListedNames() {
    QStringList names;
    // The walk leaves the list past its last row, so a check on the record a save left current has
    // to come before it.
    for (m_list.First(); !m_list.Eof(); m_list.Next()) names << m_list.FieldByName("name").AsString();
    return names;
  }
  // Declared before the grid that shows it, so the grid is destroyed first.
  plat::db::MemTable m_list;
  plat::ui::DataGrid m_grid;
  QList<TFrm_AA_CompanyEdit1*> m_editors;
};

TEST_F(CounterpartyEditorTest, EditShowsTheRecordAndTheCategoryTree) {
  auto* e = Open(1);
  EXPECT_EQ(e->windowTitle(), "往来单位资料");
  EXPECT_EQ(e->Edit1->text(), "Acme Ltd");
  EXPECT_EQ(e->Edit2->text(), "AL");
  EXPECT_EQ(e->Edit3->text(), "DW0001");
  EXPECT_EQ(e->Box_Goodstype->Text(), "批发客户");
  EXPECT_EQ(e->Box_Goodstype->Tag(), 8);
  EXPECT_EQ(e->Memo1->toPlainText(), "老客户");
  EXPECT_TRUE(e->CheckBox1->isChecked());
  EXPECT_EQ(e->LB_UpdateLog->text(), "张三最后更新于2024-01-02 08:00:00");
  EXPECT_TRUE(e->Edit1->hasFocus());
  ASSERT_EQ(e->TreeView1->topLevelItemCount(), 1);
  QTreeWidgetItem* root = e->TreeView1->topLevelItem(0);
  EXPECT_EQ(root->text(0), "全部");
  ASSERT_EQ(root->childCount(), 1);
  // Category 8 hangs under 7, which hangs under the root 全部.
  EXPECT_EQ(root->child(0)->child(0)->text(0), "批发客户");
  EXPECT_FALSE(e->AID_Tree->isVisible());
}

TEST_F(CounterpartyEditorTest, AddFromALookupUsesThePresetOnceAndGeneratesTheCode) {
  auto* e = Open(0, "Zeta", 7, "客户");
  // The code box's hint is shown whole.
  const QString hint = e->Edit3->placeholderText();
  EXPECT_EQ(hint, "单位编号为空，保存新增时系统自动编号");
  // The hint's width plus 8 pixels has to fit the box, or its end would be cut off.
  EXPECT_LE(e->Edit3->fontMetrics().horizontalAdvance(hint) + 8, e->Edit3->width());
  EXPECT_EQ(e->Edit1->text(), "Zeta");
  EXPECT_EQ(e->Box_Goodstype->Text(), "客户");
  EXPECT_FALSE(e->LB_UpdateLog->isVisible());
  e->BitBtn1->click();
  Settle(e);
  // The last field is the use flag: the add form leaves it at 0 when nobody ticks the box.
  EXPECT_EQ(Stored().last(), "2,DW0002,Zeta,7,0");
  EXPECT_EQ(m_list.RecordCount(), 2);
  // After the save the opener's list stands on the new record, so these reads need no search.
  EXPECT_EQ(m_list.FieldByName("tablecode").AsString(), "DW0002") << "the generated code reaches the opener";
  EXPECT_EQ(m_list.FieldByName("by_companytype").AsString(), "客户");
  // Cleared for the next entry: the name preset is gone, the category preset stays.
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->Edit1->text(), QString());
  EXPECT_EQ(e->Box_Goodstype->Tag(), 7);
}

TEST_F(CounterpartyEditorTest, RequiredFieldsAndRefusalsKeepTheInput) {
  auto* e = Open(1);
  struct Case {
    QString name;
    QString code;
    bool saveAndNew;
    QString message;
  };
  // Blanks count as empty. The empty code is refused here because BitBtn2 updates the opened
  // record; BitBtn1 would have a code generated, as the next test shows.
  const Case cases[] = {
      {"   ", "DW0001", false, "单位名称不能为空，请重新输入！"},
      {"Acme Ltd", "  ", false, "单位编号不能为空，请重新输入！"},
  };
  for (const Case& c : cases) {
    e->Edit1->setText(c.name);
    e->Edit3->setText(c.code);
    Prompts().ExpectInfo(c.message);
    (c.saveAndNew ? e->BitBtn1 : e->BitBtn2)->click();
    Settle(e);
    EXPECT_TRUE(e->isVisible());
  }
  // 保存新增 on the opened record with its unchanged code: refused under the code rule.
  e->Edit1->setText("Acme Ltd");
  // BitBtn1 inserts a new record even from an opened one, so the record's own code counts as
  // taken, and the small letters do not make it a different code.
  e->Edit3->setText("dw0001");
  Prompts().ExpectInfo("单位编号重复！");
  e->BitBtn1->click();
  Settle(e);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->Edit1->text(), "Acme Ltd");
  EXPECT_EQ(Stored(), QStringList({"1,DW0001,Acme Ltd,8,1"}));
  EXPECT_EQ(m_list.RecordCount(), 1);
}

TEST_F(CounterpartyEditorTest, SaveAndNewOnAnOpenedRecordNeverOverwritesIt) {
  auto* e = Open(1);
  e->Edit1->setText("Copy Co");
  // With the code cleared, the insert draws DW0002 instead of meeting the duplicate rule.
  e->Edit3->clear();
  e->BitBtn1->click();
  Settle(e);
  e->Edit1->setText("Third Co");
  // After the first save the form no longer stands for record 1, so BitBtn2 adds a third record
  // here instead of updating one.
  e->BitBtn2->click();
  Settle(e);
  EXPECT_FALSE(e->isVisible());
  // Copy Co takes category 8 and the use flag from the opened record. Third Co starts from a
  // cleared form without a preset, hence 0 and 0.
  EXPECT_EQ(Stored(),
            QStringList({"1,DW0001,Acme Ltd,8,1", "2,DW0002,Copy Co,8,1", "3,DW0003,Third Co,0,0"}));
  EXPECT_EQ(ListedNames(), QStringList({"Acme Ltd", "Copy Co", "Third Co"}));
}

TEST_F(CounterpartyEditorTest, EditSaveUpdatesTheListRowInPlace) {
  settings::CompanyRepeatByName = 1;
  auto* e = Open(1);
  e->Edit1->setText("Acme Group");
  // Clears the category, which an update stores as null.
  e->SpBtClearClick();
  e->BitBtn2->click();
  Settle(e);
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(Stored(), QStringList({"1,DW0001,Acme Group,null,1"}));
  // The count stays at 1: the save changes the opener's row and adds none.
  EXPECT_EQ(m_list.RecordCount(), 1);
  EXPECT_EQ(m_list.FieldByName("name").AsString(), "Acme Group");
  EXPECT_EQ(m_list.FieldByName("updateop").AsString(), "管理员");
}

TEST_F(CounterpartyEditorTest, FailedRecordLoadFailsAnUpdateInsteadOfGuessing) {
  // The table is away just while the editor opens, so its record load fails. It is back before the
  // save, which could then reach row 1; the refusal thus comes from the failed load and keeps
  // half-known values out of the record.
  Exec({"alter table aa_company rename to aa_company_gone"});
  auto* e = Open(1);
  Exec({"alter table aa_company_gone rename to aa_company"});
  e->Edit1->setText("Blind");
  e->Edit3->setText("DW0001");
  Prompts().ExpectInfo("保存失败！");
  e->BitBtn2->click();
  Settle(e);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(Stored(), QStringList({"1,DW0001,Acme Ltd,8,1"}));
  EXPECT_TRUE(LogEntries().last().contains("[A_10002]"));
}

TEST_F(CounterpartyEditorTest, FieldHandlersAndCategoryPick) {
  // Set before the editor opens; the name then turns to capitals when Edit1Exit runs.
  settings::UpperCaseNames = true;
  auto* e = Open(0);
  e->Edit1->setText("acme 公司");
  e->Edit1Exit();
  EXPECT_EQ(e->Edit1->text(), "ACME 公司");
  EXPECT_FALSE(e->Edit2->text().isEmpty()) << "the mnemonic is filled from the name";
  // The mnemonic is filled from the name while its box is empty, so OWN survives the second exit.
  e->Edit2->setText("OWN");
  e->Edit1Exit();
  EXPECT_EQ(e->Edit2->text(), "OWN") << "a typed mnemonic is kept";

  QTreeWidgetItem* root = e->TreeView1->topLevelItem(0);
  e->TreeView1->setCurrentItem(root->child(0));
  e->TreeView1DblClick();
  EXPECT_EQ(e->Box_Goodstype->Tag(), 7);
  EXPECT_EQ(e->Box_Goodstype->Text(), "客户");
  // The root stands for no category: picking it empties the box and sets its Tag to 0.
  e->TreeView1->setCurrentItem(root);
  e->TreeView1DblClick();
  EXPECT_EQ(e->Box_Goodstype->Tag(), 0);
  EXPECT_EQ(e->Box_Goodstype->Text(), QString());
}

TEST_F(CounterpartyEditorTest, AltSStraightFromTheNameBoxStillStoresTheMnemonic) {
  auto* e = Open(0);
  e->activateWindow();
  // Focus needs an active window; without this wait the focus checks below could fail for reasons
  // outside the editor.
  ASSERT_TRUE(QTest::qWaitForWindowActive(e));
  e->Edit1->setFocus();
  testsupport::TypeText(e->Edit1, QStringLiteral("华夏商行"));
  ASSERT_TRUE(e->Edit1->hasFocus());
  // The click leaves the focus where it is and no exit handler is called here, so the save itself
  // has to fill the mnemonic.
  e->BitBtn1->click();  // as Alt+S does when the focus never leaves the name box
  // Two rows are the seeded company and the new one.
  ASSERT_TRUE(WaitFor([this] { return Stored().size() == 2; }));
  Settle(e);
  EXPECT_EQ(Rows("select namecode from aa_company where name='华夏商行'"),
            QStringList({core::GetPinyinInitials(QStringLiteral("华夏商行"))}));
  // Guards the comparison above, which would also hold if both sides were empty.
  EXPECT_FALSE(core::GetPinyinInitials(QStringLiteral("华夏商行")).isEmpty());
}

TEST_F(CounterpartyEditorTest, SaveButtonsFollowTheRights) {
  core::CurrentRightLevel = core::kRightLevelOther;
  // 0100503 enables BitBtn1 and 0100504 enables BitBtn2; a user's codes are joined with "-".
  const std::tuple<QString, bool, bool> cases[] = {
      {"0100503", true, false}, {"0100504", false, true}, {"0100503-0100504", true, true}};
  for (const auto& [codes, add, modify] : cases) {
    // Set before Open, since each new editor takes its button states from the rights in force.
    core::CurrentRightCodes = codes;
    auto* e = Open(0);
    EXPECT_EQ(e->BitBtn1->isEnabled(), add) << codes.toStdString();
    EXPECT_EQ(e->BitBtn2->isEnabled(), modify) << codes.toStdString();
  }
}

TEST(CounterpartyTypeTree, ParentsFollowParentIdsWhateverTheOrder) {
  using basedata::TypeNodeData;
  // The root comes first, at index 0, and is the parent that nodes with parent id -1 find.
  QVector<TypeNodeData> nodes = {basedata::RootTypeNode()};
  auto add = [&nodes](int id, int parent) { nodes << TypeNodeData{id, parent, QString::number(id), "", ""}; };
  add(3, 5);   // child listed before its parent
  add(5, -1);  // under the root
  add(6, 42);  // unknown parent: top level
  add(8, 9);   // 8 and 9 name each other: no cycle is made
  add(9, 8);
  add(10, 5);
  // The result gives each node the index of its parent in the list, not its id, and -1 at the top.
  // Node 3 has parent 5, which sits at index 2. Node 8 hangs under 9 at index 5, so 9 has to stay
  // at the top.
  EXPECT_EQ(basedata::TypeNodeParents(nodes), QVector<int>({-1, 2, 0, -1, 5, -1, 2}));
}

}  // namespace
}  // namespace dictionarytest
