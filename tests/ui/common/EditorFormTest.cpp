// The editor steps: load behind the overlay, required fields, save results,
// the write-back into the list, and closing or clearing afterwards.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <atomic>
#include <stdexcept>

#include "UiFixture.h"
#include "core/InsertWithDuplicateCheck.h"
#include "core/QueryToMemTable.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Synchronize.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/EditorForm.h"

namespace {

using plat::db::FieldKind;

// A department editor as the base-data layer would build one: name, code, remark.
class TestEditor : public ui::EditorForm {
 public:
  // RecordTable and RecordKeyField tell the inherited load where the record is; the load test gets
  // its row through them without any query of its own.
  TestEditor() {
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Label3 = new QLabel(QStringLiteral("单位编号："), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addWidget(Label3);
    layout->addWidget(Edit3);
    RecordTable = QStringLiteral("aa_department");
    RecordKeyField = QStringLiteral("departmentid");
  }

  QLineEdit* Edit3;
  QLabel* Label3;
  QList<ui::RequiredField> required;
  std::function<QString(TestEditor&)> save;
  // One entry per call, so a test sees both the mode and that the record was shown just once.
  QList<int> shown;  // modes given to ShowRecord
  QString savedName;

  // Finish and TearDown wait for this; a save or load is over only when no worker is left.
  bool Idle() const { return ActiveWorkers() == 0; }
  std::atomic<bool> coveredDuringLoad{false};

 protected:
  void LoadRecord() override {
    // The overlay is looked up before the inherited load runs, since it is gone again once the
    // load has finished. The lookup touches widgets and therefore goes through SynchronizeCall.
    plat::ui::SynchronizeCall([this] { coveredDuringLoad = plat::ui::WaitOverlay::Over(this) != nullptr; });
    EditorForm::LoadRecord();
  }
  void ShowRecord(int mode) override {
    shown << mode;
    // Mode 0 and an empty working copy both clear the name, so FieldByName is reached only when
    // there is a row to read.
    Edit1->setText(mode == 0 || FDM_Edit1.IsEmpty() ? QString() : FDM_Edit1.FieldByName("name").AsString());
  }
  QList<ui::RequiredField> RequiredFields() const override { return required; }
  // Takes the text out of the control before the save, so that the save functions can use
  // savedName and need not read the widget.
  void PrepareSave() override { savedName = Edit1->text(); }
  // A test must set save before any save that gets past the required fields; calling an empty
  // std::function throws.
  QString SaveRecord() override { return save(*this); }
};

// The working copy after a save: the row as stored.
void HoldSavedRow(TestEditor& e, int id, const QString& name) {
  // The structure has no by_count on purpose: the write-back has to cope with list columns that
  // the record does not bring.
  e.FDM_Edit1.SetStructure({{"departmentid", FieldKind::Integer}, {"name", FieldKind::String}});
  e.FDM_Edit1.AppendLoadedRow({id, name});
  e.FDM_Edit1.OpenLoaded();
}

class EditorFormTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The same department 7 is put into the database and, below, into the list, so that loading
    // and writing back concern one record.
    Exec(
        {QStringLiteral("insert into aa_department (departmentid,name,namecode) values (7,'财务部','CWB')")});
    // The list: key, name and a computed column the editor's record lacks.
    m_list.SetStructure({{"departmentid", FieldKind::Integer},
                         {"name", FieldKind::String},
                         {"by_count", FieldKind::Integer}});
    m_list.AppendLoadedRow({7, QStringLiteral("财务部"), 4});
    m_list.OpenLoaded();
    m_grid.SetDataSet(&m_list);
    // The editor has no parent, so nobody else deletes it; TearDown does so after its workers have
    // ended.
    m_editor = new TestEditor;
    m_editor->OwnerView = &m_grid;
    m_editor->show();
  }
  void TearDown() override {
    // Waiting comes before the delete because a worker still running would go on using the editor.
    EXPECT_TRUE(WaitFor([this] { return m_editor->Idle(); }));
    delete m_editor;
    UiTest::TearDown();
  }

  void Finish() {
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // Finish still run.
    ASSERT_TRUE(WaitFor([this] { return m_editor->Idle(); }));
  }
  // Walks the list itself and leaves its cursor at the end. An empty by_count shows as a trailing
  // blank, as in "20 甲 ".
  QStringList ListRows() {
    QStringList rows;
    for (m_list.First(); !m_list.Eof(); m_list.Next())
      rows << QStringLiteral("%1 %2 %3")
                  .arg(m_list.FieldByName("departmentid").AsString(), m_list.FieldByName("name").AsString(),
                       m_list.FieldByName("by_count").AsString());
    return rows;
  }

  plat::db::MemTable m_list;
  plat::ui::DataGrid m_grid;
  TestEditor* m_editor = nullptr;
};

TEST_F(EditorFormTest, LoadShowsTheRecordBehindTheOverlayAndFocusesTheName) {
  m_editor->EditMode = 1;
  // The id comes from the current row of the owner's list, here the only one, 7.
  m_editor->RecordId = m_editor->RecordIdFromOwner(QStringLiteral("departmentid"));
  EXPECT_EQ(m_editor->RecordId, 7);
  m_editor->StartLoadRecord();
  Finish();
  EXPECT_TRUE(m_editor->coveredDuringLoad.load());
  EXPECT_EQ(plat::ui::WaitOverlay::Over(m_editor), nullptr) << "the overlay is gone after the load";
  EXPECT_EQ(m_editor->shown, QList<int>({1}));
  EXPECT_EQ(m_editor->Edit1->text(), QStringLiteral("财务部"));
  // The name has three characters, so position 3 is behind the last one.
  EXPECT_EQ(m_editor->Edit1->cursorPosition(), 3);

  // Adding: no record, empty controls.
  TestEditor adding;
  // This editor has no OwnerView, so there is no row to take an id from and the result is 0.
  adding.RecordId = adding.RecordIdFromOwner(QStringLiteral("departmentid"));
  adding.StartLoadRecord();
  ASSERT_TRUE(WaitFor([&] { return adding.Idle(); }));
  EXPECT_EQ(adding.RecordId, 0);
  EXPECT_EQ(adding.shown, QList<int>({0}));
  EXPECT_TRUE(adding.FDM_Edit1.IsEmpty());
}

TEST_F(EditorFormTest, RequiredFieldsRefuseWithTheirNames) {
  struct Case {
    const char* name;
    QString edit1, edit3, label;
    bool trimmed;
    int editMode;
    QString message;  // empty: the save starts
  };
  // Both fields are tested in order and the first refusal wins. The name is always required, with
  // blanks counting as empty only in the trimmed cases. The code is required only while editing:
  // with "甲" and an empty code, mode 0 saves and mode 1 refuses. Its name in the message is the
  // label's current text without the colon, so "编号：" gives "编号不能为空" and a cleared label leaves
  // just the rest of the sentence.
  const Case cases[] = {
      {"empty name", "", "", "单位编号：", false, 0, "名称不能为空，请重新输入！"},
      {"blanks pass untrimmed", "  ", "", "单位编号：", false, 0, ""},
      {"blanks refused trimmed", "  ", "", "单位编号：", true, 0, "名称不能为空，请重新输入！"},
      {"code left empty while adding", "甲", "", "单位编号：", true, 0, ""},
      {"code left empty while editing", "甲", " ", "单位编号：", true, 1, "单位编号不能为空，请重新输入！"},
      {"relabelled code", "甲", "", "编号：", true, 1, "编号不能为空，请重新输入！"},
      {"label cleared", "甲", "", "", true, 1, "不能为空，请重新输入！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_editor->Edit1->setText(c.edit1);
    m_editor->Edit3->setText(c.edit3);
    m_editor->Label3->setText(c.label);
    m_editor->EditMode = c.editMode;
    m_editor->required = {{m_editor->Edit1, QStringLiteral("名称"), nullptr, c.trimmed, false},
                          {m_editor->Edit3, QString(), m_editor->Label3, true, true}};
    int saves = 0;
    // The save always reports a failure, which keeps the window open so that the next case can use
    // the same editor.
    m_editor->save = [&saves](TestEditor&) {
      ++saves;
      return QStringLiteral("保存失败！名称重复！");
    };
    // With no refusal expected the save does start, and the prompt to come is then the save's own
    // failure text.
    if (c.message.isEmpty()) {
      Prompts().ExpectInfo(QStringLiteral("保存失败！名称重复！"));
    } else {
      Prompts().ExpectInfo(c.message);
    }
    m_editor->SaveAndClose();
    Finish();
    EXPECT_EQ(saves, c.message.isEmpty() ? 1 : 0);
  }
}

TEST_F(EditorFormTest, SaveAndCloseAppendsTheSavedRowAndCloses) {
  m_editor->Edit1->setText(QStringLiteral("人事部"));
  m_editor->save = [](TestEditor& e) {
    // The text goes through QuoteSqlText before it is put between quotes, because it becomes part
    // of both the insert and the condition.
    const QString name = QStringLiteral("'") + core::QuoteSqlText(e.savedName) + QStringLiteral("'");
    const QString result = core::InsertWithDuplicateCheck(
        QStringLiteral("aa_department"), QStringLiteral("name"), name, QStringLiteral("name=") + name,
        QStringLiteral("名称"), QStringLiteral("departmentid"));
    // An empty result means the insert went through. The stored row is then read into the working
    // copy, since that is where the write-back takes the new key from.
    if (result.isEmpty()) {
      core::OpenQueryToMemTable(&e.FDM_Edit1, QStringLiteral("aa_department"), QStringLiteral("*"),
                                QStringLiteral("departmentid asc"), QStringLiteral("departmentid"),
                                QStringLiteral("name=") + name);
    }
    return result;
  };
  m_editor->SaveAndClose();
  Finish();
  EXPECT_FALSE(m_editor->isVisible());
  const QStringList stored =
      Rows(QStringLiteral("select departmentid from aa_department where name='人事部'"));
  ASSERT_EQ(stored.size(), 1);
  // The key is the one the database gave out, so it is read back rather than assumed. The new row
  // ends in a blank because the record has no by_count.
  EXPECT_EQ(ListRows(), QStringList({"7 财务部 4", stored[0] + QStringLiteral(" 人事部 ")}));
}

TEST_F(EditorFormTest, EditInPlaceKeepsColumnsTheRecordLacks) {
  m_editor->EditMode = 1;
  m_editor->save = [](TestEditor& e) {
    HoldSavedRow(e, 7, QStringLiteral("财务中心"));
    return QString();
  };
  m_editor->SaveAndClose();
  Finish();
  // The name is replaced while the 4 stays: columns missing from the saved record keep the list's
  // value.
  EXPECT_EQ(ListRows(), QStringList({"7 财务中心 4"}));
  EXPECT_FALSE(m_editor->isVisible());
}

TEST_F(EditorFormTest, NothingChangedCountsAsSaved) {
  m_editor->EditMode = 1;
  m_editor->save = [](TestEditor& e) {
    HoldSavedRow(e, 7, QStringLiteral("财务部"));
    // The result "no" is not an error text: no prompt is scripted here, and the window must close
    // as after any save.
    return QStringLiteral("no");
  };
  m_editor->SaveAndClose();
  Finish();
  EXPECT_EQ(ListRows(), QStringList({"7 财务部 4"}));
  EXPECT_FALSE(m_editor->isVisible());
}

TEST_F(EditorFormTest, RefusedSaveKeepsTheWindowAndItsInput) {
  m_editor->Edit1->setText(QStringLiteral("财务部"));
  m_editor->save = [](TestEditor&) { return QStringLiteral("保存失败！名称重复！"); };
  Prompts().ExpectInfo(QStringLiteral("保存失败！名称重复！"));
  m_editor->SaveAndClose();
  Finish();
  EXPECT_TRUE(m_editor->isVisible());
  EXPECT_EQ(m_editor->Edit1->text(), QStringLiteral("财务部"));
  // After the refusal the cursor stands behind the three characters, ready for a correction.
  EXPECT_EQ(m_editor->Edit1->cursorPosition(), 3);
  EXPECT_EQ(ListRows(), QStringList({"7 财务部 4"}));
  EXPECT_EQ(plat::ui::WaitOverlay::Over(m_editor), nullptr);
}

TEST_F(EditorFormTest, EscapedFailureIsReportedNotTakenForSuccess) {
  struct Case {
    int editMode;
    const char* code;
  };
  // The log code tells the two modes apart: a failed save while adding is logged with the first
  // code, while editing with the second.
  for (const Case& c : {Case{0, "[A_10001]"}, Case{1, "[A_10002]"}}) {
    m_editor->EditMode = c.editMode;
    m_editor->Edit1->setText(QStringLiteral("新部门"));
    m_editor->save = [](TestEditor&) -> QString { throw std::runtime_error("disk I/O error"); };
    // The operator sees only the general message; the exception's own text goes to the log.
    Prompts().ExpectInfo(QStringLiteral("保存失败！"));
    m_editor->SaveAndClose();
    Finish();
    EXPECT_TRUE(m_editor->isVisible());
    EXPECT_EQ(m_editor->Edit1->text(), QStringLiteral("新部门"));
    EXPECT_EQ(ListRows(), QStringList({"7 财务部 4"}));
    const QStringList log = LogEntries();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QString::fromLatin1(c.code)) && log.last().contains("disk I/O error"))
        << log.last().toStdString();
  }
  // One entry per case: each failure is logged once.
  EXPECT_EQ(LogEntries().size(), 2);
}

TEST_F(EditorFormTest, SaveAndNewClearsAndNeverOverwritesTheRecordOpened) {
  // Opened on 财务部 for editing, then 保存新增 twice and 保存退出.
  m_editor->EditMode = 1;
  m_editor->RecordId = 7;
  int nextId = 20;
  QStringList updates;
  m_editor->save = [&](TestEditor& e) {
    // A SaveAction above 1 is treated as an update of RecordId and noted in updates, which must
    // stay empty to the end. Everything else counts as an insert and takes the next id from 20 on.
    if (e.SaveAction > 1) {
      updates << e.savedName;
      HoldSavedRow(e, e.RecordId, e.savedName);
    } else {
      HoldSavedRow(e, nextId++, e.savedName);
    }
    return QString();
  };
  // The first round starts in edit mode on record 7, yet it has to insert: 甲 becomes 20 and 乙
  // becomes 21.
  for (const char* name : {"甲", "乙"}) {
    m_editor->Edit1->setText(QString::fromUtf8(name));
    m_editor->SaveAndNew();
    Finish();
    EXPECT_TRUE(m_editor->isVisible());
    EXPECT_TRUE(m_editor->Edit1->text().isEmpty());
    EXPECT_TRUE(m_editor->FDM_Edit1.IsEmpty());
    // Mode and id must both be reset; if either stayed, the next save could be directed at a
    // record already stored.
    EXPECT_EQ(m_editor->EditMode, 0);
    EXPECT_EQ(m_editor->RecordId, 0);
  }
  m_editor->Edit1->setText(QStringLiteral("丙"));
  m_editor->SaveAndClose();
  Finish();
  EXPECT_EQ(m_editor->SaveAction, 1) << "an insert, not an update of the record opened";
  EXPECT_TRUE(updates.isEmpty());
  EXPECT_EQ(ListRows(), QStringList({"7 财务部 4", "20 甲 ", "21 乙 ", "22 丙 "}));
  EXPECT_FALSE(m_editor->isVisible());
}

TEST_F(EditorFormTest, ListThatCannotTakeTheRowKeepsItsRows) {
  struct Case {
    const char* name;
    bool savedRow;   // the working copy holds the saved row
    bool postFails;  // the list refuses the row
  };
  // Two ways for the write-back to fail after a good save: the working copy has neither a row nor
  // the key column, or the list throws while posting.
  for (const Case& c : {Case{"no saved row", false, false}, Case{"post refused", true, true}}) {
    SCOPED_TRACE(c.name);
    auto* editor = new TestEditor;
    editor->OwnerView = &m_grid;
    editor->show();
    editor->save = [&c](TestEditor& e) {
      if (c.savedRow) {
        HoldSavedRow(e, 9, QStringLiteral("后勤部"));
      } else {
        // The table is opened without departmentid and without rows, so there is nothing to find
        // or append.
        e.FDM_Edit1.SetStructure({{"name", FieldKind::String}});
        e.FDM_Edit1.OpenLoaded();
      }
      return QString();
    };
    if (c.postFails)
      m_list.BeforePost = [](plat::db::MemTable&) { throw plat::DbError(QStringLiteral("refused")); };
    editor->SaveAndClose();
    ASSERT_TRUE(WaitFor([editor] { return editor->Idle(); }));
    // The hook is removed before the list is looked at, so it cannot affect later work on the same
    // list.
    m_list.BeforePost = nullptr;
    EXPECT_EQ(ListRows(), QStringList({"7 财务部 4"}));
    // A refused post must not leave a half-added row behind: the list is back in Browse and its
    // controls are enabled again.
    EXPECT_EQ(m_list.State(), plat::db::DataSetState::Browse);
    EXPECT_FALSE(m_list.ControlsDisabled());
    EXPECT_FALSE(editor->isVisible()) << "the record is saved: the window closes as after a success";
    delete editor;
  }
}

}  // namespace
