// The ribbon: its layout, the right check of every command with the refusal
// texts, commands whose window is missing, and the commands with extra steps.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "ShellFixture.h"
#include "app/VersionLabel.h"
#include "book/BookStepQuestions.h"
#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "data/InstallSettings.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/RunModal.h"
#include "settings/DefaultBillValues.h"
#include "shell/FormRegistry.h"
#include "shell/RibbonCommands.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_About.h"
#include "shell/TFrm_Main.h"
#include "shell/TFrm_XT_Welcome.h"
#include "ui/common/PagedList.h"

namespace {

using shell::RibbonCommand;
using shell::RightKind;
using shell::TFrm_Main;

// Opening that the expected refusal texts below share; each test appends the module and the
// 【operation】. It is spelled out here instead of built with core::RightRefusalText, so a change of
// wording in the program shows up as a failure.
const QString kRefusal =
    QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->");

// Backup and compaction are routines that open no window, so this fixture counts their runs beside
// the window and dialog runs in m_runs.
class RibbonCommandsTest : public shelltest::ShellTest {
 protected:
  // Runs a command and tells whether its window, dialog or routine ran.
  bool Opens(TFrm_Main& main, const RibbonCommand& command, bool allowed) {
    const int before = m_runs.size();
    const int backups = m_backups;
    const QStringList tabs = TabCaptions(main);
    // Compaction asks a question and then reports its result, so both answers must be queued
    // before the command runs. A refused run gets neither: the only prompt it may show is the
    // refusal the caller has queued.
    if (allowed && command.name == QLatin1String("B_T_Yssj")) {
      (*m_prompts)->ExpectQuestion(data::CompactionQuestion(data::BookBytes()), plat::ui::Answer::Yes);
      (*m_prompts)->ExpectInfo(QStringLiteral("压缩成功！"));
    }
    // True is expected for a refused command as well, so this result does not tell whether
    // anything opened; the counts taken before and after do.
    EXPECT_TRUE(main.RunCommand(command.name));
    // A routine may run on a worker, so the counters are read only after the workers are through.
    WaitForWorkers();
    // The compaction count needs no earlier value to compare with, because it is put back to zero
    // after each call; runs and backups keep growing through a test and are compared with their
    // counts from before.
    const bool opened = m_runs.size() > before || m_backups > backups || m_compactions > 0;
    m_compactions = 0;
    // A window left open would only be brought to the front by the next call of the same command,
    // adding no run, and that call would look refused.
    main.MdiHost1->CloseAll();
    QCoreApplication::processEvents();
    return opened || TabCaptions(main) != tabs;
  }
  // Starts from the routines already registered and replaces two of them, so the others stay as
  // they were. The lambdas hold this fixture and must not run after it is gone.
  void UseRecordingRoutines() {
    shell::ShellRoutines routines = shell::FormRegistry::Routines();
    routines.StartManualBackup = [this] { ++m_backups; };
    routines.CompactData = [this](const shell::ShellRoutines::Progress&) {
      ++m_compactions;
      // The same text that Opens queues as the expected message; change both together.
      return QStringLiteral("压缩成功！");
    };
    shell::FormRegistry::SetRoutines(routines);
  }

  int m_backups = 0;
  int m_compactions = 0;
};

TEST_F(RibbonCommandsTest, LayoutFollowsTheTabsAndGroups) {
  auto main = StartMainWindow();
  plat::ui::Ribbon& ribbon = *main->dxRibbon1;
  EXPECT_EQ(ribbon.TabCaptions(), QStringList({"基础数据", "业务", "统计", "工具", "窗口", "帮助"}));
  EXPECT_EQ(ribbon.CurrentTab(), 0);
  // Groups are counted from 0, so 2 is the third group of the tab.
  EXPECT_EQ(ribbon.GroupCommands("基础数据", 2),
            QStringList({"B_B_CustomerType", "B_B_CustomerList", "B_B_CustomerInput"}));
  EXPECT_EQ(ribbon.GroupCommands("工具", 1),
            QStringList({"dxBarSubItem2", "B_T_Hfsj", "B_T_Yssj", "B_T_Xfsj", "B_T_Cshsj"}));
  EXPECT_EQ(ribbon.GroupCommands("工具", 2), QStringList({"dxBarSubItem1"}));
  EXPECT_EQ(ribbon.GroupCommands("窗口", 0),
            QStringList({"B_C_Cd", "B_C_Pp", "B_C_Pltb", "B_C_Qbgb", "B_C_Qbzxh"}));
  EXPECT_EQ(ribbon.GroupCount("统计"), 3);
  // Separators are written as "-", so the expected list fixes the grouping of the menu and its
  // closing separator as well as the order of the commands.
  QStringList menu;
  for (QAction* action : ribbon.ApplicationMenu()->actions()) {
    menu << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  }
  EXPECT_EQ(menu, QStringList({"B_S_ConCfg", "-", "B_S_SysSet", "B_S_SysLog", "-", "B_S_EditMyPWD",
                               "B_S_ChangeOP", "B_S_Lock", "-", "B_S_Close2", "-"}));
  EXPECT_EQ(ribbon.Command("B_S_Lock")->shortcut(), QKeySequence(Qt::Key_F12));
  // Checks the command table against the ribbon: each entry needs an action of its name with its
  // caption. The ASSERT stops the test before a missing action is dereferenced.
  for (const RibbonCommand& command : shell::RibbonCommands()) {
    ASSERT_NE(ribbon.Command(command.name), nullptr) << command.name.toStdString();
    EXPECT_EQ(ribbon.Command(command.name)->text(), command.caption);
  }
}

// No stub windows are registered at first, so the first list holds commands that need one and the
// second holds commands that work without.
TEST_F(RibbonCommandsTest, CommandsOfMissingWindowsAreDisabledAndDoNothing) {
  auto main = StartMainWindow();
  plat::ui::Ribbon& ribbon = *main->dxRibbon1;
  for (const char* name : {"B_B_BaseList", "B_Y_SRKD", "B_T_SZMXZ", "B_S_SysSet", "B_T_Sdbf", "B_T_Xfsj",
                           "B_T_Sxzjz", "B_M_Update"}) {
    EXPECT_FALSE(ribbon.Command(name)->isEnabled()) << name;
  }
  for (const char* name :
       {"B_T_Yssj", "B_T_Sxdnsj", "B_M_About", "B_S_EditMyPWD", "B_S_Lock", "B_C_Cd", "B_T_Azml"}) {
    EXPECT_TRUE(ribbon.Command(name)->isEnabled()) << name;
  }
  // Calling the handlers directly goes past the disabled buttons, so the handlers themselves must
  // also do nothing when their window is missing.
  main->B_Y_SRKDClick();
  main->B_T_XfsjClick();
  WaitForWorkers();
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口"}));

  RegisterStubForms();
  auto second = StartMainWindow();
  EXPECT_TRUE(second->dxRibbon1->Command("B_Y_SRKD")->isEnabled());
}

TEST_F(RibbonCommandsTest, EveryRightCodeIsRefusedWithoutTheRightAndAllowedWithIt) {
  RegisterStubForms();
  UseRecordingRoutines();
  auto main = StartMainWindow();
  int checked = 0;
  for (const RibbonCommand& command : shell::RibbonCommands()) {
    // Commands that need no right code, or need the administrator, are passed over here; the
    // latter have their own test below.
    if (command.right != RightKind::Code) continue;
    ++checked;
    SCOPED_TRACE(command.name.toStdString());
    // The operator holds one right, just not the one asked for, so the refusal comes from the
    // missing code and not from an empty list.
    LoginAsOperator(QStringLiteral("张三"), {QStringLiteral("0199902")});
    (*m_prompts)->ExpectInfo(core::RightRefusalText(command.code, core::kRightAdvicePathStaff));
    EXPECT_FALSE(Opens(*main, command, false));
    // The needed code stands second, so the check has to find it among other rights.
    LoginAsOperator(QStringLiteral("张三"), {QStringLiteral("0100101"), command.code});
    EXPECT_TRUE(Opens(*main, command, true));
    LoginAsAdministrator();
    EXPECT_TRUE(Opens(*main, command, true));
  }
  // Guards the skip above: a command that lost its right code would otherwise drop out of the loop
  // unnoticed. Adding or removing a command with a code means changing this number.
  EXPECT_EQ(checked, 30);
}

TEST_F(RibbonCommandsTest, RefusalTextsNameTheModuleAndOperation) {
  RegisterStubForms();
  UseRecordingRoutines();
  auto main = StartMainWindow();
  LoginAsOperator(QStringLiteral("张三"), {});
  const std::pair<const char*, QString> cases[] = {
      {"B_B_BaseList", kRefusal + "系统字典中添加【浏览】权限！"},
      {"B_Y_SPDJ", kRefusal + "收票登记中添加【浏览】权限！"},
      {"B_T_Sdbf", kRefusal + "备份数据中添加【新增】权限！"},
      {"B_T_Hfsj", kRefusal + "数据恢复中添加【新增】权限！"},
      {"B_T_Yssj", kRefusal + "数据压缩中添加【新增】权限！"},
      {"B_B_CustomerInput", kRefusal + "导入往来单位中添加【新增】权限！"},
  };
  // The operator has no rights at all, so each command must end at its refusal; the checks after
  // the loop confirm that nothing ran behind the message.
  for (const auto& [name, text] : cases) {
    (*m_prompts)->ExpectInfo(text);
    main->RunCommand(name);
  }
  // A backup or compaction started by mistake could still be on a worker; waiting lets it be
  // counted before the zero check.
  WaitForWorkers();
  EXPECT_TRUE(m_runs.isEmpty());
  EXPECT_EQ(m_backups + m_compactions, 0);
}

TEST_F(RibbonCommandsTest, AdministratorCommandsRefuseEveryOtherOperator) {
  RegisterStubForms();
  auto main = StartMainWindow();
  // The operator gets every code in the table and must still be refused: these commands depend on
  // being the administrator, and no collection of rights replaces that.
  QStringList allCodes;
  for (const RibbonCommand& command : shell::RibbonCommands()) allCodes << command.code;
  int checked = 0;
  for (const RibbonCommand& command : shell::RibbonCommands()) {
    if (command.right != RightKind::Administrator) continue;
    ++checked;
    SCOPED_TRACE(command.name.toStdString());
    LoginAsOperator(QStringLiteral("张三"), allCodes);
    (*m_prompts)->ExpectInfo(core::AdministratorRefusalText());
    EXPECT_FALSE(Opens(*main, command, false));
    LoginAsAdministrator();
    EXPECT_TRUE(Opens(*main, command, true));
  }
  // As with the right codes, the count catches a command that slipped out of this kind and would
  // be skipped silently.
  EXPECT_EQ(checked, 6);
}

TEST_F(RibbonCommandsTest, DialogsReceiveTheirMembersAndImportsPauseTheLock) {
  RegisterStubForms();
  auto main = StartMainWindow();
  // The order of these clicks matters, as the checks below read m_runs by position: the three
  // imports are entries 0 to 2 and carry ImportKind 1 to 3, the other four dialogs follow as 3 to
  // 6.
  main->B_B_CustomerInputClick();
  main->B_Y_Input_SRClick();
  main->B_Y_Input_ZCClick();
  main->B_B_CustomerTypeClick();
  main->B_Y_KPDJClick();
  main->B_Y_SPDJClick();
  main->B_S_ConCfgClick();
  ASSERT_EQ(m_runs.size(), 7);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m_runs[i].members.value("ImportKind").toInt(), i + 1);
    // Recorded while the import was running: the idle lock is off for that time and on again
    // afterwards, whereas the ordinary dialog in entry 3 leaves it running.
    EXPECT_FALSE(m_runs[i].lockTimerOn);
  }
  EXPECT_TRUE(main->LockTM->isActive());
  EXPECT_EQ(m_runs[3].members, QVariantMap({{"OpenMode", 0},
                                            {"TableName", "aa_companytype"},
                                            {"KeyFieldName", "companytypeid"},
                                            {"Caption", "往来单位分类"}}));
  EXPECT_TRUE(m_runs[3].lockTimerOn);
  EXPECT_EQ(m_runs[4].members.value("InvoiceMode").toInt(), 0);
  EXPECT_EQ(m_runs[5].members.value("InvoiceMode").toInt(), 1);
  EXPECT_EQ(m_runs[5].members.value("InvoiceId").toInt(), 0);
  EXPECT_EQ(m_runs[6].members.value("ShowSavedMessage").toInt(), 1);
  EXPECT_EQ(main->ReloadFlag, 0);  // not saved: no reload
}

TEST_F(RibbonCommandsTest, SavedSettingsReloadAndTheDictionaryReloadsTheDefaults) {
  // With 1 the stub dialogs answer as if the operator had saved, which is what makes the settings
  // command below set ReloadFlag.
  RegisterStubForms(1);
  auto main = StartMainWindow();
  // Changed after the window has loaded its settings, so the new values can appear only through a
  // fresh read. The default flag is cleared on all accounts first, leaving exactly one default.
  ExecData({"update xt_accountset set cfgvalues='新标题' where cfgkey='softname'",
            "update aa_chargeaccount set defaultflag=0",
            "update aa_chargeaccount set defaultflag=1 where name='银行存款'"});
  main->B_B_BaseListClick();
  // Checked before the settings command runs, so the new default can only come from the dictionary
  // command.
  EXPECT_EQ(settings::DefaultChargeAccountName.Get(), QStringLiteral("银行存款"));
  main->B_S_SysSetClick();
  EXPECT_EQ(main->ReloadFlag, 1);
  // The flag is set at once, but the new title is there only when the reload's worker has
  // finished.
  WaitForWorkers();
  EXPECT_EQ(main->windowTitle(), QStringLiteral("新标题"));
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口"}));
}

TEST_F(RibbonCommandsTest, CopyBillUsesTheOpenBillWindow) {
  RegisterStubForms();
  auto main = StartMainWindow();
  // Bill types are 0 for income and 1 for expense; 2 is neither, so nothing may open.
  main->CopyBillToNewWindow(2);
  EXPECT_TRUE(m_runs.isEmpty());

  LoginAsOperator(QStringLiteral("张三"), {QStringLiteral("0101102")});
  (*m_prompts)->ExpectInfo(kRefusal + "收入开单中添加【浏览】权限！");
  main->CopyBillToNewWindow(0);
  EXPECT_TRUE(m_runs.isEmpty());

  LoginAsAdministrator();
  main->CopyBillToNewWindow(0);  // a new window copies the bill by itself
  ASSERT_EQ(m_runs.size(), 1);
  main->B_Y_ZCKDClick();
  // Set to the other type beforehand, so that the 0 found afterwards proves the copy wrote it.
  shell::NewBillType = 1;
  main->CopyBillToNewWindow(0);
  EXPECT_EQ(shell::NewBillType, 0);
  // One run for the income window, one for the expense window and one for the copy dialog: the
  // open income window was reused and brought to the front, not opened again.
  ASSERT_EQ(m_runs.size(), 3);
  EXPECT_EQ(m_runs[2].form, QStringLiteral("TFrm_AA_ModalAdd1/复制单据"));
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口", "收入开单", "支出开单"}));
  EXPECT_EQ(main->MdiHost1->ActiveChild()->Caption(), QStringLiteral("收入开单"));
}

TEST_F(RibbonCommandsTest, StartPageLinksRunTheirCommandsWithTheRightCheck) {
  RegisterStubForms();
  auto main = StartMainWindow();
  shell::TFrm_XT_Welcome* page = main->StartPage();
  ASSERT_NE(page, nullptr);
  LoginAsOperator(QStringLiteral("张三"), {});
  (*m_prompts)->ExpectInfo(kRefusal + "收入开单中添加【浏览】权限！");
  // Only the first link has a refusal queued; the other two must run nothing either. These
  // addresses carry a path, the later ones are the bare name, and both forms have to be
  // recognised.
  page->CppWebBrowser1BeforeNavigate2(QStringLiteral("file:///x/Navigator/ShowForm_SRKD"));
  page->CppWebBrowser1BeforeNavigate2(QStringLiteral("file:///x/Navigator/ShowForm_JRSRJE"));
  page->CppWebBrowser1BeforeNavigate2(QStringLiteral("file:///x/Navigator/ShowForm_YSKD"));
  EXPECT_TRUE(m_runs.isEmpty());

  LoginAsAdministrator();
  page->CppWebBrowser1BeforeNavigate2(QStringLiteral("ShowForm_ZCCX"));
  page->CppWebBrowser1BeforeNavigate2(QStringLiteral("ShowForm_WDSZ"));
  page->CppWebBrowser1BeforeNavigate2(QStringLiteral("ShowForm_CheckNewVer"));
  ASSERT_EQ(m_runs.size(), 3);
  EXPECT_EQ(m_runs[0].form, QStringLiteral("TFrm_SS_SaleQuery1"));
  EXPECT_EQ(m_runs[1].form, QStringLiteral("TFrm_Clt_MyCfg"));
  EXPECT_EQ(m_runs[2].form, QStringLiteral("TFrm_PC_UpdateVer"));
  EXPECT_EQ(shell::UpdateStartMode, 1);
  // Three runs but only one new tab: the query opens as a tab window, the other two as dialogs.
  EXPECT_EQ(TabCaptions(*main), QStringList({"导航窗口", "支出查询"}));
}

TEST_F(RibbonCommandsTest, ManualAboutAndShellCommands) {
  auto main = StartMainWindow();
  (*m_prompts)->ExpectInfo(QStringLiteral("使用说明文件不存在！"));
  main->B_M_ZswjClick();
  // With both manuals present the .doc is the one expected to open, so this also fixes which file
  // wins.
  for (const char* name : {"/使用说明.CHM", "/使用说明.doc"}) {
    QFile file(core::AppBaseDir.Get() + QString::fromUtf8(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  main->B_M_ZswjClick();
  main->B_M_URLClick();
  main->B_T_AzmlClick();
  main->B_T_CwrzClick();
  main->B_T_JsqClick();
  // 安装目录 opens the folder holding bin/ and share/, never the data folder.
  EXPECT_EQ(m_shell.opened, QStringList({core::AppBaseDir.Get() + "/使用说明.doc", core::WebsiteUrl,
                                         data::InstallFolder(), core::AppBaseDir.Get() + "/ErrorLog/"}));
  // The expectation above would prove nothing about the folder if the two paths were the same.
  EXPECT_NE(data::InstallFolder(), core::AppBaseDir.Get());
  EXPECT_EQ(m_shell.calculators, 1);

  QString version;
  QString messenger;
  // Stands in for the operator inside the dialog. It writes to this test's local variables by
  // reference, so it must not be called after the test ends.
  plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* about = qobject_cast<shell::TFrm_About*>(dialog);
    if (about == nullptr) return 0;
    about->FormShow();
    version = about->LB_Ver->text();
    messenger = about->LB_QQ->text();
    about->LB_OfficialURLClick();
    // Read here because the next click puts the messenger number on the clipboard in its place.
    EXPECT_EQ(QApplication::clipboard()->text(), core::WebsiteUrl);
    about->LB_QQClick();
    return 0;
  });
  main->B_M_AboutClick();
  EXPECT_EQ(version, app::VersionLabelText());
  EXPECT_TRUE(version.startsWith(QStringLiteral("V26.1(Build2026103001)[A10-S1]")));
  EXPECT_EQ(QApplication::clipboard()->text(), messenger);
  // The first four entries are the manual, the site and the two folders opened earlier; what
  // follows comes from the clicks in the dialog.
  EXPECT_EQ(m_shell.opened.mid(4),
            QStringList({core::WebsiteUrl, shell::TFrm_About::MessengerChatUrl(messenger)}));
  EXPECT_TRUE(shell::TFrm_About::MessengerChatUrl("123").endsWith("/msgrd?v=3&uin=123&site=qq&menu=yes"));
}

// The data folder and the error log's folder, however long, stand whole in
// 关于我们 for the operator to select and copy.
TEST_F(RibbonCommandsTest, AboutShowsTheDataFolderWholeToBeCopied) {
  const QString folder = core::AppBaseDir.Get();
  const QString longFolder = QStringLiteral(
      "/home/cashier-lijuan/a long folder name of the office/2026-accounts-of-the-head-office/.local/share/"
      "zoravin-cashier");
  core::AppBaseDir = longFolder;
  shell::TFrm_About about;
  about.show();
  QApplication::processEvents();
  const QString shown = about.LB_DataFolder->text();
  const QString log = about.LB_ErrorLog->text();
  // The folder is global state, so it is restored as soon as the texts are taken, before any
  // check.
  core::AppBaseDir = folder;
  EXPECT_EQ(shown, longFolder);
  EXPECT_EQ(log, longFolder + QStringLiteral("/ErrorLog/"));
  for (QLabel* label : {about.LB_DataFolder, about.LB_ErrorLog}) {
    EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(label->isVisible());
    EXPECT_LE(label->geometry().right(), about.width());
    // heightForWidth gives the height the wrapped text needs at the label's present width; a lower
    // label would hide its last lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the folder is cut";
  }
}

TEST_F(RibbonCommandsTest, AboutClosesOnEsc) {
  shell::TFrm_About about;
  about.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent straight to the dialog and handled before the call returns, so neither keyboard focus nor
  // an event loop is needed.
  QApplication::sendEvent(&about, &esc);
  EXPECT_FALSE(about.isVisible());
}

// A paged list window standing in for the real one: it counts its loads.
class CountingList : public QWidget, public ui::PagedList {
 public:
  explicit CountingList(const QString& caption) { setWindowTitle(caption); }
  // Loads nothing, so the count shows exactly how often the main window asked for a reload.
  void StartLoadList() override { ++loads; }
  int loads = 0;
};

TEST_F(RibbonCommandsTest, AnImportReloadsTheOpenListOfWhatItImported) {
  QHash<QString, CountingList*> lists;
  for (const auto& [form, caption] : {std::pair<QString, QString>{"TFrm_SS_SaleQuery1", "收入查询"},
                                      {"TFrm_AA_CompanyList", "往来单位目录"}}) {
    // Registered ahead of the stubs and expected to stay in force: the size check below fails if a
    // stub took its place. The caption is copied by name because a structured binding cannot be
    // captured directly before C++20.
    shell::FormRegistry::RegisterTabWindow(form, [&lists, caption = caption](QWidget*) {
      auto* list = new CountingList(caption);
      lists.insert(caption, list);
      return list;
    });
  }
  RegisterStubForms();
  auto main = StartMainWindow();
  main->B_Y_SRCXClick();
  main->B_B_CustomerListClick();
  ASSERT_EQ(lists.size(), 2);
  // Expense bills: no list of them is open; the counterparties they name may be new.
  main->B_Y_Input_ZCClick();
  EXPECT_EQ(lists["收入查询"]->loads, 0);
  EXPECT_EQ(lists["往来单位目录"]->loads, 1);
  // Income bills touch both lists: the income list goes from 0 to 1 and the counterparties from 1
  // to 2. The counterparty import that follows raises only the latter, to 3.
  main->B_Y_Input_SRClick();
  EXPECT_EQ(lists["收入查询"]->loads, 1);
  EXPECT_EQ(lists["往来单位目录"]->loads, 2);
  main->B_B_CustomerInputClick();
  EXPECT_EQ(lists["收入查询"]->loads, 1);
  EXPECT_EQ(lists["往来单位目录"]->loads, 3);
}

}  // namespace
