/*
 * Puts the process-wide state that the main window and its commands read into a known condition
 * before each test, and clears it again afterwards. Stub windows stand in for the forms named by
 * the ribbon commands; each opening is appended to m_runs, which the tests then compare with what
 * they triggered. Much of what is installed here points back into the fixture, so tests must let
 * go of their main window before ShellTest::TearDown runs.
 */
#include "ShellFixture.h"

#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "core/Globals.h"
#include "core/TableInstall.h"
#include "data/UpdateGlobals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerRegistry.h"
#include "settings/DefaultBillValues.h"
#include "settings/SettingsValues.h"
#include "shell/FormRegistry.h"
#include "shell/RibbonCommands.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_Main.h"
#include "ui/common/TableHandBack.h"

namespace shelltest {
namespace {

// The caption a stub tab window takes, as the real window sets it from the
// globals the command wrote.
QString StubCaption(const QString& form) {
  // The globals are read at the moment the window is built, so the caption is right only if the
  // command wrote them before opening the form.
  if (form == QLatin1String("TFrm_AA_ModalAdd1")) return shell::NewBillType == 0 ? "收入开单" : "支出开单";
  if (form == QLatin1String("TFrm_SS_SaleQuery1"))
    return shell::QueryWindowType == 0 ? "收入查询" : "支出查询";
  if (form == QLatin1String("TFrm_SS_InvoiceQuery1"))
    return shell::QueryWindowType == 2 ? "开票查询" : "收票查询";
  // Other forms take the caption of the first ribbon command that names them; a form no command
  // names shows its own name.
  for (const shell::RibbonCommand& command : shell::RibbonCommands()) {
    if (command.form == form) return command.caption;
  }
  return form;
}

}  // namespace

void ShellTest::SetUp() {
  DataTest::SetUp();
  m_dm = std::make_unique<data::TClt_DM1>();
  // As in the program: loads on workers hand their tables to the GUI thread.
  ui::InstallTableHandBack();
  plat::ui::WorkerRegistry::Reopen();
  // The recorder is a member of the fixture, so TearDown has to take it out again before the
  // fixture is destroyed.
  plat::os::Shell::SetInstance(&m_shell);
  shell::FormRegistry::Clear();
  settings::ResetSettingsValues();
  settings::ResetDefaultBillValues();
  LoginAsAdministrator();
  core::IdleLockMinutes = 0;
  core::LoginOk = false;
  shell::NewBillType = 0;
  shell::QueryWindowType = 0;
  shell::UpdateStartMode = 0;
  data::NewVersionTitle = QString();
  // No update service answers in a test unless the test starts one.
  data::UpdateInfoUrl = QStringLiteral("http://127.0.0.1:9/down/upload/soft/x86/26.1/c/clt.ini");
  m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
  (*m_prompts)->OnFailure([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
}

void ShellTest::TearDown() {
  // Workers come first: one still running could use the data module or ask a prompt after they are
  // gone.
  WaitForWorkers();
  // Has to be read while the scope still exists, thus before the reset.
  EXPECT_EQ((*m_prompts)->Pending(), 0) << "prompts expected but not shown";
  m_prompts.reset();
  plat::ui::SetModalDriver({});
  // The stubs capture this fixture; left registered, they would write into a destroyed object in a
  // later test.
  shell::FormRegistry::Clear();
  plat::os::Shell::SetInstance(nullptr);
  m_dm.reset();
  core::SetTableHandBack({});
  settings::ResetSettingsValues();
  settings::ResetDefaultBillValues();
  DataTest::TearDown();
}

void ShellTest::LoginAsOperator(const QString& name, const QStringList& codes) {
  core::CurrentStaffId = 7;
  core::CurrentStaffName = name;
  core::CurrentRightLevel = QStringLiteral("其他权限");
  // Codes {"A1", "B2"} become "A1-B2". An empty list gives the same empty string as the
  // administrator has, so only the level and the staff tell the two apart.
  core::CurrentRightCodes = codes.join(QLatin1Char('-'));
}

void ShellTest::LoginAsAdministrator() {
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentRightLevel = QStringLiteral("管理员权限");
  core::CurrentRightCodes = QString();
}

void ShellTest::RegisterStubForms(int savedFlag) {
  for (const shell::RibbonCommand& command : shell::RibbonCommands()) {
    const QString form = command.form;
    if (form.isEmpty() || shell::FormRegistry::Has(form)) continue;
    // By these rules TFrm_SS_InvoiceQuery1 is a tab window, while TFrm_SS_InvoiceInfo1 falls
    // through to the modal dialogs.
    const bool tab = form == QLatin1String("TFrm_AA_ModalAdd1") ||
                     form.startsWith(QLatin1String("TFrm_RE_")) || form.endsWith(QLatin1String("Query1")) ||
                     form == QLatin1String("TFrm_Clt_StaffList") ||
                     form == QLatin1String("TFrm_AA_CompanyList") || form == QLatin1String("TFrm_Clt_SysLog");
    if (tab) {
      shell::FormRegistry::RegisterTabWindow(form, [this, form](QWidget*) {
        m_runs.append({form, {}, false});
        auto* window = new QWidget;
        window->setWindowTitle(StubCaption(form));
        auto* menu = new QMenu(window);
        menu->setObjectName(QStringLiteral("Pop_CopyData"));
        QAction* copy = menu->addAction(QStringLiteral("复制单据"));
        QObject::connect(copy, &QAction::triggered, [this, form] {
          m_runs.append({form + "/复制单据", {}, false});
        });
        return window;
      });
    } else {
      shell::FormRegistry::RegisterModalDialog(
          form, [this, form, savedFlag](QWidget*, const QVariantMap& members) {
            // The lock timer is sampled while the dialog counts as open, since its state may
            // differ once the call returns. Without a main window it is recorded as off.
            shell::TFrm_Main* main = shell::Frm_Main;
            m_runs.append({form, members, main != nullptr && main->LockTM->isActive()});
            return savedFlag;
          });
    }
  }
}

void ShellTest::WaitForWorkers() {
  EXPECT_TRUE(QTest::qWaitFor([] { return plat::ui::WorkerRegistry::Running() == 0; }, 30000));
  // qWaitFor returns at once when no worker is running, so events already queued for the GUI
  // thread still need this pass.
  QCoreApplication::processEvents();
}

}  // namespace shelltest

namespace shelltest {

void MainWindowDeleter::operator()(shell::TFrm_Main* main) const {
  ShellTest::WaitForWorkers();
  delete main;
}

MainWindowPtr ShellTest::StartMainWindow() {
  MainWindowPtr main(new shell::TFrm_Main);
  auto idle = std::make_unique<FakeIdleSource>();
  // Ownership moves to the window on the next line; m_idle is only a way to set the idle time
  // while that window lives.
  m_idle = idle.get();
  main->SetIdleSource(std::move(idle));
  main->Terminate = [this] { ++m_terminated; };
  main->show();
  WaitForWorkers();
  return main;
}

QStringList ShellTest::TabCaptions(shell::TFrm_Main& main) { return main.MdiHost1->TabCaptions(); }

}  // namespace shelltest
