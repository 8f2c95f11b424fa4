// The department list and editor as the operator uses them: the load, adding
// and editing through the editor, refused and failed saves, rights, the
// deletion of ticked rows and the lookup's "新增".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DepartmentFixture.h"
#include "basedata/Registration.h"
#include "basedata/TFrm_Clt_DepartmentEdit1.h"
#include "basedata/TFrm_Clt_DepartmentList.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"
#include "ui/common/LookupEditors.h"

namespace {

using basedata::TFrm_Clt_DepartmentEdit1;
using basedata::TFrm_Clt_DepartmentList;

// Works on three departments stored under keys 3, 4 and 5 but listed by name as 4, 5, 3. Row
// indexes in the tests follow the listed order: 0 is 财务部, 1 is 采购部, 2 is 销售部.
class DepartmentWindowTest : public deptest::BaseDataTest {
 protected:
  void SetUp() override {
    BaseDataTest::SetUp();
    Exec(
        {"insert into aa_department (departmentid,name,namecode,controller,useflag) values "
         "(3,'销售部','XSB','李',0)",
         "insert into aa_department (departmentid,name,namecode,controller,useflag) values "
         "(4,'财务部','CWB','王',1)",
         "insert into aa_department (departmentid,name,namecode,controller,useflag) values "
         "(5,'采购部','CGB','',0)",
         "insert or replace into xt_tablekey (tablename,maxkey) values ('aa_department',5)"});
  }
  // The order matters: the workers finish first, then the list they serve is deleted, and only
  // then does the base take down the environment that both use.
  void TearDown() override {
    if (m_list != nullptr) {
      EXPECT_TRUE(Settle(m_list));
      delete m_list;
    }
    BaseDataTest::TearDown();
  }

  // The test class owns the list through m_list, and TearDown deletes it. Call this once per test,
  // since a second call would overwrite the pointer to the first window.
  TFrm_Clt_DepartmentList* OpenList() {
    m_list = new TFrm_Clt_DepartmentList;
    m_list->show();
    EXPECT_TRUE(WaitFor([this] { return !m_list->Busy() && m_list->ActiveWorkers() == 0; }));
    return m_list;
  }
  // Reads the list's own table in its present order, not the database. Tests compare it beside
  // Rows to see that a save or deletion reached both. A table that is not open gives an empty
  // list.
  QStringList ListRows() {
    QStringList rows;
    plat::db::MemTable& t = m_list->FDM_Master1;
    if (!t.Active()) return rows;
    for (int r = 0; r < t.RecordCount(); ++r)
      rows << t.Value(r, t.FieldIndex("departmentid")).toString() + " " +
                  t.Value(r, t.FieldIndex("name")).toString();
    return rows;
  }
  static TFrm_Clt_DepartmentEdit1* Editor(QDialog* dialog) {
    auto* editor = qobject_cast<TFrm_Clt_DepartmentEdit1*>(dialog);
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  // Saving runs in a worker, so the click returns before the result is there. Waiting on the
  // button's window lets the next lines check the finished save.
  static void Press(QPushButton* button) {
    button->click();
    EXPECT_TRUE(Settle(button->window()));
  }

  TFrm_Clt_DepartmentList* m_list = nullptr;
};

TEST_F(DepartmentWindowTest, LoadShowsEveryDepartmentByNameWithTheFactoryColumns) {
  OpenList();
  EXPECT_EQ(ListRows(), QStringList({"4 财务部", "5 采购部", "3 销售部"}));
  QStringList captions;
  for (const plat::ui::GridColumn& c : m_list->cxGrid1->Columns()) captions << c.caption;
  EXPECT_EQ(captions, QStringList({"名称", "助记码", "负责人", "单据代号", "备注", "停用标志"}));
  EXPECT_EQ(m_list->cxGrid1->Columns().last().kind, plat::ui::ColumnEditorKind::CheckBox);
  // The load puts the focus on the first row, so the edit command has a row to work on without a
  // click.
  EXPECT_EQ(m_list->cxGrid1->DataController().FocusedRowIndex(), 0);
  EXPECT_EQ(plat::ui::WaitOverlay::Over(m_list), nullptr);
  EXPECT_GE(m_list->width(), 835);
  EXPECT_GE(m_list->height(), 500);
}

TEST_F(DepartmentWindowTest, AddingAppendsEachSavedRowAndClearsForTheNext) {
  OpenList();
  DriveModals([this](QDialog* dialog) {
    TFrm_Clt_DepartmentEdit1* e = Editor(dialog);
    EXPECT_EQ(e->windowTitle(), "部门资料");
    // A window has keyboard focus only while it is active, so the focus is judged only when the
    // desktop has activated the editor.
    EXPECT_TRUE(e->Edit1->hasFocus() || !e->isActiveWindow());
    e->Edit1->setText(QStringLiteral("行政部"));
    // setText moves no focus, so the handler for leaving the name is called directly; it fills the
    // mnemonic with the initials, XZB for 行政部.
    e->Edit1Exit();
    EXPECT_EQ(e->Edit5->text(), "XZB");
    e->Edit4->setText("XZ");
    e->CheckBox1->setChecked(true);
    Press(e->BitBtn1);  // 保存新增: stays open, cleared
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->Edit1->text(), QString());
    EXPECT_EQ(e->Edit5->text(), QString());
    EXPECT_FALSE(e->CheckBox1->isChecked());
    e->Edit1->setText(QStringLiteral("后勤部"));
    Press(e->BitBtn2);  // 保存退出 at once: closes, the mnemonic made from the name
  });
  m_list->SpBtAddClick();
  EXPECT_EQ(Rows("select departmentid,name,namecode,billmark,useflag from aa_department where departmentid>5 "
                 "order by 1"),
            QStringList({"6,行政部,XZB,XZ,1", "7,后勤部,HQB,,0"}));
  // Saved rows go to the end in the order of saving and are not sorted in by name: 行政部 stands
  // after 销售部 until the next load.
  EXPECT_EQ(ListRows(), QStringList({"4 财务部", "5 采购部", "3 销售部", "6 行政部", "7 后勤部"}));
}

TEST_F(DepartmentWindowTest, SaveNewOnAnEditedRecordLeavesThatRecordAlone) {
  OpenList();
  // Row 0 is department 4, the one stored with useflag 1, hence the ticked box below.
  m_list->cxGrid1->DataController().SetFocusedRowIndex(0);  // 财务部
  DriveModals([this](QDialog* dialog) {
    TFrm_Clt_DepartmentEdit1* e = Editor(dialog);
    EXPECT_EQ(e->Edit1->text(), QStringLiteral("财务部"));
    EXPECT_TRUE(e->CheckBox1->isChecked());
    e->Edit1->setText(QStringLiteral("财务一部"));
    Press(e->BitBtn1);
    e->Edit1->setText(QStringLiteral("财务二部"));
    // After 保存新增 the editor no longer belongs to department 4. This save must therefore insert key
    // 7 and not update 4 or the new 6.
    Press(e->BitBtn2);
  });
  m_list->SpBtEditClick();
  EXPECT_EQ(Rows("select departmentid,name from aa_department order by 1"),
            QStringList({"3,销售部", "4,财务部", "5,采购部", "6,财务一部", "7,财务二部"}));
  EXPECT_EQ(ListRows(), QStringList({"4 财务部", "5 采购部", "3 销售部", "6 财务一部", "7 财务二部"}));
}

TEST_F(DepartmentWindowTest, EditingRewritesTheFocusedRowInPlace) {
  OpenList();
  m_list->cxGrid1->DataController().SetFocusedRowIndex(2);  // 销售部
  DriveModals([this](QDialog* dialog) {
    TFrm_Clt_DepartmentEdit1* e = Editor(dialog);
    e->Edit2->setText(QStringLiteral("赵"));
    Press(e->BitBtn2);
  });
  m_list->SpBtEditClick();
  EXPECT_EQ(Rows("select controller from aa_department where departmentid=3"), QStringList({"赵"}));
  plat::db::MemTable& t = m_list->FDM_Master1;
  // Row 2 is still department 3, so the new controller was written into the same row, with no row
  // added or moved.
  EXPECT_EQ(t.Value(2, t.FieldIndex("controller")).toString(), QStringLiteral("赵"));
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(DepartmentWindowTest, RefusedOrFailedSavesKeepTheWindowOpenWithItsInput) {
  OpenList();
  struct Case {
    const char* what;
    QString name;
    QString before;
    QString message;
  };
  // The cases share one list and one database. The trigger stays once created, so a case placed
  // after the last one would run with inserts blocked.
  const Case cases[] = {
      {"empty name", "", "", QStringLiteral("名称不能为空，请重新输入！")},
      {"duplicate name", QStringLiteral("销售部"), "", QStringLiteral("名称重复！")},
      {"database failure", QStringLiteral("行政部"),
       "create trigger t_lock before insert on aa_department begin select raise(abort,'disk full'); end",
       QStringLiteral("保存失败！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.before.isEmpty()) Exec({c.before});
    // The message has to be scripted before the save is pressed, because an unexpected prompt
    // fails the test.
    Prompts().ExpectInfo(c.message);
    DriveModals([&c](QDialog* dialog) {
      TFrm_Clt_DepartmentEdit1* e = Editor(dialog);
      e->Edit1->setText(c.name);
      e->Edit3->setText(QStringLiteral("备注"));
      Press(e->BitBtn2);
      EXPECT_TRUE(e->isVisible());
      EXPECT_EQ(e->Edit1->text(), c.name);
      EXPECT_EQ(e->Edit3->text(), QStringLiteral("备注"));
      EXPECT_EQ(plat::ui::WaitOverlay::Over(e), nullptr);
      // Closing hides the dialog, which ends the modal run; left open after the refusal, it would
      // fail the wait in DriveModals.
      e->close();
    });
    m_list->SpBtAddClick();
    EXPECT_EQ(ListRows().size(), 3);
    EXPECT_EQ(Rows("select count(*) from aa_department"), QStringList({"3"}));
  }
}

TEST_F(DepartmentWindowTest, RightsGuardTheCommandsAndTheSaveButtons) {
  OpenList();
  // The list was opened by the administrator. The refusals below show that the rights are checked
  // when a command is given, not just when the window loads.
  LogInAsClerk("0100202-0100203");
  Prompts().ExpectInfo(
      QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
                     "部门目录中添加【修改】权限！"));
  Prompts().ExpectInfo(
      QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
                     "部门目录中添加【删除】权限！"));
  m_list->SpBtEditClick();
  m_list->SpBtDeleteClick();
  DriveModals([](QDialog* dialog) {
    TFrm_Clt_DepartmentEdit1* e = Editor(dialog);
    EXPECT_TRUE(e->BitBtn1->isEnabled());
    EXPECT_FALSE(e->BitBtn2->isEnabled());
    // Enter in the remark moves to the first enabled save button without saving.
    e->Edit3->setFocus();
    // The name is still empty, so a save started by this key would raise the empty-name message,
    // which is not scripted here and would fail the test.
    QTest::keyClick(e->Edit3, Qt::Key_Return);
    EXPECT_TRUE(e->BitBtn1->hasFocus() || !e->isActiveWindow());
    e->close();
  });
  m_list->SpBtAddClick();
  EXPECT_EQ(Rows("select count(*) from aa_department"), QStringList({"3"}));
}

TEST_F(DepartmentWindowTest, DeleteRemovesTheTickedRowsAndReportsTheRefusedOne) {
  OpenList();
  // Only 采购部 is protected, so one run covers both the deleted rows and the refused one between
  // them.
  Exec(
      {"create trigger t_keep before delete on aa_department when old.name='采购部' "
       "begin select raise(abort,'in use'); end"});
  plat::ui::DataControllerFacade& rows = m_list->cxGrid1->DataController();
  rows.ClearSelection();
  for (int r = 0; r < 3; ++r) rows.SelectRow(r);
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除？"), plat::ui::Answer::Yes);
  // The number counts listed rows from 1: 采购部 is at index 1 and is reported as 2, although its key
  // is 5.
  Prompts().ExpectInfoText(QStringLiteral("序号2：删除失败！\r\n"));
  m_list->SpBtDeleteClick();
  // The deletion goes on after the command returns, so the rows are compared only once the list is
  // no longer busy.
  ASSERT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
  EXPECT_TRUE(Settle(m_list));
  EXPECT_EQ(Rows("select name from aa_department"), QStringList({"采购部"}));
  EXPECT_EQ(ListRows(), QStringList({"5 采购部"}));
  EXPECT_EQ(rows.GetSelectedCount(), 1) << "the refused row stays ticked";
  // The two successful deletions leave no log entry; the refused one leaves the single entry.
  EXPECT_EQ(LogEntries().size(), 1);
}

TEST_F(DepartmentWindowTest, ExportAsksAboutTheFileItWillReallyWrite) {
  OpenList();
  const QString existing = m_app->FilePath("部门.xlsx");
  {
    // The inner block closes the file, so its content is on disk before the export looks for it.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  // Typed with another extension while the Excel 2007 type is chosen.
  Prompts().ExpectSaveFile({m_app->FilePath("部门.txt"), 1, true});
  // The question must name 部门.xlsx, not the typed 部门.txt. Asking about the typed name would find
  // no such file, and the existing workbook would be overwritten without a question.
  Prompts().ExpectQuestion("文件【" + existing + "】已存在，是否覆盖？", plat::ui::Answer::No);
  m_list->N8Click();
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("old"));

  LogInAsClerk("0100202");
  Prompts().ExpectInfo(
      QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
                     "部门目录中添加【导出】权限！"));
  m_list->N8Click();
}

TEST_F(DepartmentWindowTest, TheLookupAddOpensTheEditorWithTheSearchText) {
  basedata::RegisterWindows();
  EXPECT_TRUE(shell::FormRegistry::Has("TFrm_Clt_DepartmentList"));
  EXPECT_TRUE(shell::FormRegistry::Has("TFrm_Clt_TreeList"));
  // Empties the window registry so that these entries do not outlast the test. The lookup editors
  // are kept apart from it: the next line still finds one, and the fixture's TearDown clears them.
  shell::FormRegistry::Clear();
  const auto factory = ui::LookupEditors::Find(QStringLiteral("aa_department"));
  ASSERT_NE(factory, nullptr);
  // The lookup's table has just a key and a name, fewer columns than the department table, and the
  // saved row must still fit into it.
  plat::db::MemTable lookupRows;
  lookupRows.SetStructure(
      {{"departmentid", plat::db::FieldKind::Integer}, {"name", plat::db::FieldKind::String}});
  lookupRows.OpenLoaded();
  plat::ui::DataGrid lookupGrid;
  lookupGrid.SetDataSet(&lookupRows);
  DriveModals([](QDialog* dialog) {
    TFrm_Clt_DepartmentEdit1* e = Editor(dialog);
    EXPECT_EQ(e->Edit1->text(), QStringLiteral("研发部"));
    EXPECT_EQ(e->Edit5->text(), QString()) << "the mnemonic comes when the name is left";
    Press(e->BitBtn1);
    EXPECT_EQ(e->Edit1->text(), QString()) << "the preset name is used once";
    e->close();
  });
  ui::LookupAddRequest request;
  request.listView = &lookupGrid;
  request.presetName = QStringLiteral("研发部");
  request.tableName = QStringLiteral("aa_department");
  // Returns after the modal run has ended, so the new row can be checked at once.
  factory->OpenForAdd(request);
  // The row was added by 保存新增 and remains although the editor was then closed without another
  // save. Its key is 6, one above the counter's 5.
  ASSERT_EQ(lookupRows.RecordCount(), 1);
  EXPECT_EQ(lookupRows.Value(0, 0).toInt(), 6);
  EXPECT_EQ(lookupRows.Value(0, 1).toString(), QStringLiteral("研发部"));
  lookupGrid.SetDataSet(nullptr);
}

}  // namespace
