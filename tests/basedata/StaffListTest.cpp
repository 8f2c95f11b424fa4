// The staff directory as an administrator uses it: the filters and the
// search, adding and editing through the staff editor, deleting members with
// their rights, clearing a login password, and a new operator's rights
// reaching his next login.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "DepartmentFixture.h"
#include "app/LoginCheck.h"
#include "app/OperatorState.h"
#include "basedata/StaffRightsGrid.h"
#include "basedata/StaffSave.h"
#include "basedata/TFrm_AA_StaffEdit1.h"
#include "basedata/TFrm_Clt_StaffList.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/Rights.h"
#include "platform/grid/DataControllerFacade.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/PopupEdit.h"
#include "shell/RibbonCommands.h"

namespace {

using basedata::TFrm_AA_StaffEdit1;
using basedata::TFrm_Clt_StaffList;

// The tests drive the real list form and staff editor against a freshly seeded database, then
// compare what the form shows with what the tables hold. A test calls OpenList first, because Run,
// Names and Department all go through m_list. Commands that reload go through Run, which waits for
// the form to be idle. Commands that open the editor are called directly, after DriveModals has
// been given the steps for the dialog.
class StaffListTest : public deptest::BaseDataTest {
 protected:
  void SetUp() override {
    BaseDataTest::SetUp();
    // The seed covers the cases the filters must tell apart: member 4 and department 3 have
    // useflag 1 and are out of service, and two names hold a quote. Members 2 and 5 both hold
    // rights, so a delete that goes too far shows. maxkey 5 makes the next new member 6.
    Exec(
        {"insert into aa_department (departmentid,name,useflag) values (1,'销售部',0),(2,'O''Brien部',0),"
         "(3,'停用部',1)",
         "insert into aa_staff (staffid,tablecode,name,namecode,phone,adr,department_name,useflag,loginflag,"
         "jbr_flag,gly_flag,loginpwd) values "
         "(2,'YG002','张三','ZS','139','北京路','销售部',0,1,1,0,'s3cret'),"
         "(3,'YG003','李四','LS','','','O''Brien部',0,1,0,0,null),"
         "(4,'YG004','王五','WW','','上海','销售部',1,0,0,0,null),"
         "(5,'YG005','赵六''s','ZL','','','',0,0,0,0,null)",
         "insert into xt_authoritydetail (authoritydetailid,staffid,tablecode) values (1,5,'0100502'),"
         "(2,5,'0100302'),(3,2,'0100102')",
         "insert into aa_stafflvcfg (stafflvcfgid,staffid,gridname,d_colcaption,m_colcaption,s_truecolname) "
         "values "
         "(1,5,'员工目录主项','员工姓名','姓名','name')",
         "update xt_tablekey set maxkey=5 where tablename='aa_staff'",
         "insert or replace into xt_tablekey (tablename,maxkey) values ('xt_authoritydetail',3)"});
  }
  // The form has to settle and be deleted before the base class takes its environment down. m_list
  // is still null when a test ends before OpenList.
  void TearDown() override {
    if (m_list != nullptr) {
      EXPECT_TRUE(Settle(m_list));
      delete m_list;
    }
    BaseDataTest::TearDown();
  }
  TFrm_Clt_StaffList* OpenList() {
    m_list = new TFrm_Clt_StaffList;
    m_list->resize(1000, 600);
    m_list->show();
    EXPECT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
    return m_list;
  }
  // Gives the names in row order, so comparisons check the sorting too. A table that is not open
  // gives an empty list, the same as one without rows.
  QStringList Names() {
    QStringList names;
    plat::db::MemTable& t = m_list->FDM_Master1;
    if (!t.Active()) return names;
    for (int r = 0; r < t.RecordCount(); ++r) names << t.Value(r, t.FieldIndex("name")).toString();
    return names;
  }
  // Waits for the reload a command starts. Where a command must start none, the tests call it
  // directly and check Busy at once, since the wait here would hide a load.
  void Run(const std::function<void()>& command) {
    command();
    EXPECT_TRUE(WaitFor([this] { return !m_list->Busy(); }));
  }
  // The search is recursive because the departments hang below the root node. An unknown name
  // gives null, and passing that to setCurrentItem leaves the tree without a current node.
  QTreeWidgetItem* Department(const QString& name) {
    const auto found = m_list->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  static TFrm_AA_StaffEdit1* Editor(QDialog* dialog) {
    auto* editor = qobject_cast<TFrm_AA_StaffEdit1*>(dialog);
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  // The window is taken from the button after the click, so the button must outlive it, even when
  // the click closes its dialog.
  static void Press(QPushButton* button) {
    button->click();
    EXPECT_TRUE(Settle(button->window()));
  }

  // Owned by the fixture: created in OpenList, deleted in TearDown.
  TFrm_Clt_StaffList* m_list = nullptr;
};

TEST_F(StaffListTest, OpensOnTheStaffInServiceWithTheLayoutColumnsOnly) {
  OpenList();
  EXPECT_EQ(m_list->windowTitle(), "员工目录");
  // Three of the four seeded members plus the administrator, who is not in this seed; 王五 is
  // missing because his useflag is 1.
  EXPECT_EQ(Names(), QStringList({"管理员", "张三", "李四", "赵六's"}));
  EXPECT_EQ(m_list->StatusPanels[0]->text(), "总记录：4");
  EXPECT_TRUE(m_list->ColumnList.startsWith("staffid,tablecode,name,"));
  EXPECT_EQ(m_list->FDM_Master1.FindField("loginpwd"), nullptr);  // not a layout column
  // The tree: the root and the departments in use.
  QTreeWidgetItem* root = m_list->TreeView1->topLevelItem(0);
  // An assertion that ends the test, since root is dereferenced next.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "全部");
  QStringList departments;
  for (int i = 0; i < root->childCount(); ++i) departments << root->child(i)->text(0);
  EXPECT_EQ(departments.size(), 2);
  EXPECT_FALSE(departments.contains("停用部"));
}

TEST_F(StaffListTest, FiltersAndSearchesNarrowTheList) {
  OpenList();
  // All five members, in service or not; RadioButton3 then leaves only the one with useflag 1.
  Run([this] { m_list->RadioButton1->click(); });
  EXPECT_EQ(Names().size(), 5);
  Run([this] { m_list->RadioButton3->click(); });
  EXPECT_EQ(Names(), QStringList({"王五"}));
  Run([this] {
    // setChecked emits no clicked signal, unlike the click() calls above. Service state and
    // department apply together, and the quote in the department name must survive the query.
    m_list->RadioButton2->setChecked(true);
    m_list->TreeView1->setCurrentItem(Department("O'Brien部"));
    m_list->TreeView1Click();
  });
  EXPECT_EQ(Names(), QStringList({"李四"}));

  struct Case {
    int item;
    QString text;
    QStringList names;
  };
  // Each case is a ComboBox1 index, the search text and the expected names. The lower-case "ls"
  // must find the stored code LS, and an empty text must bring back all four members in service.
  const Case cases[] = {
      {0, "北京", {"张三"}},  // 模糊查询 reaches the address
      {2, "ls", {"李四"}},    // name or mnemonic code
      {3, "139", {"张三"}},   // telephone
      {0, "'s", {"赵六's"}},  // a quote in the text
      {0, "", {"管理员", "张三", "李四", "赵六's"}},
  };
  Run([this] { m_list->RadioButtonClick(); });  // the tree node stays selected
  // Clears the department before the searches. Were O'Brien部 still in force, the case for 北京 would
  // find nobody, because 张三 belongs to 销售部.
  m_list->TreeView1->setCurrentItem(nullptr);
  m_list->TreeView1->clearSelection();
  for (const Case& c : cases) {
    m_list->ComboBox1->setCurrentIndex(c.item);
    m_list->Edit1->setText(c.text);
    Run([this] { m_list->SpeedButton3Click(); });
    EXPECT_EQ(Names(), c.names) << c.item << " " << c.text.toStdString();
  }
  // 显示全部 with a text does nothing; choosing it reloads with the plain list.
  m_list->ComboBox1->setCurrentIndex(2);
  m_list->Edit1->setText("张");
  Run([this] { m_list->SpeedButton3Click(); });
  m_list->ComboBox1->setCurrentIndex(6);
  // Called without Run so that a reload started by mistake would show as Busy. The list still
  // holds the result of the search before it.
  m_list->SpeedButton3Click();
  EXPECT_FALSE(m_list->Busy());
  EXPECT_EQ(Names(), QStringList({"张三"}));
  // Four names come back although 张 was typed, so the text no longer filters.
  Run([this] { m_list->ComboBox1Change(); });
  EXPECT_EQ(Names().size(), 4);
}

TEST_F(StaffListTest, DeletingAMemberTakesHisRightsAndLayoutsWithHim) {
  OpenList();
  // Row indexes start at 0, so 3 is the fourth name in the list.
  m_list->cxGrid1->DataController().SelectRow(3, false);  // 赵六's alone
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除？"), plat::ui::Answer::Yes);
  Run([this] { m_list->SpBtDeleteClick(); });
  EXPECT_EQ(Names(), QStringList({"管理员", "张三", "李四"}));
  EXPECT_EQ(Rows("select count(*) from aa_staff where staffid=5"), QStringList({"0"}));
  // Only the right of member 2 is left; both rows of member 5 went with him.
  EXPECT_EQ(Rows("select staffid from xt_authoritydetail"), QStringList({"2"}));
  EXPECT_EQ(Rows("select count(*) from aa_stafflvcfg"), QStringList({"0"}));
  // The key counter refreshed to the largest key hands out 5 again: the new
  // member holds no right nobody granted him.
  Exec({"update xt_tablekey set maxkey=4 where tablename='aa_staff'"});
  basedata::StaffSaveRequest request;
  request.shown.insert("name", "新人");
  int id = 0;
  // An empty string means success. The null rights table means no rights are sent, so a row found
  // for key 5 below could only be a leftover of the deleted member.
  EXPECT_EQ(basedata::SaveStaffRecord(request, nullptr, &id), QString());
  EXPECT_EQ(id, 5);
  EXPECT_EQ(Rows("select count(*) from xt_authoritydetail where staffid=5"), QStringList({"0"}));
}

TEST_F(StaffListTest, PasswordResetIsForAdministratorsAndClearsOnlyThePassword) {
  OpenList();
  // The focused row decides whose password is reset. Row 2, 李四, is selected as well to show that
  // the selection does not count.
  m_list->cxGrid1->DataController().SetFocusedRowIndex(1);  // 张三, password "s3cret"
  m_list->cxGrid1->DataController().SelectRow(2);           // a ticked row plays no part
  // Even these four staff codes do not allow the reset; it depends on the administrator level,
  // which is raised below.
  LogInAsClerk("0100302-0100303-0100304-0100305");
  Prompts().ExpectInfo(QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！"));
  m_list->N3Click();
  EXPECT_FALSE(m_list->Busy());

  core::CurrentRightLevel = core::kRightLevelAdministrator;
  Prompts().ExpectQuestion(QStringLiteral("是否确定重置登录密码为空？"), plat::ui::Answer::No);
  m_list->N3Click();
  EXPECT_EQ(Rows("select loginpwd from aa_staff where staffid=2"), QStringList({"s3cret"}));

  Prompts().ExpectQuestion(QStringLiteral("是否确定重置登录密码为空？"), plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("重置密码成功！"));
  Run([this] { m_list->N3Click(); });
  // The password becomes an empty text, not null, or the first value would read "null". The login
  // flag stays 1 and updatetime stays null, so a reset does not stamp the record.
  EXPECT_EQ(Rows("select ifnull(loginpwd,'null'),loginflag,updatetime is null from aa_staff where staffid=2"),
            QStringList({",1,1"}));
  plat::db::MemTable login;
  EXPECT_EQ(app::CheckLogin(login, "张三", 2, "s3cret"), app::kWrongCredentialsText);
  EXPECT_EQ(app::CheckLogin(login, "张三", 2, ""), QString());

  // A member deleted meanwhile.
  Exec({"delete from aa_staff where staffid=2"});
  Prompts().ExpectQuestion(QStringLiteral("是否确定重置登录密码为空？"), plat::ui::Answer::Yes);
  Prompts().ExpectInfo(QStringLiteral("操作员不存在！"));
  Run([this] { m_list->N3Click(); });
  // Checked last so that it covers the log entries of the refused, declined and completed resets
  // alike.
  EXPECT_TRUE(LogEntries().filter("s3cret").isEmpty());
}

TEST_F(StaffListTest, AddingFromADepartmentNodeAppendsEachSavedMember) {
  OpenList();
  m_list->TreeView1->setCurrentItem(Department("销售部"));
  // The steps are handed over before SpBtAddClick, which opens the dialog they act on.
  DriveModals([this](QDialog* dialog) {
    TFrm_AA_StaffEdit1* e = Editor(dialog);
    EXPECT_EQ(e->Box_Department->Text(), "销售部");
    EXPECT_TRUE(e->CB_DL->isChecked());
    EXPECT_TRUE(e->CB_JBR->isChecked());
    EXPECT_FALSE(e->LB_UpdateLog->isVisible());
    e->Edit1->setText("孙七");
    // setText does not move the focus, so the exit handler that makes the mnemonic is called by
    // hand.
    e->Edit1Exit();
    EXPECT_EQ(e->Edit2->text(), "SQ");
    // Digits 7 to 14 of the identity number are the birth date: here 19900230, below 19900307. The
    // text 0000-00-00 stands for an empty date box.
    e->Edit9->setText("110101199002301234");  // February 30th: no birthday
    e->Edit9Exit();
    EXPECT_EQ(TFrm_AA_StaffEdit1::DateText(e->Edit_D1), "0000-00-00");
    e->Edit9->setText("110101199003071234");
    e->Edit9Exit();
    EXPECT_EQ(TFrm_AA_StaffEdit1::DateText(e->Edit_D1), "1990-03-07");
    e->CB_GLY->setChecked(true);
    Press(e->BitBtn1);  // 保存新增: stays open, cleared for the next
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->Edit1->text(), "");
    EXPECT_EQ(e->Box_Department->Text(), "销售部");
    EXPECT_FALSE(e->CB_GLY->isChecked());
    EXPECT_EQ(TFrm_AA_StaffEdit1::DateText(e->Edit_D1), "0000-00-00");
    e->Edit1->setText("周八");
    e->Edit3->setText("ZB-1");
    Press(e->BitBtn2);  // saved at once: the mnemonic is made from the name
  });
  m_list->SpBtAddClick();
  // Keys 6 and 7 follow the seeded maxkey of 5. The first member gets a generated code, the second
  // keeps the typed one. The second row's empty birthday and gly_flag 0 show that nothing carried
  // over from the first entry.
  EXPECT_EQ(
      Rows("select staffid,tablecode,name,namecode,department_name,birthday,gly_flag,loginflag from aa_staff "
           "where staffid>5 order by 1"),
      QStringList({"6,YG006,孙七,SQ,销售部,1990-03-07,1,1", "7,ZB-1,周八,ZB,销售部,,0,1"}));
  EXPECT_EQ(Names(), QStringList({"管理员", "张三", "李四", "赵六's", "孙七", "周八"}));
  EXPECT_EQ(m_list->StatusPanels[0]->text(), "总记录：6") << "the count follows the new rows";
}

TEST_F(StaffListTest, EditingShowsTheRecordAndRewritesTheRowInPlace) {
  OpenList();
  m_list->cxGrid1->DataController().SetFocusedRowIndex(1);  // 张三
  DriveModals([this](QDialog* dialog) {
    TFrm_AA_StaffEdit1* e = Editor(dialog);
    EXPECT_FALSE(e->BitBtn1->isVisible());
    EXPECT_EQ(e->Edit1->text(), "张三");
    EXPECT_EQ(e->Edit11->text(), "北京路");
    EXPECT_EQ(TFrm_AA_StaffEdit1::DateText(e->Edit_D2), "0000-00-00");
    // The rights grid shows the stored code.
    EXPECT_EQ(e->StringGrid1->item(1, 2)->text(), "√");
    e->Edit3->clear();
    Prompts().ExpectInfo(QStringLiteral("员工编号不能为空，请重新输入！"));
    // Clicked directly because the save is refused and the dialog stays open for the corrections
    // that follow. An existing member must keep a code; only a new one gets it generated.
    e->BitBtn2->click();
    e->Edit3->setText("YG002");
    e->Edit4->setText("137");
    e->StringGrid1->SetRowRights(true);  // nothing selected yet: no change
    // Row 10 gives the eight codes 0101002 to 0101009, one for each of columns 2 to 9. With the
    // stored 0100102 that makes the nine rows expected below.
    e->StringGrid1->SelRow = 10;
    e->StringGrid1->SetRowRights(true);
    Press(e->BitBtn2);
  });
  m_list->SpBtEditClick();
  EXPECT_EQ(Rows("select phone,updateop from aa_staff where staffid=2"), QStringList({"137,管理员"}));
  EXPECT_EQ(Rows("select tablecode from xt_authoritydetail where staffid=2 order by 1"),
            QStringList({"0100102", "0101002", "0101003", "0101004", "0101005", "0101006", "0101007",
                         "0101008", "0101009"}));
  EXPECT_EQ(Names(), QStringList({"管理员", "张三", "李四", "赵六's"}));
  // The row keeps its place, index 1, and already shows the new telephone number.
  EXPECT_EQ(m_list->FDM_Master1.Value(1, m_list->FDM_Master1.FieldIndex("phone")).toString(), "137");
}

TEST_F(StaffListTest, RightsPageNeedsItsRightOrTheAdministratorRole) {
  OpenList();
  const struct {
    QString codes;
    bool shown;
  } cases[] = {{"0100302-0100303", false}, {"0100302-0100303-0102603", true}};
  // Code 0102603 is the only difference between the two cases, so it alone opens the rights page
  // and the administrator box. The handler takes c by reference and has to run before the loop
  // moves on.
  for (const auto& c : cases) {
    LogInAsClerk(c.codes);
    DriveModals([&](QDialog* dialog) {
      TFrm_AA_StaffEdit1* e = Editor(dialog);
      EXPECT_EQ(e->PageControl1->isTabVisible(1), c.shown) << c.codes.toStdString();
      EXPECT_EQ(e->CB_GLY->isEnabled(), c.shown);
      EXPECT_TRUE(e->BitBtn1->isEnabled());
      EXPECT_FALSE(e->BitBtn2->isEnabled());  // no 0100304
      e->close();
    });
    m_list->SpBtAddClick();
  }
}

TEST_F(StaffListTest, ANewOperatorLogsInWithExactlyTheGrantedCommands) {
  OpenList();
  DriveModals([this](QDialog* dialog) {
    TFrm_AA_StaffEdit1* e = Editor(dialog);
    // The rights load after the dialog appears. Toggling waits for them, because changes are
    // counted against the loaded marks.
    ASSERT_TRUE(WaitFor([e] { return !e->RightsLoading(); }));
    e->Edit1->setText("收银员");
    // The toggles leave the codes 0100502, 0100902 and 0100903; the pair on row 3 cancels out and
    // must store nothing.
    e->StringGrid1->ToggleCell(5, 2);  // 往来单位目录 浏览
    e->StringGrid1->ToggleCell(9, 2);  // 收入开单 浏览
    e->StringGrid1->ToggleCell(9, 3);  // 收入开单 新增
    e->StringGrid1->ToggleCell(3, 2);  // 员工目录 浏览, taken back
    e->StringGrid1->ToggleCell(3, 2);
    Press(e->BitBtn2);
  });
  m_list->SpBtAddClick();
  plat::db::MemTable login;
  // A new member has no password, so the empty one logs him in. The test stops on failure because
  // the staffid is read from login next.
  ASSERT_EQ(app::CheckLogin(login, "收银员", 0, ""), QString());
  plat::db::MemTable rights;
  core::OpenQueryToMemTable(&rights, "xt_authoritydetail", "*", "tablecode asc", "authoritydetailid",
                            "staffid=" + login.FieldByName("staffid").AsString());
  // Replaces the state of the operator who was logged in until now, so the checks below see only
  // the new member's rights.
  app::ApplyOperatorState(app::ReadOperatorState(login, rights));
  QStringList enabled;
  for (const shell::RibbonCommand& command : shell::RibbonCommands()) {
    if (command.right == shell::RightKind::Code && core::HasRight(command.code)) enabled << command.name;
    // CB_GLY was not ticked, so no administrator command may be counted; one would push the total
    // above 2.
    if (command.right == shell::RightKind::Administrator && core::IsAdministrator()) enabled << command.name;
  }
  EXPECT_EQ(enabled.size(), 2) << enabled.join(",").toStdString();
  EXPECT_TRUE(enabled.contains("B_B_CustomerList"));
  EXPECT_FALSE(enabled.contains("B_B_StaffList"));
}

}  // namespace
