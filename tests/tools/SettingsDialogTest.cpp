// The three settings dialogs as the operator uses them: system settings with
// their row checks and one save, my settings, and the company information
// from the ribbon and as the start-up prompt.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "SettingsFixture.h"
#include "app/WindowHooks.h"
#include "core/Globals.h"
#include "platform/dataset/MemTableModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/os/IniFile.h"
#include "platform/ui/RunModal.h"
#include "shell/FormRegistry.h"
#include "support/DbRows.h"
#include "tools/SettingsRegistration.h"
#include "tools/TFrm_Clt_MyCfg.h"
#include "tools/TFrm_Clt_SysCfg.h"
#include "tools/TFrm_Clt_UserInfo.h"

namespace {

using namespace tools;
using settingstest::SettingsTest;

// Writes a cell through the grid's table model with the edit role, so the dialog's own checks run
// on the value. The model must report success; a test that expects a refusal calls setData itself.
void Type(plat::ui::DataGrid* grid, plat::db::MemTable& table, int row, const QString& field,
          const QVariant& value) {
  QAbstractItemModel* model = grid->TableModel();
  ASSERT_TRUE(model->setData(model->index(row, table.FieldIndex(field)), value, Qt::EditRole));
}

QString Value(plat::db::MemTable& table, const QString& keyField, int key, const QString& field) {
  for (int r = 0; r < table.RecordCount(); ++r) {
    if (table.Value(r, table.FieldIndex(keyField)).toInt() == key)
      return table.Value(r, table.FieldIndex(field)).toString();
  }
  return "<none>";
}

// The settings are ordered by remark before key, so the position of a key has to be looked up. The
// result is -1 when the key is not there.
int RowOf(plat::db::MemTable& table, const QString& keyField, int key) {
  for (int r = 0; r < table.RecordCount(); ++r) {
    if (table.Value(r, table.FieldIndex(keyField)).toInt() == key) return r;
  }
  return -1;
}

// ---- 系统设置 ---------------------------------------------------------------------

class SysCfgDialogTest : public SettingsTest {
 protected:
  // Waits for both loads and for the dialog to be idle, since an edit made earlier could meet
  // lists that are not filled yet.
  void Open(TFrm_Clt_SysCfg& w) {
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.FinishedLoads() == 2 && !w.Busy(); }));
  }
};

TEST_F(SysCfgDialogTest, EditsAreCheckedAsPostedAndSavedTogether) {
  TFrm_Clt_SysCfg w;
  Open(w);
  ASSERT_EQ(w.FDM_Master1.RecordCount(), 20);
  ASSERT_EQ(w.FDM_Master2.RecordCount(), 7);
  // Ordered by remark, then key.
  EXPECT_EQ(w.FDM_Master1.Value(0, w.FDM_Master1.FieldIndex("remark")).toString(), "1---是   0---否");
  // The places of amounts change how they are shown, never what is saved.
  EXPECT_EQ(Value(w.FDM_Master1, "accountsetid", 11, "remark"),
            "金额显示的小数位数，只改变金额的显示，保存的金额始终到分");

  // The word 是 is turned into the stored form when the cell is posted, so the table already holds
  // "1" before anything is saved.
  Type(w.cxGrid1, w.FDM_Master1, RowOf(w.FDM_Master1, "accountsetid", 17), "cfgvalues", "是");
  EXPECT_EQ(Value(w.FDM_Master1, "accountsetid", 17, "cfgvalues"), "1");
  Type(w.cxGrid1, w.FDM_Master1, RowOf(w.FDM_Master1, "accountsetid", 1), "cfgvalues", "40");
  // Changing the numbering method rebuilds the example in the same row: with 年月 the date part is
  // 202403, without a day, which gives SR-202403-0001.
  Type(w.cxGrid2, w.FDM_Master2, 3, "codetype", "年月");
  EXPECT_EQ(Value(w.FDM_Master2, "billconfigid", 4, "example"), "SR-202403-0001");
  // The model accepts the edit, yet the cell reads 0001 afterwards and not 7. The same value is
  // expected in the database after the save.
  Type(w.cxGrid2, w.FDM_Master2, 4, "startno", "7");
  EXPECT_EQ(Value(w.FDM_Master2, "billconfigid", 5, "startno"), "0001");

  // Rows are neither added nor removed from the keyboard.
  for (plat::ui::DataGrid* grid : {w.cxGrid1, w.cxGrid2}) {
    // Insert, Delete and Ctrl+Delete go to the view that has the focus, and the row counts checked
    // after the loop must not move.
    grid->MainView()->setFocus();
    QTest::keyClick(grid->MainView(), Qt::Key_Insert);
    QTest::keyClick(grid->MainView(), Qt::Key_Delete);
    QTest::keyClick(grid->MainView(), Qt::Key_Delete, Qt::ControlModifier);
  }
  EXPECT_EQ(w.FDM_Master1.RecordCount(), 20);
  EXPECT_EQ(w.FDM_Master2.RecordCount(), 7);
  settingstest::SaveShot(&w, "syscfg_settings");
  w.PageControl1->setCurrentIndex(1);
  settingstest::SaveShot(&w, "syscfg_numbering");

  // One click saves the edits of both grids. The dialog hides itself on success, and waiting for
  // Busy as well ensures that the work has ended before the database is read.
  w.BitBtn4->click();
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible() && !w.Busy(); }));
  EXPECT_EQ(w.SettingsSaved, 1);
  EXPECT_EQ(Rows("select accountsetid,cfgvalues from xt_accountset where accountsetid in (1,17) order by 1"),
            QStringList({"1,40", "17,1"}));
  EXPECT_EQ(Rows("select codetype,startno,example from xt_billconfig where billconfigid in (4,5)"),
            QStringList({"年月,0001,SR-202403-0001", "年月日,0001,ZC-20240305-0001"}));
  // The whole save leaves a single log row, although settings in two tables changed.
  EXPECT_EQ(Rows("select count(*) from xt_log where logflag=100"), QStringList({"1"}));
}

TEST_F(SysCfgDialogTest, TheMethodColumnOffersItsValuesAndAFailedSaveKeepsTheChanges) {
  TFrm_Clt_SysCfg w;
  Open(w);
  w.PageControl1->setCurrentIndex(1);
  plat::ui::GridView* view = w.cxGrid2->MainView();
  // The view shows the proxy's rows, so the index must come from the proxy and not from the table
  // model. Column 3 is the method column, whose editor is found by its object name once edit has
  // opened it.
  const QModelIndex method = w.cxGrid2->Proxy()->index(0, 3);
  view->setCurrentIndex(method);
  view->edit(method);
  auto* box = view->findChild<QComboBox*>("ComboEditor_codetype");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count(), 6);
  EXPECT_EQ(box->itemText(5), "自定义");

  // The old value is checked first, so that typing 1 is certain to be a real change and the save
  // has something to write.
  ASSERT_EQ(Value(w.FDM_Master1, "accountsetid", 3, "cfgvalues"), "0");
  Type(w.cxGrid1, w.FDM_Master1, RowOf(w.FDM_Master1, "accountsetid", 3), "cfgvalues", "1");
  // The trigger refuses updates of the settings table, so the save passes the dialog's checks and
  // fails in the database.
  Exec(
      {"create trigger refuse_setting before update on xt_accountset begin select raise(abort,'refused'); "
       "end"});
  Prompts().ExpectInfo("保存失败！");
  w.BitBtn4->click();
  ASSERT_TRUE(WaitFor([&] { return w.FinishedSaves() == 1 && !w.Busy(); }));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.SettingsSaved, 0);
  // The change is still pending after the failure, so the operator can try again without typing it
  // anew.
  EXPECT_EQ(w.FDM_Master1.ChangeCount(), 1);
  w.close();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(SysCfgDialogTest, ANumericSettingRefusesTextWithAWordAndKeepsItsValue) {
  TFrm_Clt_SysCfg w;
  Open(w);
  const int row = RowOf(w.FDM_Master1, "accountsetid", 1);  // 列表每页行数, 30
  // setData is called directly because the refusal is the expected result and Type would count it
  // as a failure.
  QAbstractItemModel* model = w.cxGrid1->TableModel();
  Prompts().ExpectInfo("【列表每页行数】必须是1到1000之间的整数，请重新输入！");
  EXPECT_FALSE(model->setData(model->index(row, w.FDM_Master1.FieldIndex("cfgvalues")), "abc", Qt::EditRole));
  EXPECT_EQ(Value(w.FDM_Master1, "accountsetid", 1, "cfgvalues"), "30");
  // A refused value must leave no pending change behind, or a later save would write it.
  EXPECT_EQ(w.FDM_Master1.ChangeCount(), 0);

  w.close();
  EXPECT_EQ(Rows("select cfgvalues from xt_accountset where accountsetid=1"), QStringList({"30"}));
}

// ---- 我的设置 ---------------------------------------------------------------------

class MyCfgDialogTest : public SettingsTest {
 protected:
  // -99 stands for a missing file or entry, so a test can tell a wish that was never stored from a
  // stored 0 or 1.
  int ConfigValue() {
    return plat::os::IniFile(m_app->FilePath("config.ini")).ReadInteger("Other", "createrightmenu", -99);
  }
};

TEST_F(MyCfgDialogTest, SavesTheOperatorsPreferencesAndTheMenuWish) {
  // The globals are set before the dialog is created because it shows them as its starting values.
  // Even the negative -5 appears unchanged in the box.
  core::IdleLockMinutes = -5;
  core::CurrentPrintPreview = true;
  TFrm_Clt_MyCfg w;
  w.show();
  EXPECT_EQ(w.Edit1->text(), "-5");
  EXPECT_TRUE(w.CheckBox1->isChecked());
  EXPECT_FALSE(w.CheckBox2->isChecked());
  EXPECT_TRUE(w.CB_RightMemu->isChecked());  // no config.ini yet
  // Lets pending events run, so that a selection made shortly after showing would be noticed by
  // the next check.
  QTest::qWait(20);
  EXPECT_FALSE(w.Edit1->hasSelectedText());
  settingstest::SaveShot(&w, "mycfg");

  // Enter with no whole number in the box: nothing anywhere, no message.
  w.Edit1->setText("abc");
  QTest::keyClick(w.Edit1, Qt::Key_Return);
  // The attempt counts as a finished save although nothing is stored: the window stays open,
  // config.ini has no entry and the idle minutes remain -5.
  ASSERT_TRUE(WaitFor([&] { return w.FinishedSaves() == 1 && !w.Busy(); }));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(ConfigValue(), -99);
  EXPECT_EQ(core::IdleLockMinutes.load(), -5);

  // Leaving the box does not tidy the text. The conversion happens on saving, where 007 becomes
  // the number 7 in the staff row and in the global.
  w.Edit1->setText("007");
  w.Edit1Exit();
  EXPECT_EQ(w.Edit1->text(), "007");
  w.CheckBox2->setChecked(true);
  w.CB_RightMemu->setChecked(false);
  w.BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible() && !w.Busy(); }));
  // The second value stays 1 from the preview switch set at the start, and the third comes from
  // the box ticked above.
  EXPECT_EQ(Rows("select idlemin,printpreview,defaultprint from aa_staff where staffid=1"),
            QStringList({"7,1,1"}));
  EXPECT_EQ(core::IdleLockMinutes.load(), 7);
  EXPECT_TRUE(core::CurrentDefaultPrint.load());
  EXPECT_EQ(ConfigValue(), 0);
}

TEST_F(MyCfgDialogTest, ARefusedSaveIsShownAndChangesNoGlobal) {
  // No staff row has this id, so the save finds nothing to update and reports that the record does
  // not exist.
  core::CurrentStaffId = 42;  // the row was deleted after the login
  TFrm_Clt_MyCfg w;
  w.show();
  w.Edit1->setText("15");
  Prompts().ExpectInfo("保存失败！该资料不存在！");
  w.BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return w.FinishedSaves() == 1 && !w.Busy(); }));
  EXPECT_TRUE(w.isVisible());
  // The global follows the database row, so a refused save must leave it at 0 even though 15 is
  // still in the box.
  EXPECT_EQ(core::IdleLockMinutes.load(), 0);
  EXPECT_EQ(ConfigValue(), 1);  // the menu wish is stored all the same
}

// ---- 公司信息 ---------------------------------------------------------------------

class UserInfoDialogTest : public SettingsTest {};

TEST_F(UserInfoDialogTest, RibbonOpeningChecksTheNameAndSavesTheRecord) {
  TFrm_Clt_UserInfo w;
  // Asks for the message after a successful save, which the start-up prompt does without.
  w.ShowSaveSuccess = 1;
  w.show();
  ASSERT_TRUE(WaitFor([&] { return w.FinishedLoads() == 1 && !w.Busy(); }));
  // The factory name would be refused: the box is left for the operator's own.
  EXPECT_EQ(w.Edit3->text(), "");
  settingstest::SaveShot(&w, "userinfo");

  struct Case {
    QString name, message;
  };
  // The name is refused when the factory word occurs anywhere in it, as the third case shows. The
  // name saved further down lacks the last letter of that word and passes.
  const QList<Case> refused = {{"", "公司名称不能为空，请重新输入！"},
                               {"Zoravin", "请正确填写您的公司或个人信息！"},
                               {"新Zoravin公司", "请正确填写您的公司或个人信息！"}};
  for (const Case& c : refused) {
    w.Edit3->setText(c.name);
    Prompts().ExpectInfo(c.message);
    w.BitBtn2->click();
    // Not being busy directly after the click shows that the check stops the save before any
    // background work begins.
    EXPECT_FALSE(w.Busy());
  }
  EXPECT_EQ(Rows("select username from xt_userinfo"), QStringList({"Zoravin软件"}));

  w.Edit3->setText("Zoravi 商行");
  w.Edit6->setText("北京");
  w.Memo1->setPlainText("第一行 主页 http://www.example.cn 欢迎\n第二行");  // shown as a link, kept as text
  settingstest::SaveShot(&w, "userinfo_link");
  // Keyboard focus can be checked reliably only in the active window, so the test waits for
  // activation before pressing Enter, which moves on to the next box and does not save.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.Edit3->setFocus();
  QTest::keyClick(w.Edit3, Qt::Key_Return);
  EXPECT_TRUE(w.Edit1->hasFocus());
  Prompts().ExpectInfo("保存成功！");
  w.BitBtn2->click();
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible() && !w.Busy(); }));
  EXPECT_EQ(w.InfoSaved, 1);
  EXPECT_EQ(testsupport::QueryRows(m_dataDef, "select username,adr,remark from xt_userinfo", "|"),
            QStringList({"Zoravi 商行|北京|第一行 主页 http://www.example.cn 欢迎\n第二行"}));
  // One log row names what changed, old and new.
  EXPECT_EQ(testsupport::QueryRows(m_dataDef, "select opcontent,logflag from xt_log", "|"),
            QStringList({"【修改】公司信息：公司名称：Zoravin软件 → Zoravi 商行；地址：（空） → "
                         "北京；公司简介已修改|100"}));
}

TEST_F(UserInfoDialogTest, StartupPromptAsksOnceAndSavesWithoutASuccessMessage) {
  // Starts from an empty registry and registers the settings windows again, so the prompt does not
  // depend on what earlier tests left there.
  shell::FormRegistry::Clear();
  RegisterSettingsWindows();
  core::FirstCompanyInfoPending = true;
  QString caption, exitText;
  bool closeBox = true;
  // The driver stands in for the modal loop: it receives the dialog, plays the operator and
  // returns the result. Since the lambda returns a value, ASSERT macros cannot be used in it, so
  // caption, button text and close box are carried out and checked afterwards.
  auto previous = plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* w = qobject_cast<TFrm_Clt_UserInfo*>(dialog);
    caption = w->windowTitle();
    exitText = w->BitBtn1->text();
    closeBox = w->windowFlags().testFlag(Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->parentWidget(), nullptr);
    w->show();
    WaitFor([&] { return w->FinishedLoads() == 1 && !w->Busy(); });
    settingstest::SaveShot(w, "userinfo_startup");
    EXPECT_EQ(w->Edit3->text(), "");  // not the factory name, which would be refused
    w->Edit3->setText("真实公司");
    w->BitBtn2->click();
    WaitFor([&] { return !w->isVisible() && !w->Busy(); });
    return 0;
  });
  EXPECT_TRUE(app::ShowCompanyInfoPrompt());
  // The previous driver is restored before the checks, because this one refers to local variables
  // of the test.
  plat::ui::SetModalDriver(previous);
  EXPECT_EQ(caption, "请填写您的公司或个人信息");
  EXPECT_EQ(exitText, "下次再说(&C)");
  EXPECT_FALSE(closeBox);
  // The pending mark is cleared once the prompt has been shown, which keeps it from being asked
  // again.
  EXPECT_FALSE(core::FirstCompanyInfoPending.load());
  EXPECT_EQ(Rows("select username from xt_userinfo"), QStringList({"真实公司"}));
  // The prompt hook and the registry outlive the test, so both are emptied for the tests that
  // follow.
  app::SetCompanyInfoPrompt({});
  shell::FormRegistry::Clear();
}

}  // namespace
