// The print-style list and editor offscreen: loading per kind, adding,
// retitling, importing and deleting through the windows, the rights, and
// screenshots of the windows and of a bill's preview.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "PrintFixture.h"
#include "core/Globals.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/PreviewDialog.h"
#include "printing/BillPrintEngine.h"
#include "printing/TFrm_Clt_FrxExport1.h"
#include "printing/TFrm_PR_PrintCfgEdit1.h"
#include "printing/TFrm_PR_PrintCfgList.h"

namespace printtest {
namespace {

using printing::TFrm_PR_PrintCfgEdit1;
using printing::TFrm_PR_PrintCfgList;

// Clicks through the print-style windows as an operator would and checks the list, the database
// and the Print folder after each step. Loading, saving and deleting finish later, so the helpers
// wait for the windows' signals while WaitFor runs the event loop. The editor opens modally inside
// a button click; DriveEditor therefore has to install its steps before the click, and the
// fixture's modal driver runs them during it. Expected prompts are likewise scripted before the
// action that raises them. Screenshots go to a folder beside the test program.
QString ShotPath(const QString& name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

class StyleWindowsTest : public PrintTest {
 protected:
  // The spy is connected before show(), so a load signal sent while the window opens is counted
  // too.
  std::unique_ptr<TFrm_PR_PrintCfgList> OpenList() {
    auto list = std::make_unique<TFrm_PR_PrintCfgList>();
    QSignalSpy loaded(list.get(), &TFrm_PR_PrintCfgList::ListLoaded);
    list->resize(1000, 560);
    list->show();
    EXPECT_TRUE(WaitFor([&loaded] { return loaded.count() > 0; }));
    return list;
  }
  // Switches the kind and waits for the load that follows. The new spy starts at zero, so earlier
  // loads do not satisfy the wait.
  void Reload(TFrm_PR_PrintCfgList& list, int kind) {
    QSignalSpy loaded(&list, &TFrm_PR_PrintCfgList::ListLoaded);
    list.SelectKind(kind);
    ASSERT_TRUE(WaitFor([&loaded] { return loaded.count() > 0; }));
  }
  // Reads the window's own table, not the database, so a test sees whether the list was refreshed
  // after a change.
  QStringList Names(TFrm_PR_PrintCfgList& list) {
    QStringList names;
    plat::db::MemTable& t = list.FDM_Master1;
    for (int r = 0; r < t.RecordCount(); ++r)
      names << t.Value(r, t.FieldIndex(QStringLiteral("stylename"))).toString();
    return names;
  }
  // The editor as the operator would drive it: shown, loaded, then `act`.
  void DriveEditor(const std::function<void(TFrm_PR_PrintCfgEdit1&)>& act) {
    // The steps are captured by copy because they run after DriveEditor has returned. They stay
    // installed for later editors until another call replaces them.
    onModal = [act](QDialog* dialog) {
      auto* editor = dynamic_cast<TFrm_PR_PrintCfgEdit1*>(dialog);
      // Other dialogs pass through untouched and close with result 0.
      if (editor == nullptr) return 0;
      QSignalSpy loaded(editor, &TFrm_PR_PrintCfgEdit1::Loaded);
      editor->show();
      EXPECT_TRUE(WaitFor([&loaded] { return loaded.count() > 0; }));
      act(*editor);
      // Hidden only after the steps, so they can still check whether a save left the editor open.
      editor->hide();
      return 0;
    };
  }
  // Waits for SaveFinished, which comes for a refused save as well; callers must check the outcome
  // themselves.
  static void Save(TFrm_PR_PrintCfgEdit1& editor) {
    QSignalSpy finished(&editor, &TFrm_PR_PrintCfgEdit1::SaveFinished);
    editor.BitBtn2Click();
    EXPECT_TRUE(WaitFor([&finished] { return finished.count() > 0; }));
  }
};

TEST_F(StyleWindowsTest, ListShowsTheStylesOfTheChosenKindAndTheEditorAddsAndRetitles) {
  auto list = OpenList();
  EXPECT_EQ(Names(*list), QStringList{QStringLiteral("收入单样式1")});
  list->grab().save(ShotPath(QStringLiteral("print_style_list.png")));
  // The editor opened next takes its kind from this choice: 支出单, with its box disabled, and an "f"
  // file name.
  Reload(*list, 1);
  EXPECT_EQ(Names(*list), QStringList{QStringLiteral("支出单样式1")});

  // 新增样式: the editor proposes the kind's title and the next free file name.
  DriveEditor([](TFrm_PR_PrintCfgEdit1& editor) {
    EXPECT_FALSE(editor.ComboBox1->isEnabled());
    EXPECT_EQ(editor.ComboBox1->currentText(), QStringLiteral("支出单"));
    EXPECT_EQ(editor.Edit2->text(), QStringLiteral("支出单"));
    EXPECT_EQ(editor.Edit3->text(), QStringLiteral("ss_sale_f2.fr3"));
    EXPECT_TRUE(editor.Edit3->isReadOnly());
    editor.Edit1->setText(QStringLiteral("报销单"));
    editor.Edit4->setText(QStringLiteral("报销用"));
    editor.grab().save(ShotPath(QStringLiteral("print_style_editor.png")));
    Save(editor);
  });
  list->BitBtn2->click();
  // The click returns after the editor has closed, and the list already shows the new style
  // without a Reload.
  EXPECT_EQ(Names(*list), (QStringList{QStringLiteral("支出单样式1"), QStringLiteral("报销单")}));
  EXPECT_TRUE(QFile::exists(AppPath("Print/ss_sale_f2.fr3")));

  // 修改抬头 on the focused first row: only that row changes.
  list->cxGrid1->FocusFirstRow();
  DriveEditor([](TFrm_PR_PrintCfgEdit1& editor) {
    EXPECT_EQ(editor.Edit1->text(), QStringLiteral("支出单样式1"));
    EXPECT_TRUE(editor.CheckBox1->isChecked());
    editor.Edit2->setText(QStringLiteral("付款凭单"));
    Save(editor);
  });
  list->BitBtn8->click();
  EXPECT_EQ(
      list->FDM_Master1.Value(0, list->FDM_Master1.FieldIndex(QStringLiteral("MydefineName"))).toString(),
      QStringLiteral("付款凭单"));
  // The list could show a title that was not stored, so the row is checked in the database too.
  EXPECT_EQ(DataRows(QStringLiteral("select MydefineName from pr_printcfg where printcfgid=2")),
            QStringList{QStringLiteral("付款凭单")});

  // A name already taken keeps the editor open with the entry.
  DriveEditor([this](TFrm_PR_PrintCfgEdit1& editor) {
    // This name was stored by the first step above, under the same kind.
    editor.Edit1->setText(QStringLiteral("报销单"));
    Prompts().ExpectInfo(QStringLiteral("样式名称重复！"));
    Save(editor);
    // Checked inside the driven steps, because the driver hides the editor right after them.
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.Edit1->text(), QStringLiteral("报销单"));
  });
  list->BitBtn2->click();
  EXPECT_EQ(Names(*list).size(), 2);
}

TEST_F(StyleWindowsTest, ImportDeleteAndTheRightsOfEachButton) {
  // The second dot shows that only the last suffix is dropped: "a.b.fr3" is proposed as "a.b".
  QFile source(AppPath("a.b.fr3"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("<?xml version=\"1.0\"?><Report version=\"1\"/>");
  // Closing writes out the buffered bytes before the import reads the file.
  source.close();
  auto list = OpenList();
  // The import button asks for a file first and opens the editor afterwards, so both answers must
  // be ready before the click.
  Prompts().ExpectOpenFiles({AppPath("a.b.fr3")});
  DriveEditor([](TFrm_PR_PrintCfgEdit1& editor) {
    EXPECT_EQ(editor.Edit1->text(), QStringLiteral("a.b"));
    Save(editor);
  });
  list->BitBtn10->click();
  EXPECT_EQ(Names(*list), (QStringList{QStringLiteral("收入单样式1"), QStringLiteral("a.b")}));
  QFile copied(AppPath("Print/ss_sale_s2.fr3"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  // The style's template is a byte-for-byte copy of the chosen file, not of the factory sample.
  EXPECT_EQ(copied.readAll(), QByteArray("<?xml version=\"1.0\"?><Report version=\"1\"/>"));

  // Delete the ticked new style: its row and its template go.
  list->cxGrid1->DataController().ClearSelection();
  // Row 1 counts from zero and is "a.b", as the list order checked above shows.
  list->cxGrid1->DataController().SelectRow(1);
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除？"), plat::ui::Answer::Yes);
  QSignalSpy deleted(list.get(), &TFrm_PR_PrintCfgList::DeleteFinished);
  list->BitBtn7->click();
  ASSERT_TRUE(WaitFor([&deleted] { return deleted.count() > 0; }));
  EXPECT_EQ(Names(*list), QStringList{QStringLiteral("收入单样式1")});
  EXPECT_FALSE(QFile::exists(AppPath("Print/ss_sale_s2.fr3")));

  // An operator with no right of the print-style module.
  core::CurrentRightLevel = QStringLiteral("其他权限");
  // The placeholder %1 is split over two adjacent literals, which the compiler joins; arg() then
  // puts the name of the right between the brackets.
  const QString refusal = QStringLiteral(
      "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->打印配置中添加【%"
      "1】权限！");
  // Seven buttons share four rights. They stay clickable without the right, and the click itself
  // brings the refusal.
  const std::pair<QPushButton*, const char*> refused[] = {
      {list->BitBtn1, "修改"}, {list->BitBtn2, "新增"}, {list->BitBtn8, "修改"}, {list->BitBtn10, "新增"},
      {list->BitBtn4, "导出"}, {list->BitBtn9, "修改"}, {list->BitBtn7, "删除"}};
  for (const auto& [button, word] : refused) {
    Prompts().ExpectInfo(refusal.arg(QString::fromUtf8(word)));
    button->click();
  }
  // Previewing asks no right.
  m_modals.clear();
  list->BitBtn5->click();
  // The earlier entries were cleared, so exactly one dialog must come from this click.
  ASSERT_EQ(m_modals.size(), 1);
  EXPECT_TRUE(m_modals.first().contains(QStringLiteral("PreviewDialog")));
  // A template deleted by hand.
  QFile::remove(AppPath("Print/ss_sale_s1.fr3"));
  // With the template gone, the same button answers with a message.
  Prompts().ExpectInfo(QStringLiteral("样式文件不存在或丢失！"));
  list->BitBtn5->click();
}

TEST_F(StyleWindowsTest, ScreenshotsOfTheBillPreviewAndTheExportDialog) {
  AddBill(1, 0, QStringLiteral("SR-20240305-0001"), 1234.5);
  // Sends the bill to the preview dialog; the fixture offers no printer.
  core::CurrentPrintPreview = true;
  onModal = [](QDialog* dialog) {
    if (auto* preview = dynamic_cast<plat::report::PreviewDialog*>(dialog)) {
      preview->resize(900, 700);
      preview->show();
      // Lets the window handle its pending layout and paint events before it is grabbed.
      QCoreApplication::processEvents();
      EXPECT_EQ(preview->PageCount(), 1);
      preview->grab().save(ShotPath(QStringLiteral("print_bill_preview.png")));
      preview->hide();
    }
    return 0;
  };
  ASSERT_TRUE(printing::PrintSaleBill(0, 1, nullptr, 0, 1, false).ok);
  // The count rises to 1 even though the bill was only previewed and the dialog closed with result
  // 0.
  EXPECT_EQ(PrintCount(1), 1);

  printing::TFrm_Clt_FrxExport1 dialog;
  QSignalSpy loaded(&dialog, &printing::TFrm_Clt_FrxExport1::Loaded);
  dialog.show();
  ASSERT_TRUE(WaitFor([&loaded] { return loaded.count() > 0; }));
  dialog.grab().save(ShotPath(QStringLiteral("print_export_dialog.png")));
}

}  // namespace
}  // namespace printtest
