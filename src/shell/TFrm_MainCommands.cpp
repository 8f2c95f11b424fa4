// The ribbon's commands: the right check, then the window, dialog or routine.
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QTimer>

#include "app/TFrm_Clt_UserChangePWD.h"
#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "data/InstallSettings.h"
#include "datamodule/TClt_DM1.h"
#include "platform/fs/Files.h"
#include "platform/os/Shell.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "settings/DefaultBillValues.h"
#include "shell/FormRegistry.h"
#include "shell/RibbonCommands.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_About.h"
#include "shell/TFrm_Main.h"
#include "ui/common/PagedList.h"

namespace shell {
namespace {

using Handler = void (TFrm_Main::*)();

// Pairs each ribbon command name with the member function that runs it. The table is built on the
// first call and shared by reference afterwards. A command without a row here cannot be started
// through RunCommand, and the same name is used again in each handler to look up its right and
// form, so the spellings must agree.
const QHash<QString, Handler>& Handlers() {
  static const QHash<QString, Handler> handlers = {
      {QStringLiteral("B_B_BaseList"), &TFrm_Main::B_B_BaseListClick},
      {QStringLiteral("B_B_DepartmentList"), &TFrm_Main::B_B_DepartmentListClick},
      {QStringLiteral("B_B_StaffList"), &TFrm_Main::B_B_StaffListClick},
      {QStringLiteral("B_B_CustomerType"), &TFrm_Main::B_B_CustomerTypeClick},
      {QStringLiteral("B_B_CustomerList"), &TFrm_Main::B_B_CustomerListClick},
      {QStringLiteral("B_B_CustomerInput"), &TFrm_Main::B_B_CustomerInputClick},
      {QStringLiteral("B_B_Close1"), &TFrm_Main::B_B_Close1Click},
      {QStringLiteral("B_Y_Input_SR"), &TFrm_Main::B_Y_Input_SRClick},
      {QStringLiteral("B_Y_Input_ZC"), &TFrm_Main::B_Y_Input_ZCClick},
      {QStringLiteral("B_Y_SRKD"), &TFrm_Main::B_Y_SRKDClick},
      {QStringLiteral("B_Y_SRCX"), &TFrm_Main::B_Y_SRCXClick},
      {QStringLiteral("B_Y_ZCKD"), &TFrm_Main::B_Y_ZCKDClick},
      {QStringLiteral("B_Y_ZCCX"), &TFrm_Main::B_Y_ZCCXClick},
      {QStringLiteral("B_Y_KPDJ"), &TFrm_Main::B_Y_KPDJClick},
      {QStringLiteral("B_Y_KPCX"), &TFrm_Main::B_Y_KPCXClick},
      {QStringLiteral("B_Y_SPDJ"), &TFrm_Main::B_Y_SPDJClick},
      {QStringLiteral("B_Y_SPCX"), &TFrm_Main::B_Y_SPCXClick},
      {QStringLiteral("B_T_JZHZTJ"), &TFrm_Main::B_T_JZHZTJClick},
      {QStringLiteral("B_T_SZMXZ"), &TFrm_Main::B_T_SZMXZClick},
      {QStringLiteral("B_T_FPMXZ"), &TFrm_Main::B_T_FPMXZClick},
      {QStringLiteral("B_T_SZYDT"), &TFrm_Main::B_T_SZYDTClick},
      {QStringLiteral("B_T_SZLBTJ"), &TFrm_Main::B_T_SZLBTJClick},
      {QStringLiteral("B_T_SZZHTJ"), &TFrm_Main::B_T_SZZHTJClick},
      {QStringLiteral("B_T_YGTJ"), &TFrm_Main::B_T_YGTJClick},
      {QStringLiteral("B_T_WLDWTJ"), &TFrm_Main::B_T_WLDWTJClick},
      {QStringLiteral("B_T_BMTJ"), &TFrm_Main::B_T_BMTJClick},
      {QStringLiteral("B_T_YWXMTJ"), &TFrm_Main::B_T_YWXMTJClick},
      {QStringLiteral("B_T_Wdsz"), &TFrm_Main::B_T_WdszClick},
      {QStringLiteral("B_T_Dypz"), &TFrm_Main::B_T_DypzClick},
      {QStringLiteral("B_T_Bfpz"), &TFrm_Main::B_T_BfpzClick},
      {QStringLiteral("B_T_Sdbf"), &TFrm_Main::B_T_SdbfClick},
      {QStringLiteral("B_T_Bfrz"), &TFrm_Main::B_T_BfrzClick},
      {QStringLiteral("B_T_Hfsj"), &TFrm_Main::B_T_HfsjClick},
      {QStringLiteral("B_T_Yssj"), &TFrm_Main::B_T_YssjClick},
      {QStringLiteral("B_T_Xfsj"), &TFrm_Main::B_T_XfsjClick},
      {QStringLiteral("B_T_Cshsj"), &TFrm_Main::B_T_CshsjClick},
      {QStringLiteral("B_T_Sxzjz"), &TFrm_Main::B_T_SxzjzClick},
      {QStringLiteral("B_T_Sxspm"), &TFrm_Main::B_T_SxspmClick},
      {QStringLiteral("B_T_Sxdnsj"), &TFrm_Main::B_T_SxdnsjClick},
      {QStringLiteral("B_T_Azml"), &TFrm_Main::B_T_AzmlClick},
      {QStringLiteral("B_T_Cwrz"), &TFrm_Main::B_T_CwrzClick},
      {QStringLiteral("B_T_Jsq"), &TFrm_Main::B_T_JsqClick},
      {QStringLiteral("B_C_Cd"), &TFrm_Main::B_C_CdClick},
      {QStringLiteral("B_C_Pp"), &TFrm_Main::B_C_PpClick},
      {QStringLiteral("B_C_Pltb"), &TFrm_Main::B_C_PltbClick},
      {QStringLiteral("B_C_Qbgb"), &TFrm_Main::B_C_QbgbClick},
      {QStringLiteral("B_C_Qbzxh"), &TFrm_Main::B_C_QbzxhClick},
      {QStringLiteral("B_M_Update"), &TFrm_Main::B_M_UpdateClick},
      {QStringLiteral("B_M_Zswj"), &TFrm_Main::B_M_ZswjClick},
      {QStringLiteral("B_M_URL"), &TFrm_Main::B_M_URLClick},
      {QStringLiteral("B_M_About"), &TFrm_Main::B_M_AboutClick},
      {QStringLiteral("B_S_ConCfg"), &TFrm_Main::B_S_ConCfgClick},
      {QStringLiteral("B_S_SysSet"), &TFrm_Main::B_S_SysSetClick},
      {QStringLiteral("B_S_SysLog"), &TFrm_Main::B_S_SysLogClick},
      {QStringLiteral("B_S_EditMyPWD"), &TFrm_Main::B_S_EditMyPWDClick},
      {QStringLiteral("B_S_ChangeOP"), &TFrm_Main::B_S_ChangeOPClick},
      {QStringLiteral("B_S_Lock"), &TFrm_Main::B_S_LockClick},
      {QStringLiteral("B_S_Close2"), &TFrm_Main::B_S_Close2Click},
  };
  return handlers;
}

// Lets a caller tell a window that was just created from one that was merely brought to the front.
// The two bill commands need this to decide whether CopyBillToNewWindow has to trigger the copy
// itself.
enum class TabOutcome { Refused, AlreadyOpen, Opened };

// Both names start with a slash because B_M_ZswjClick appends them directly to the folder path.
const QString kManualDoc = QStringLiteral("/使用说明.doc");
const QString kManualChm = QStringLiteral("/使用说明.CHM");

}  // namespace

// The result says whether the name is known, not whether the command did its work: a command
// refused for a missing right still returns true.
bool TFrm_Main::RunCommand(const QString& name) {
  const Handler handler = Handlers().value(name);
  // QHash::value returns a default-constructed entry for an unknown key, which for a member
  // pointer is null; calling through it would be undefined.
  if (handler == nullptr) return false;
  (this->*handler)();
  return true;
}

// Answers without showing anything, so the tool commands that skip CommandAllowed can call it
// directly. A command with a form depends on that form being registered; one without depends on
// its routine being set, and a command tied to neither counts as available.
bool TFrm_Main::CommandAvailable(const RibbonCommand& command) {
  if (!command.form.isEmpty()) return FormRegistry::Has(command.form);
  const ShellRoutines routines = FormRegistry::Routines();
  const QString& name = command.name;
  // From here on only commands with an empty form are left, so a name listed below has an effect
  // only while its ribbon entry names no form.
  if (name == QLatin1String("B_T_Sdbf")) return static_cast<bool>(routines.StartManualBackup);
  if (name == QLatin1String("B_T_Yssj")) return static_cast<bool>(routines.CompactData);
  if (name == QLatin1String("B_T_Sxdnsj")) return static_cast<bool>(routines.SyncClock);
  // These three share one routine and differ only in the mode passed to it later, so they become
  // available or unavailable together.
  if (name == QLatin1String("B_T_Xfsj") || name == QLatin1String("B_T_Sxzjz") ||
      name == QLatin1String("B_T_Sxspm")) {
    return static_cast<bool>(routines.RunDataMaintenance);
  }
  return true;
}

// Checks in a fixed order: known name, right, then availability. A missing right is explained in a
// message box, while an unknown name or an absent part is refused silently. Call it once per
// click, or the operator reads the refusal twice. A true result also guarantees that the ribbon
// entry exists, which OpenTab and RunDialog rely on when they use the pointer without a test.
bool TFrm_Main::CommandAllowed(const QString& name) {
  const RibbonCommand* command = FindRibbonCommand(name);
  if (command == nullptr) return false;
  if (command->right == RightKind::Code && !core::HasRight(command->code)) {
    plat::ui::Prompt::Info(core::RightRefusalText(command->code, core::kRightAdvicePathStaff));
    return false;
  }
  if (command->right == RightKind::Administrator && !core::IsAdministrator()) {
    plat::ui::Prompt::Info(core::AdministratorRefusalText());
    return false;
  }
  // A window of a part this build lacks: the command does nothing.
  return CommandAvailable(*command);
}

namespace {

// One tab window per caption: an open one comes to the front, else `prepare`
// writes the command's global and the window is created and given its tab.
TabOutcome OpenTab(TFrm_Main* main, const QString& name, const std::function<void()>& prepare = {}) {
  const RibbonCommand* command = FindRibbonCommand(name);
  // Returns before `prepare` runs, so the command's global keeps whatever value it had. After
  // AlreadyOpen a caller must not assume that NewBillType or QueryWindowType matches the window
  // now in front.
  if (main->ActivateOpenWindow(command->caption)) return TabOutcome::AlreadyOpen;
  // Must come before the form is created, so that code running during its construction already
  // sees this command's value.
  if (prepare) prepare();
  QWidget* form = FormRegistry::TabWindow(command->form)(main);
  main->MdiHost1->AddChild(form, QSize(MainClientWidth, MainClientHeight));
  main->AddWindowTab();
  return TabOutcome::Opened;
}

}  // namespace

// For commands whose window needs no global set beforehand; whether the window was new or already
// open makes no difference to them.
void TFrm_Main::OpenTabWindow(const QString& name) {
  if (CommandAllowed(name)) OpenTab(this, name);
}

// Checks no right, so callers go through CommandAllowed first. The members map carries the
// dialog's inputs by name. The runner's result is passed on, and 0 stands in when no runner is
// registered; callers that act on a save compare with 1, so a missing dialog counts as not saved.
int TFrm_Main::RunDialog(const QString& name, const QVariantMap& members, QWidget* owner) {
  const RibbonCommand* command = FindRibbonCommand(name);
  const ModalDialogRunner runner = FormRegistry::ModalDialog(command->form);
  return runner ? runner(owner, members) : 0;
}

void TFrm_Main::RunImport(const QString& name, int importKind) {
  if (!CommandAllowed(name)) return;
  // The modal dialog keeps processing events, so a running timer could reach LockTMTimer and lock
  // the program on top of the import.
  LockTM->stop();
  RunDialog(name, {{members::ImportKind, importKind}}, this);
  // Goes through the setter instead of starting the timer directly, because the setter leaves it
  // stopped once the exit has begun.
  SetLockTimerEnabled(true);
  // Runs whatever the dialog returned, so the lists are read again even after a cancelled import.
  ReloadImportedLists(importKind);
}

// Refreshes only the open lists an import can have changed. Kind 2, for example, reloads the
// windows titled 收入查询 and 往来单位目录 and leaves 支出查询 alone.
void TFrm_Main::ReloadImportedLists(int importKind) {
  // A bill import also creates the counterparties its bills name.
  const QString companies = QStringLiteral("往来单位目录");
  static const QHash<int, QStringList> importedLists = {{1, {companies}},
                                                        {2, {QStringLiteral("收入查询"), companies}},
                                                        {3, {QStringLiteral("支出查询"), companies}}};
  // An unknown kind yields an empty list, so no window is reloaded.
  const QStringList captions = importedLists.value(importKind);
  for (plat::ui::MdiChildWindow* child : MdiHost1->Children()) {
    // Forms that are not paged lists give null here and are skipped. The others are matched by
    // window title, so a changed title must be changed in the table above too, or that list
    // silently stays stale.
    auto* list = dynamic_cast<ui::PagedList*>(child->Form());
    if (list != nullptr && captions.contains(child->Form()->windowTitle())) list->ReloadFromBook();
  }
}

// Opens the invoice dialog with an id of 0 and both flags at 0. Its two callers differ only in
// command name and mode: 0 for B_Y_KPDJ, 1 for B_Y_SPDJ.
void TFrm_Main::RunInvoiceDialog(const QString& name, int mode) {
  if (!CommandAllowed(name)) return;
  RunDialog(name,
            {{members::InvoiceId, 0},
             {members::EditFlag, 0},
             {members::StateFlag, 0},
             {members::InvoiceMode, mode}},
            this);
}

void TFrm_Main::ReloadAfterSave() {
  // Set before the thread starts, so that the thread finds the flag already in place.
  ReloadFlag = 1;
  StartStartupThread();
}

// ---- 基础数据 ---------------------------------------------------------------------------------

void TFrm_Main::B_B_BaseListClick() {
  if (!CommandAllowed(QStringLiteral("B_B_BaseList"))) return;
  RunDialog(QStringLiteral("B_B_BaseList"), {}, this);
  // The defaults may have been changed in the dictionary: read them again, saved
  // or not. A work table of its own: a start-up thread may be using FDM_DefaultData.
  plat::db::MemTable work;
  settings::LoadDefaultBillValues(work);
}

void TFrm_Main::B_B_DepartmentListClick() {
  if (CommandAllowed(QStringLiteral("B_B_DepartmentList")))
    RunDialog(QStringLiteral("B_B_DepartmentList"), {}, this);
}

void TFrm_Main::B_B_StaffListClick() { OpenTabWindow(QStringLiteral("B_B_StaffList")); }

void TFrm_Main::B_B_CustomerTypeClick() {
  if (!CommandAllowed(QStringLiteral("B_B_CustomerType"))) return;
  // The dialog is told its table, key field and caption through these members, so the choice of
  // what it edits is made here.
  RunDialog(QStringLiteral("B_B_CustomerType"),
            {{members::OpenMode, 0},
             {members::TableName, QStringLiteral("aa_companytype")},
             {members::KeyFieldName, QStringLiteral("companytypeid")},
             {members::Caption, QStringLiteral("往来单位分类")}},
            this);
}

void TFrm_Main::B_B_CustomerListClick() { OpenTabWindow(QStringLiteral("B_B_CustomerList")); }

void TFrm_Main::B_B_CustomerInputClick() { RunImport(QStringLiteral("B_B_CustomerInput"), 1); }

// ---- 业务 -------------------------------------------------------------------------------------

void TFrm_Main::B_Y_Input_SRClick() { RunImport(QStringLiteral("B_Y_Input_SR"), 2); }

void TFrm_Main::B_Y_Input_ZCClick() { RunImport(QStringLiteral("B_Y_Input_ZC"), 3); }

void TFrm_Main::B_Y_SRKDClick() {
  if (!CommandAllowed(QStringLiteral("B_Y_SRKD"))) return;
  // NewBillType is written only when a window is created. When one is already open, the flag below
  // reports that instead, for CopyBillToNewWindow to read.
  if (OpenTab(this, QStringLiteral("B_Y_SRKD"), [] { NewBillType = 0; }) == TabOutcome::AlreadyOpen) {
    NewBillWindowExisted = true;
  }
}

void TFrm_Main::B_Y_ZCKDClick() {
  if (!CommandAllowed(QStringLiteral("B_Y_ZCKD"))) return;
  if (OpenTab(this, QStringLiteral("B_Y_ZCKD"), [] { NewBillType = 1; }) == TabOutcome::AlreadyOpen) {
    NewBillWindowExisted = true;
  }
}

// The four query commands share QueryWindowType: 0 for B_Y_SRCX, 1 for B_Y_ZCCX, 2 for B_Y_KPCX
// and 3 for B_Y_SPCX. Bringing an open window to the front does not rewrite it, so it does not
// tell which query window is active.
void TFrm_Main::B_Y_SRCXClick() {
  if (CommandAllowed(QStringLiteral("B_Y_SRCX")))
    OpenTab(this, QStringLiteral("B_Y_SRCX"), [] { QueryWindowType = 0; });
}

void TFrm_Main::B_Y_ZCCXClick() {
  if (CommandAllowed(QStringLiteral("B_Y_ZCCX")))
    OpenTab(this, QStringLiteral("B_Y_ZCCX"), [] { QueryWindowType = 1; });
}

void TFrm_Main::B_Y_KPDJClick() { RunInvoiceDialog(QStringLiteral("B_Y_KPDJ"), 0); }

void TFrm_Main::B_Y_KPCXClick() {
  if (CommandAllowed(QStringLiteral("B_Y_KPCX")))
    OpenTab(this, QStringLiteral("B_Y_KPCX"), [] { QueryWindowType = 2; });
}

void TFrm_Main::B_Y_SPDJClick() { RunInvoiceDialog(QStringLiteral("B_Y_SPDJ"), 1); }

void TFrm_Main::B_Y_SPCXClick() {
  if (CommandAllowed(QStringLiteral("B_Y_SPCX")))
    OpenTab(this, QStringLiteral("B_Y_SPCX"), [] { QueryWindowType = 3; });
}

// Reuses the ordinary bill commands, including their right checks, to get a target window: 0 runs
// B_Y_SRKDClick, 1 runs B_Y_ZCKDClick, and other values do nothing. Only when that window was
// already open does it trigger the window's own copy menu item.
void TFrm_Main::CopyBillToNewWindow(int billType) {
  // The click handlers only ever raise this flag. Without lowering it first, a value left from an
  // earlier click would start a copy even after a refusal.
  NewBillWindowExisted = false;
  if (billType == 0) {
    B_Y_SRKDClick();
  } else if (billType == 1) {
    B_Y_ZCKDClick();
  } else {
    return;
  }
  // Refused, or a new window that copies the bill itself when it prepares.
  if (!NewBillWindowExisted) return;
  // OpenTab skipped its `prepare` step for the open window, so the global may still hold the other
  // kind. If a type 1 window was created last, copying a type 0 bill would otherwise run with 1.
  NewBillType = billType;
  // The open bill window was just brought to the front, so the active child is the copy's target.
  plat::ui::MdiChildWindow* active = MdiHost1->ActiveChild();
  if (active == nullptr) return;
  for (QMenu* menu : active->Form()->findChildren<QMenu*>(QStringLiteral("Pop_CopyData"))) {
    for (QAction* item : menu->actions()) {
      // The item is found by its visible text; if the menu wording changes, nothing is triggered
      // and no message appears.
      if (item->text() == QStringLiteral("复制单据")) {
        item->trigger();
        // Leaves only the inner loop: one item at most is triggered per menu, and the search goes
        // on with any further menu of that name.
        break;
      }
    }
  }
}

// ---- 统计 -------------------------------------------------------------------------------------

void TFrm_Main::B_T_JZHZTJClick() { OpenTabWindow(QStringLiteral("B_T_JZHZTJ")); }
void TFrm_Main::B_T_SZMXZClick() { OpenTabWindow(QStringLiteral("B_T_SZMXZ")); }
void TFrm_Main::B_T_FPMXZClick() { OpenTabWindow(QStringLiteral("B_T_FPMXZ")); }
void TFrm_Main::B_T_SZYDTClick() { OpenTabWindow(QStringLiteral("B_T_SZYDT")); }
void TFrm_Main::B_T_SZLBTJClick() { OpenTabWindow(QStringLiteral("B_T_SZLBTJ")); }
void TFrm_Main::B_T_SZZHTJClick() { OpenTabWindow(QStringLiteral("B_T_SZZHTJ")); }
void TFrm_Main::B_T_YGTJClick() { OpenTabWindow(QStringLiteral("B_T_YGTJ")); }
void TFrm_Main::B_T_WLDWTJClick() { OpenTabWindow(QStringLiteral("B_T_WLDWTJ")); }
void TFrm_Main::B_T_BMTJClick() { OpenTabWindow(QStringLiteral("B_T_BMTJ")); }
void TFrm_Main::B_T_YWXMTJClick() { OpenTabWindow(QStringLiteral("B_T_YWXMTJ")); }

// ---- 工具 -------------------------------------------------------------------------------------

void TFrm_Main::B_T_WdszClick() {
  if (CommandAllowed(QStringLiteral("B_T_Wdsz"))) RunDialog(QStringLiteral("B_T_Wdsz"), {}, this);
}

void TFrm_Main::B_T_DypzClick() {
  if (CommandAllowed(QStringLiteral("B_T_Dypz"))) RunDialog(QStringLiteral("B_T_Dypz"), {}, this);
}

void TFrm_Main::B_T_BfpzClick() {
  if (!CommandAllowed(QStringLiteral("B_T_Bfpz"))) return;
  // Only a result of 1 leads to reading the settings again, and the data module may not exist yet.
  // ExitThread takes its BakOnExit choice from this same module.
  if (RunDialog(QStringLiteral("B_T_Bfpz"), {}, this) == 1 && data::Clt_DM1 != nullptr) {
    try {
      data::Clt_DM1->ReadBackupSettings();
    } catch (const std::exception&) {
      // The next start reads the settings again.
    }
  }
}

void TFrm_Main::B_T_SdbfClick() {
  // The right is checked first, so an operator without it is not told about a running step.
  // BookStepRunning has already shown its message when it returns true.
  if (!CommandAllowed(QStringLiteral("B_T_Sdbf")) || BookStepRunning(data::BookStep::ManualBackup)) return;
  // The routine can be called without a test because CommandAllowed has confirmed that it is set.
  FormRegistry::Routines().StartManualBackup();
}

void TFrm_Main::B_T_BfrzClick() {
  if (CommandAllowed(QStringLiteral("B_T_Bfrz"))) RunDialog(QStringLiteral("B_T_Bfrz"), {}, this);
}

void TFrm_Main::B_T_HfsjClick() {
  if (!CommandAllowed(QStringLiteral("B_T_Hfsj")) || BookStepRunning(data::BookStep::Restore)) return;
  RunDialog(QStringLiteral("B_T_Hfsj"), {}, this);
}

void TFrm_Main::B_T_CshsjClick() {
  if (!CommandAllowed(QStringLiteral("B_T_Cshsj")) || BookStepRunning(data::BookStep::InitData)) return;
  RunDialog(QStringLiteral("B_T_Cshsj"), {}, this);
}

// Returns true when the command must stop, after telling the operator which step is in the way. It
// only looks at the gate and claims nothing, unlike TakeBookStep, which keeps the turn for the
// worker.
bool TFrm_Main::BookStepRunning(data::BookStep wanted) {
  // The window takes its own turn when it starts its work; it is not even
  // opened while another step holds the book.
  const std::optional<data::BookStep> running = data::BookStepGate::Running();
  if (!running) return false;
  plat::ui::Prompt::Info(data::BookStepGate::BusyText(*running, wanted));
  return true;
}

// The folder the program is installed in (bin/ and share/), not the data folder.
void TFrm_Main::B_T_AzmlClick() { plat::os::Shell::Instance().ShellOpen(data::InstallFolder()); }

void TFrm_Main::B_T_JsqClick() { plat::os::Shell::Instance().StartCalculator(); }

// ---- 窗口 -------------------------------------------------------------------------------------

void TFrm_Main::B_C_QbgbClick() {
  if (plat::ui::Prompt::Question(QStringLiteral("是否确定全部关闭当前子窗口？")) != plat::ui::Answer::Yes)
    return;
  MdiHost1->CloseAll();
}

// ---- 帮助 -------------------------------------------------------------------------------------

void TFrm_Main::B_M_UpdateClick() {
  if (!CommandAllowed(QStringLiteral("B_M_Update"))) return;
  // Must be set before the dialog opens: RunDialog returns only after the dialog has closed.
  UpdateStartMode = 1;
  RunDialog(QStringLiteral("B_M_Update"), {}, this);
}

void TFrm_Main::B_M_ZswjClick() {
  const QString folder = core::AppBaseDir;
  // Tried in order, so the .doc manual wins when both files exist; the message below appears only
  // when neither is found.
  for (const QString& manual : {kManualDoc, kManualChm}) {
    if (plat::fs::FileExists(folder + manual)) {
      plat::os::Shell::Instance().ShellOpen(folder + manual);
      return;
    }
  }
  plat::ui::Prompt::Info(QStringLiteral("使用说明文件不存在！"));
}

void TFrm_Main::B_M_URLClick() { plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl); }

void TFrm_Main::B_M_AboutClick() {
  auto* about = new TFrm_About(this);
  plat::ui::RunModal(about);
  // The dialog is released here, after its modal loop has ended, so repeated openings do not pile
  // up as children of the main window.
  plat::ui::ReleaseWindow(about);
}

// ---- 系统 -------------------------------------------------------------------------------------

void TFrm_Main::B_S_ConCfgClick() {
  if (!CommandAllowed(QStringLiteral("B_S_ConCfg"))) return;
  // Owned by the application, not by this window.
  if (RunDialog(QStringLiteral("B_S_ConCfg"), {{members::ShowSavedMessage, 1}}, nullptr) == 1)
    ReloadAfterSave();
}

void TFrm_Main::B_S_SysSetClick() {
  if (!CommandAllowed(QStringLiteral("B_S_SysSet"))) return;
  // Settings are reloaded only after a result of 1; closing the dialog otherwise leaves the
  // running state untouched.
  if (RunDialog(QStringLiteral("B_S_SysSet"), {}, this) == 1) ReloadAfterSave();
}

void TFrm_Main::B_S_SysLogClick() { OpenTabWindow(QStringLiteral("B_S_SysLog")); }

// Does not call CommandAllowed, so no right is needed to open this dialog, and nothing is reloaded
// after it closes.
void TFrm_Main::B_S_EditMyPWDClick() {
  auto* dialog = new app::TFrm_Clt_UserChangePWD(this);
  plat::ui::RunModal(dialog);
  plat::ui::ReleaseWindow(dialog);
}

}  // namespace shell
