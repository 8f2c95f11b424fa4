// The prompt service: the Qt boxes' titles, texts and buttons, the file
// dialogs' settings, the filter conversion, and the scripted answerer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "platform/ui/DelphiFilter.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QtPrompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/TFrm_Clt_ShowBillInfo.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WorkerHost.h"
#include "support/WrappedLines.h"

namespace {

using namespace plat::ui;

// Puts a modal driver in place for one test.
class DriverScope {
 public:
  // SetModalDriver() returns the driver it replaces, which is kept so that it can be put back.
  explicit DriverScope(ModalDriver driver) : m_previous(SetModalDriver(std::move(driver))) {}
  // Restores the earlier driver even when an ASSERT leaves the test early, so one test's driver
  // does not reach the next.
  ~DriverScope() { SetModalDriver(std::move(m_previous)); }

 private:
  ModalDriver m_previous;
};

// Sorted because QMessageBox arranges its buttons by the platform's style, so their order is not
// fixed.
QStringList ButtonTexts(QMessageBox* box) {
  QStringList texts;
  for (QAbstractButton* button : box->buttons()) texts << button->text();
  texts.sort();
  return texts;
}

// Gives null when no button has exactly this text, so callers check before clicking.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

TEST(QtPromptsTest, BoxesCarryTheirTitleTextButtonsAndAnswers) {
  struct Case {
    const char* name;
    // Makes the call under test. Info() returns nothing, so its case answers Ok itself and only
    // the box is really checked.
    std::function<Answer(QtPrompts&)> ask;
    QString title;
    QStringList buttons;  // sorted
    // Text of the button that the Escape key stands for: the refusing one where there is a choice,
    // and the only one otherwise.
    QString escape;
    QString press;
    Answer expected;
  };
  const Case cases[] = {
      {"info",
       [](QtPrompts& p) {
         p.Info(QStringLiteral("保存成功！\r\n第二行"), QStringLiteral("提示"));
         return Answer::Ok;
       },
       QStringLiteral("提示"),
       {QStringLiteral("确定")},
       QStringLiteral("确定"),
       QStringLiteral("确定"),
       Answer::Ok},
      {"yes",
       [](QtPrompts& p) {
         return p.AskYesNo(QStringLiteral("保存成功！\r\n第二行"), QStringLiteral("询问"));
       },
       QStringLiteral("询问"),
       {QStringLiteral("否"), QStringLiteral("是")},
       QStringLiteral("否"),
       QStringLiteral("是"),
       Answer::Yes},
      {"no",
       [](QtPrompts& p) {
         return p.AskYesNo(QStringLiteral("保存成功！\r\n第二行"), QStringLiteral("询问"));
       },
       QStringLiteral("询问"),
       {QStringLiteral("否"), QStringLiteral("是")},
       QStringLiteral("否"),
       QStringLiteral("否"),
       Answer::No},
      {"cancel",
       [](QtPrompts& p) {
         return p.AskYesNoCancel(QStringLiteral("保存成功！\r\n第二行"), QStringLiteral("询问"));
       },
       QStringLiteral("询问"),
       {QStringLiteral("取消"), QStringLiteral("否"), QStringLiteral("是")},
       QStringLiteral("取消"),
       QStringLiteral("取消"),
       Answer::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool sawBox = false;
    // Called with the prepared box instead of running it modally. The returned number is taken as
    // the dialog's result.
    DriverScope driver([&](QDialog* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      // The casts in this driver keep the return type int throughout, as a lambda with a deduced
      // type needs.
      if (box == nullptr) return static_cast<int>(QDialog::Rejected);
      sawBox = true;
      EXPECT_EQ(box->windowTitle(), c.title);
      // The text went in with \r\n and must arrive with a plain \n.
      EXPECT_EQ(box->text(), QStringLiteral("保存成功！\n第二行"));
      // Plain text shows characters such as < and & as they are, where automatic detection could
      // take them for markup.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(ButtonTexts(box), c.buttons);
      EXPECT_EQ(box->escapeButton() ? box->escapeButton()->text() : QString(), c.escape);
      QAbstractButton* press = ButtonWithText(box, c.press);
      EXPECT_NE(press, nullptr);
      // EXPECT_NE does not stop the test, hence the guard. The click finishes the box and sets the
      // result read next.
      if (press != nullptr) press->click();
      return box->result();
    });
    QtPrompts prompts;
    EXPECT_EQ(c.ask(prompts), c.expected);
    // Without this, a call that never showed a box could still pass on its returned answer alone.
    EXPECT_TRUE(sawBox);
  }
}

// However narrow its lines, a box never breaks a size from its unit nor a
// path named in 【…】: each stays whole on one line.
TEST(QtPromptsTest, ABoxKeepsSizesAndNamedPathsWholeOnALine) {
  // Slashes, dots, underscores and the change between Latin and Chinese characters all offer
  // places where a line could break.
  const QString path =
      QStringLiteral("/home/cashier/出纳/自动备份数据/26.1_管理员_初始化前备份_20240305090000.zip");
  const QString text = QStringLiteral("磁盘空间不足：备份需要 1234.5 MB，可用 0.4 MB！无法写入文件【") +
                       path + QStringLiteral("】，请检查该文件夹后再试！");
  QStringList lines;
  DriverScope driver([&](QDialog* dialog) {
    // This is the object name Qt itself gives the text label of a QMessageBox.
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) return static_cast<int>(QDialog::Rejected);
    // Only with this variable set is the box really shown and saved as an image; the checks do not
    // depend on it.
    if (qEnvironmentVariableIsSet("PROMPT_SCREENSHOT")) {
      dialog->show();
      QApplication::processEvents();
      dialog->grab().save(qEnvironmentVariable("PROMPT_SCREENSHOT"));
    }
    // Laid out as the label lays out its text, at any width from narrow to wide.
    for (const int width : {60, 90, 140, 200, 320}) {
      // Each pair is a line's start and length within the label's text. U+2060, the invisible word
      // joiner, is taken out of the pieces so that they can be compared with the original path.
      for (const auto& [start, length] : testsupport::WrappedLines(label->text(), label->font(), width))
        lines << label->text().mid(start, length).remove(QChar(0x2060));
    }
    return static_cast<int>(QDialog::Accepted);
  });
  QtPrompts().Info(text, QStringLiteral("提示"));
  ASSERT_FALSE(lines.isEmpty());
  const QString joined = lines.join(QString());
  // U+00A0 is the no-break space, which replaces the ordinary space between number and unit.
  EXPECT_TRUE(joined.contains(QStringLiteral("0.4\u00A0MB"))) << "the text is the box's own";
  for (const QString& line : lines) {
    // A line that starts with the unit, or ends with the number as checked next, means the two
    // were separated.
    EXPECT_FALSE(line.startsWith(QStringLiteral("MB"))) << line.toStdString();
    EXPECT_FALSE(line.trimmed().endsWith(QStringLiteral("0.4"))) << line.toStdString();
    // This word occurs only inside the path, so a line with any such piece must hold the path
    // complete.
    if (line.contains(QStringLiteral("cashier"))) {
      EXPECT_TRUE(line.contains(path)) << line.toStdString();
    }
  }
}

// A box that comes while no window of the program is active (the operator
// turned to another program during long work) belonged to no window: it
// could come up behind other windows and behind the main window. It belongs
// to the main window, or to the dialog in front of it.
TEST(QtPromptsTest, ABoxWhileNoWindowIsActiveBelongsToTheProgramsWindowInFront) {
  QMainWindow main;
  main.show();
  {
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    // The second window takes the activation and is destroyed at the end of the block, which
    // leaves the main window visible but not active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  }
  // Losing the activation arrives as an event, so the test waits for it before asking for a box.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 2000));
  QWidget* owner = &main;
  QWidget* ownedBy = nullptr;
  DriverScope driver([&ownedBy](QDialog* dialog) {
    // Only the parent matters here, so it is recorded and the box is ended at once.
    ownedBy = dialog->parentWidget();
    return 0;
  });
  QtPrompts().Info(QStringLiteral("修复成功！"), QStringLiteral("提示"));
  EXPECT_EQ(ownedBy, owner);
  // A null parent is passed on purpose: the owner must be found in the same way as for Info().
  QtPrompts().InfoText(QStringLiteral("SR-001 重复"), nullptr);
  EXPECT_EQ(ownedBy, owner);
}

TEST(QtPromptsTest, InfoTextListsTheLinesInAReadOnlyMemo) {
  bool saw = false;
  DriverScope driver([&](QDialog* dialog) {
    auto* window = qobject_cast<TFrm_Clt_ShowBillInfo*>(dialog);
    EXPECT_NE(window, nullptr);
    // Returns before the window is used, since the failed expectation above does not end the
    // driver.
    if (window == nullptr) return 0;
    saw = true;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("提示"));
    EXPECT_TRUE(window->Memo1()->isReadOnly());
    // Two blocks show that \r\n counted as one line break; counted as two it would leave an empty
    // line between them.
    EXPECT_EQ(window->Memo1()->document()->blockCount(), 2);
    EXPECT_EQ(window->Memo1()->toPlainText(), QStringLiteral("SR-001 重复\nSR-002 已作废"));
    EXPECT_EQ(window->BitBtn3()->text(), QStringLiteral("退出(&C)"));
    window->BitBtn3()->click();
    return window->result();
  });
  QtPrompts().InfoText(QStringLiteral("SR-001 重复\r\nSR-002 已作废"), nullptr);
  EXPECT_TRUE(saw);
}

TEST(QtPromptsTest, SaveDialogAsksNoOverwriteAndReportsTheFilterChosen) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("收入查询.xls"));
  DriverScope driver([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    EXPECT_NE(files, nullptr);
    if (files == nullptr) return 0;
    EXPECT_TRUE(files->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(files->nameFilters(), QStringList({QStringLiteral("Excel 文件 (*.xlsx *.XLSX)"),
                                                 QStringLiteral("Excel 97 (*.xls *.XLS)")}));
    // Filter indexes count from 1, as in Delphi, while the Qt list counts from 0, so 2 selects
    // at(1).
    EXPECT_EQ(files->selectedNameFilter(), files->nameFilters().at(1));  // filter index 2 going in
    // The suffix is passed as ".xls" and the dialog must get it without the dot.
    EXPECT_EQ(files->defaultSuffix(), QStringLiteral("xls"));
    files->selectFile(target);
    // QFileDialog makes accept() protected, so it is called through the QDialog pointer. The call
    // is virtual and still runs the file dialog's version.
    dialog->accept();  // QFileDialog::accept, as the OK button runs it
    return files->result();
  });
  const SaveChoice choice = QtPrompts().SaveFile(target, QStringLiteral("Excel 文件|*.XLSX|Excel 97|*.xls"),
                                                 QStringLiteral(".xls"), 2);
  EXPECT_TRUE(choice.accepted);
  EXPECT_EQ(choice.path, target);
  // The second filter is reported as 2 again, so the index means the same going in and coming out.
  EXPECT_EQ(choice.filterIndex, 2);
}

TEST(QtPromptsTest, CancelledFileDialogsGiveNothing) {
  // Rejects whatever dialog arrives, so one driver serves the save, open and folder calls.
  DriverScope driver([](QDialog*) { return static_cast<int>(QDialog::Rejected); });
  QtPrompts prompts;
  EXPECT_FALSE(
      prompts.SaveFile(QStringLiteral("a.pdf"), QStringLiteral("PDF|*.pdf"), QStringLiteral("pdf"), 1)
          .accepted);
  EXPECT_TRUE(prompts.OpenFiles(QStringLiteral("图片|*.jpg;*.png"), true).isEmpty());
  EXPECT_TRUE(prompts.PickFolder(QStringLiteral("请选择导出路径："), QString()).isEmpty());
}

TEST(DelphiFilterTest, BecomesQtFiltersInBothCases) {
  struct Case {
    QString delphi;
    QStringList qt;
  };
  // Each pattern appears in lower case and in upper case, and then as written if that differs from
  // both: *.Png gives three forms, *.XLSX only two. *.* becomes *, a caption that already has
  // brackets is kept whole, and an empty filter gives an empty list.
  const Case cases[] = {
      {QStringLiteral("Excel|*.XLSX"), {QStringLiteral("Excel (*.xlsx *.XLSX)")}},
      {QStringLiteral("图片|*.jpg;*.Png|所有文件|*.*"),
       {QStringLiteral("图片 (*.jpg *.JPG *.png *.PNG *.Png)"), QStringLiteral("所有文件 (*)")}},
      {QStringLiteral("压缩文件(*.zip)|*.zip"), {QStringLiteral("压缩文件(*.zip) (*.zip *.ZIP)")}},
      {QString(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertDelphiFilter(c.delphi), c.qt) << c.delphi.toStdString();
}

TEST(ScriptedPromptsTest, AnswersAsScriptedAndRecordsWhatDiffers) {
  ScriptedPrompts::Scope script;
  QStringList reported;
  // Failure messages are collected here, so the deliberate mismatches further down can be counted.
  script->OnFailure([&](const QString& message) { reported << message; });
  // The prompts below come in the same order as these expectations, and each uses one up.
  script->ExpectQuestion(QStringLiteral("是否确定退出系统？"), Answer::Yes)
      .ExpectInfo(QStringLiteral("保存成功！"))
      .ExpectQuestionCancel(QStringLiteral("是否保存？"), Answer::No, QStringLiteral("提示"))
      .ExpectSaveFile({QStringLiteral("/tmp/x.pdf"), 1, true})
      .ExpectPickFolder(QStringLiteral("/tmp"));

  EXPECT_EQ(Prompt::Question(QStringLiteral("是否确定退出系统？")), Answer::Yes);
  Prompt::Info(QStringLiteral("保存成功！"));
  EXPECT_EQ(Prompt::QuestionCancel(QStringLiteral("是否保存？"), QStringLiteral("提示")), Answer::No);
  EXPECT_EQ(
      Prompt::SaveFile(QStringLiteral("x.pdf"), QStringLiteral("PDF|*.pdf"), QStringLiteral("pdf")).path,
      QStringLiteral("/tmp/x.pdf"));
  EXPECT_EQ(Prompt::PickFolder(QStringLiteral("请选择导出路径：")), QStringLiteral("/tmp"));
  // Zero means that every scripted prompt was asked for.
  EXPECT_EQ(script->Pending(), 0);
  EXPECT_TRUE(reported.isEmpty());

  // Unscripted or different prompts fail and never answer yes.
  script->ExpectInfo(QStringLiteral("保存成功！"));
  Prompt::Info(QStringLiteral("保存成功！"), QStringLiteral("询问"));  // wrong title
  // Nothing is scripted for these two, so each gets its refusing answer: No for two choices,
  // Cancel for three.
  EXPECT_EQ(Prompt::Question(QStringLiteral("是否删除？")), Answer::No);
  EXPECT_EQ(Prompt::QuestionCancel(QStringLiteral("是否保存？")), Answer::Cancel);
  EXPECT_EQ(reported.size(), 3);
  EXPECT_EQ(script->Failures(), reported);
  // The log holds failed prompts too: five that matched and three that did not make 8.
  EXPECT_EQ(script->Log().size(), 8);
}

// A worker needs a host that is both a widget and a WorkerHost; nothing else is required of it
// here.
class PromptHost : public QWidget, public WorkerHost {};

TEST(ScriptedPromptsTest, WorkerWaitsForTheBoxOnTheGuiThread) {
  ScriptedPrompts::Scope script;
  script->ExpectQuestion(QStringLiteral("是否继续？"), Answer::Yes).ExpectInfo(QStringLiteral("完成"));
  auto* host = new PromptHost;
  // Written on the worker's thread and read on this one, hence atomic. done is set last, so once
  // it is true the answer in yes is final.
  std::atomic<bool> done{false};
  std::atomic<bool> yes{false};
  TMyAnonymousProcedure(host, [&] {
    yes = Prompt::Question(QStringLiteral("是否继续？")) == Answer::Yes;
    Prompt::Info(QStringLiteral("完成"));
    done = true;
  }).Start();
  // The wait runs the event loop, which the worker's prompts need to be answered on this thread. A
  // blocking wait would leave both threads waiting for each other.
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
  EXPECT_TRUE(yes);
  EXPECT_EQ(script->Pending(), 0);
  EXPECT_TRUE(script->Failures().isEmpty());
  // The host has no parent to delete it. done is set inside the procedure, so the worker may still
  // be finishing here, and the host goes through ReleaseWindow() instead of a plain delete.
  ReleaseWindow(host);
}

}  // namespace
