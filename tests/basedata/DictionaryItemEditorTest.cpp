// The dictionary item editor as the operator uses it: opened from a list or a
// lookup frame, saved behind the overlay, the stored entry copied into the
// opener's grid, closed or cleared for the next entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DictionaryItemFixture.h"
#include "basedata/DictionaryItemEditorRegistration.h"
#include "basedata/TFrm_AA_BaseEdit1.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WorkerHost.h"
#include "support/TypeText.h"
#include "ui/common/LookupEditors.h"

namespace dictionarytest {
namespace {

using basedata::TFrm_AA_BaseEdit1;

class DictionaryItemEditorTest : public DictionaryItemTest {
 protected:
  void SetUp() override {
    DictionaryItemTest::SetUp();
    // The list as the dictionary window shows the income categories.
    core::OpenQueryToMemTable(&m_list, "aa_chargetype", "*", "chargetypeid asc", "chargetypeid",
                              "typeflag=0");
    m_grid.SetDataSet(&m_list);
  }
  void TearDown() override {
    for (TFrm_AA_BaseEdit1* editor : m_editors) {
      EXPECT_TRUE(WaitFor([editor] { return editor->ActiveWorkers() == 0; }));
      delete editor;
    }
    DictionaryItemTest::TearDown();
  }

  // An editor of the income categories, shown and loaded. editMode 1 edits the
  // list's current row.
  TFrm_AA_BaseEdit1* Open(int editMode, const QString& initialName = QString(),
                          const QString& kind = QStringLiteral("收入类别")) {
    auto* editor = new TFrm_AA_BaseEdit1;
    m_editors << editor;
    editor->EditMode = editMode;
    editor->TableName = QStringLiteral("aa_chargetype");
    editor->NameField = QStringLiteral("name");
    editor->KeyField = QStringLiteral("chargetypeid");
    editor->FieldLabel = QStringLiteral("类别");
    editor->KindCaption = kind;
    editor->InitialName = initialName;
    editor->ListGridView = &m_grid;
    editor->show();
    Settle(editor);
    return editor;
  }
  void Settle(TFrm_AA_BaseEdit1* editor) {
    ASSERT_TRUE(WaitFor([editor] { return editor->ActiveWorkers() == 0; }));
    QCoreApplication::processEvents();
  }
  void Type(TFrm_AA_BaseEdit1* e, const QString& name, const QString& code = QString()) {
    e->Edit1->setText(name);
    e->Edit2->setText(code);
  }
  QStringList ListRows() {
    QStringList rows;
    for (m_list.First(); !m_list.Eof(); m_list.Next()) {
      rows << m_list.FieldByName("chargetypeid").AsString() + " " + m_list.FieldByName("name").AsString() +
                  " " + m_list.FieldByName("namecode").AsString();
    }
    return rows;
  }
  QStringList Stored() {
    return Rows(
        "select chargetypeid,name,namecode,typeflag,defaultflag,useflag from aa_chargetype "
        "where chargetypeid>5 order by 1");
  }

  plat::db::MemTable m_list;
  plat::ui::DataGrid m_grid;
  QList<TFrm_AA_BaseEdit1*> m_editors;
};

TEST_F(DictionaryItemEditorTest, AddShowsThePresetNameAndSaveAndNewClearsForTheNext) {
  TFrm_AA_BaseEdit1* e = Open(0, QStringLiteral("利息收入"));
  EXPECT_EQ(e->windowTitle(), QStringLiteral("类别"));
  EXPECT_EQ(e->Label4->text(), QStringLiteral("类别："));
  EXPECT_EQ(e->Edit1->text(), QStringLiteral("利息收入"));
  EXPECT_EQ(e->Edit1->maxLength(), 50);
  EXPECT_TRUE(e->Edit1->hasFocus());

  e->Edit2->setText("LXSR");
  e->CheckBox1->setChecked(true);
  e->BitBtn1->click();
  Settle(e);
  EXPECT_EQ(Stored(), QStringList({"6,利息收入,LXSR,0,0,1"}));
  EXPECT_EQ(ListRows().last(), QStringLiteral("6 利息收入 LXSR"));
  EXPECT_EQ(m_list.FieldByName("chargetypeid").AsInteger(), 6) << "the new row is current";
  // Cleared for the next entry; the preset is not offered again.
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->Edit1->text(), QString());
  EXPECT_EQ(e->Edit2->text(), QString());
  EXPECT_FALSE(e->CheckBox1->isChecked());
  EXPECT_TRUE(e->FDM_Edit1.IsEmpty());
  EXPECT_EQ(plat::ui::WaitOverlay::Over(e), nullptr);

  Type(e, "租金收入", "ZJSR");
  e->BitBtn2->click();
  Settle(e);
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(Stored(), QStringList({"6,利息收入,LXSR,0,0,1", "7,租金收入,ZJSR,0,0,0"}));
  EXPECT_EQ(ListRows().size(), 4);
}

TEST_F(DictionaryItemEditorTest, SaveAndNewOnAnOpenedEntryNeverOverwritesIt) {
  m_list.Locate("chargetypeid", 2);
  TFrm_AA_BaseEdit1* e = Open(1);
  EXPECT_EQ(e->Edit1->text(), QStringLiteral("其他收入"));
  EXPECT_EQ(e->Edit2->text(), QStringLiteral("QTSR"));
  // Unchanged name: a new entry of that name is a duplicate.
  Prompts().ExpectInfo("类别重复！");
  e->BitBtn1->click();
  Settle(e);
  EXPECT_EQ(e->Edit1->text(), QStringLiteral("其他收入")) << "the input stays after a refusal";
  EXPECT_EQ(e->Edit1->cursorPosition(), 4);

  Type(e, "投资收益", "TZSY");
  e->BitBtn1->click();
  Settle(e);
  Type(e, "补贴收入", "BTSR");
  e->BitBtn2->click();
  Settle(e);
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(Stored(), QStringList({"6,投资收益,TZSY,0,0,0", "7,补贴收入,BTSR,0,0,0"}));
  EXPECT_EQ(Rows("select name,namecode from aa_chargetype where chargetypeid=2"),
            QStringList{"其他收入,QTSR"});
  EXPECT_EQ(ListRows(),
            QStringList({"1 销售收入 XSSR", "2 其他收入 QTSR", "6 投资收益 TZSY", "7 补贴收入 BTSR"}));
}

TEST_F(DictionaryItemEditorTest, SaveAndExitUpdatesTheListRowInPlace) {
  m_list.Locate("chargetypeid", 2);
  TFrm_AA_BaseEdit1* e = Open(1);
  // Nothing changed: no message, the row is rewritten as it was, the window closes.
  e->BitBtn2->click();
  Settle(e);
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(ListRows(), QStringList({"1 销售收入 XSSR", "2 其他收入 QTSR"}));

  m_list.Locate("chargetypeid", 2);
  e = Open(1);
  e->Edit1->setText("其它收入");
  e->CheckBox2->setChecked(true);
  e->BitBtn2->click();
  Settle(e);
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(ListRows(), QStringList({"1 销售收入 XSSR", "2 其它收入 QTSR"}));
  EXPECT_EQ(Rows("select name,defaultflag from aa_chargetype where chargetypeid=2"),
            QStringList{"其它收入,1"});
}

// Saved with Alt+A at once after the typing, before the name field was left:
// the entry is stored with the mnemonic of its name. A renamed entry takes the
// new name's; a mnemonic the operator typed stays as typed.
TEST_F(DictionaryItemEditorTest, AltARightAfterTypingStoresTheMnemonicOfTheName) {
  struct Case {
    const char* what;
    int editMode;
    QString name;
    QString typedCode;  // typed into the mnemonic field after the name
    QString stored;     // name,namecode of the entry saved
  };
  const Case cases[] = {
      {"new entry", 0, "差旅补贴", "", "差旅补贴,CLBT"},
      {"renamed entry", 1, "咨询收入", "", "咨询收入,ZXSR"},
      {"mnemonic typed", 1, "顾问收入", "GW", "顾问收入,GW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_list.Locate("chargetypeid", 2);
    TFrm_AA_BaseEdit1* e = Open(c.editMode);
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    e->Edit1->setFocus();
    e->Edit1->clear();
    testsupport::TypeText(e->Edit1, c.name);
    if (!c.typedCode.isEmpty()) {
      e->Edit2->clear();
      QTest::keyClicks(e->Edit2, c.typedCode);
      e->Edit2->setFocus();
    }
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);  // 保存退出(&A)
    // The key clicks the button as a click of the mouse does, a moment later; the save closes the editor.
    EXPECT_TRUE(WaitFor([e] { return !e->isVisible(); }));
    Settle(e);
    const QString where =
        c.editMode == 0 ? QStringLiteral("chargetypeid>5") : QStringLiteral("chargetypeid=2");
    EXPECT_EQ(Rows("select name,namecode from aa_chargetype where " + where), QStringList{c.stored});
  }
}

TEST_F(DictionaryItemEditorTest, RefusalsKeepTheWindowAndItsInput) {
  TFrm_AA_BaseEdit1* e = Open(0);
  // An empty name is refused before any save starts; blanks alone pass.
  Prompts().ExpectInfo("类别不能为空，请重新输入！");
  e->BitBtn2->click();
  Settle(e);
  EXPECT_TRUE(e->Edit1->hasFocus());
  EXPECT_EQ(Stored(), QStringList());

  Type(e, "  ");
  e->BitBtn1->click();
  Settle(e);
  EXPECT_EQ(Stored(), QStringList({"6,  ,,0,0,0"}));

  // A duplicate in other letter case.
  Exec({"insert into aa_chargetype(chargetypeid,name,namecode,typeflag) values(9,'Rent','R',0)"});
  Type(e, "RENT", "R");
  Prompts().ExpectInfo("类别重复！");
  e->BitBtn2->click();
  Settle(e);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->Edit1->text(), QStringLiteral("RENT"));
  EXPECT_EQ(ListRows().size(), 3);
}

TEST_F(DictionaryItemEditorTest, FailureThatEscapesTheSaveIsReportedAndKeepsTheInput) {
  m_list.Locate("chargetypeid", 1);
  TFrm_AA_BaseEdit1* e = Open(1);
  e->FDM_Edit1.Close();  // the working copy is gone: the edit cannot be compared
  e->Edit1->setText("主营收入");
  Prompts().ExpectInfo("保存失败！");
  e->BitBtn2->click();
  Settle(e);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->Edit1->text(), QStringLiteral("主营收入"));
  EXPECT_EQ(ListRows(), QStringList({"1 销售收入 XSSR", "2 其他收入 QTSR"}));
  EXPECT_EQ(Rows("select name from aa_chargetype where chargetypeid=1"), QStringList{"销售收入"});
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("[A_10002]"));
}

TEST_F(DictionaryItemEditorTest, RightsEnterKeyMnemonicAndLengths) {
  core::CurrentRightLevel = QStringLiteral("其他权限");
  core::CurrentRightCodes = QStringLiteral("0100103");
  TFrm_AA_BaseEdit1* e = Open(0, QString(), QStringLiteral("支出备注"));
  EXPECT_TRUE(e->BitBtn1->isEnabled());
  EXPECT_FALSE(e->BitBtn2->isEnabled());
  EXPECT_EQ(e->Edit1->maxLength(), 255);
  EXPECT_EQ(e->Edit2->maxLength(), 255);

  // Leaving the name fills an empty mnemonic; Enter walks to the first enabled save button.
  e->activateWindow();
  e->Edit1->setFocus();
  e->Edit1->setText(QStringLiteral("差旅费A1"));
  QTest::keyClick(e->Edit1, Qt::Key_Return);
  EXPECT_TRUE(e->Edit2->hasFocus());
  EXPECT_EQ(e->Edit2->text(), QStringLiteral("CLFA1"));
  QTest::keyClick(e->Edit2, Qt::Key_Return);
  EXPECT_TRUE(e->BitBtn1->hasFocus());
  // A typed mnemonic stays when the name changes.
  e->Edit2->setText("X");
  e->Edit1->setFocus();
  e->Edit1->setText("办公费");
  e->Edit2->setFocus();
  EXPECT_EQ(e->Edit2->text(), QStringLiteral("X"));

  core::CurrentRightCodes = QString();
  TFrm_AA_BaseEdit1* none = Open(0);
  EXPECT_FALSE(none->BitBtn1->isEnabled());
  EXPECT_FALSE(none->BitBtn2->isEnabled());
  none->activateWindow();
  none->Edit2->setFocus();
  QTest::keyClick(none->Edit2, Qt::Key_Return);
  EXPECT_TRUE(none->BitBtn3->hasFocus());
  EXPECT_EQ(none->Edit1->maxLength(), 50);

  // 取消退出 and Esc close without saving.
  none->Edit1->setText("未保存");
  QTest::keyClick(none, Qt::Key_Escape);
  EXPECT_FALSE(none->isVisible());
  e->BitBtn3->click();
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(Stored(), QStringList());
  EXPECT_EQ(Rows("select count(*) from aa_remark"), QStringList{"0"});
}

TEST_F(DictionaryItemEditorTest, LookupFramesAddThroughTheRegisteredEditor) {
  basedata::RegisterDictionaryItemEditor();
  for (const char* table :
       {"aa_chargetype", "aa_chargeaccount", "aa_chargeitem", "aa_invoicetype", "aa_remark"}) {
    EXPECT_NE(ui::LookupEditors::Find(table), nullptr) << table;
  }
  // The frame of the accounts hands over its search text; the operator saves and leaves.
  plat::db::MemTable accounts;
  core::OpenQueryToMemTable(&accounts, "aa_chargeaccount", "*", "chargeaccountid asc", "chargeaccountid", "");
  plat::ui::DataGrid frameGrid;
  frameGrid.SetDataSet(&accounts);
  const plat::ui::ModalDriver previous = plat::ui::SetModalDriver([this](QDialog* dialog) {
    auto* e = qobject_cast<TFrm_AA_BaseEdit1*>(dialog);
    if (e == nullptr) return 0;
    e->show();
    Settle(e);
    EXPECT_EQ(e->Edit1->text(), QStringLiteral("微信"));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("账户"));
    e->Edit2->setText("WX");
    e->BitBtn2->click();
    Settle(e);
    return 0;
  });
  ui::LookupAddRequest request;
  request.listView = &frameGrid;
  request.presetName = QStringLiteral("微信");
  request.tableName = QStringLiteral("aa_chargeaccount");
  request.keyFieldName = QStringLiteral("chargeaccountid");
  request.nameFieldName = QStringLiteral("name");
  request.itemCaption = QStringLiteral("账户");
  request.itemKind = QStringLiteral("收支账户");
  ui::LookupEditors::Find("aa_chargeaccount")->OpenForAdd(request);
  plat::ui::SetModalDriver(previous);
  EXPECT_EQ(Rows("select chargeaccountid,name,namecode from aa_chargeaccount where chargeaccountid=3"),
            QStringList{"3,微信,WX"});
  EXPECT_EQ(accounts.RecordCount(), 3);
  EXPECT_EQ(accounts.FieldByName("name").AsString(), QStringLiteral("微信"));
}

}  // namespace
}  // namespace dictionarytest
