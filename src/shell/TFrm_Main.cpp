#include "shell/TFrm_Main.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/db/ConnectionPool.h"
#include "platform/os/IdleSource.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "platform/ui/WorkerHost.h"
#include "settings/DefaultBillValues.h"
#include "settings/SystemSettingsLoader.h"
#include "shell/FormRegistry.h"
#include "shell/RibbonCommands.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_XT_Welcome.h"
#include "ui/common/StepFailure.h"

namespace shell {
namespace {

constexpr int kMinimumWidth = 835;
constexpr int kMinimumHeight = 500;
constexpr int kLockIntervalMs = 10000;

}  // namespace

TFrm_Main::TFrm_Main(QWidget* owner) : QMainWindow(owner) {
  setObjectName(QStringLiteral("Frm_Main"));
  // exit(), not quit(): quit() first asks every window to close, and this one never does.
  Terminate = [] { QCoreApplication::exit(0); };
  BuildLayout();
  BuildStatusBar();
  ConnectCommands();
  UpdateCommandStates();

  LockTM = new QTimer(this);
  LockTM->setObjectName(QStringLiteral("LockTM"));
  LockTM->setInterval(kLockIntervalMs);
  connect(LockTM, &QTimer::timeout, this, &TFrm_Main::LockTMTimer);
  m_idle = plat::os::MakeDesktopIdleSource();
  m_dayTimer = new QTimer(this);
  m_dayTimer->setSingleShot(true);
  connect(m_dayTimer, &QTimer::timeout, this, &TFrm_Main::FollowToday);

  ReloadFlag = 0;
  BillPrintFields = MakeBillPrintFields();
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(1025, 640);
  setWindowState(Qt::WindowMaximized);
  setWindowTitle(core::ApplicationTitle());
  Frm_Main = this;
}

TFrm_Main::~TFrm_Main() {
  if (Frm_Main == this) Frm_Main = nullptr;
  // A tab window whose worker still runs (the start page's version check) is
  // handed over so that it goes only once its worker has ended.
  for (plat::ui::MdiChildWindow* child : MdiHost1->Children()) {
    auto* host = dynamic_cast<plat::ui::WorkerHost*>(child->Form());
    if (host == nullptr || host->ActiveWorkers() == 0) continue;
    QWidget* form = child->Form();
    form->setParent(nullptr);
    plat::ui::ReleaseWindow(form);
  }
  // FormDestroy: every pooled connection is closed.
  if (data::Clt_DM1 != nullptr) {
    try {
      data::Clt_DM1->FDMG_ConPool.CloseAll(std::chrono::milliseconds(500));
    } catch (const std::exception& e) {
      ui::LogStepFailure(kMainFormErrorCode, e);
    }
  }
}

void TFrm_Main::BuildLayout() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  dxRibbon1 = new plat::ui::Ribbon(central);
  BuildRibbon(*dxRibbon1);
  MdiHost1 = new plat::ui::MdiHost(central);
  MdiHost1->setObjectName(QStringLiteral("MdiHost1"));
  MdiHost1->SetPinnedCaption(kNavigatorCaption);
  // Bringing the maximised start page forward must not restore the windows
  // that "全部最小化" has just minimised.
  MdiHost1->Area()->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
  // The client size that new tab windows take follows the MDI area itself.
  MdiHost1->Area()->viewport()->installEventFilter(this);
  layout->addWidget(dxRibbon1);
  layout->addWidget(MdiHost1, 1);
  setCentralWidget(central);
}

void TFrm_Main::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("dxRibbonStatusBar1"));
  bar->setSizeGripEnabled(false);
  bar->setCursor(Qt::PointingHandCursor);
  // The row takes the width the bar gives it and never widens the window:
  // the panels are laid out inside it whenever it gets another width.
  StatusPanelBox = new QWidget(bar);
  StatusPanelBox->setObjectName(QStringLiteral("StatusPanelBox"));
  StatusPanelBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusPanelBox->setMinimumWidth(1);
  StatusPanelBox->installEventFilter(this);
  auto* row = new QHBoxLayout(StatusPanelBox);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kStatusPanelGap);
  for (int i = 0; i < 5; ++i) {
    StatusPanels[i] = new QLabel(StatusPanelBox);
    StatusPanels[i]->setObjectName(QStringLiteral("dxRibbonStatusBar1Panel%1").arg(i));
    StatusPanels[i]->setTextInteractionFlags(Qt::NoTextInteraction);
    StatusPanels[i]->installEventFilter(this);
    row->addWidget(StatusPanels[i]);
  }
  row->addStretch(1);
  bar->addWidget(StatusPanelBox, 1);
  QFont link = StatusPanels[4]->font();
  link.setUnderline(true);
  StatusPanels[4]->setFont(link);
  StatusPanels[4]->setStyleSheet(QStringLiteral("color:#0000EE;"));
  SetStatusText(0, QStringLiteral("就绪"));
}

void TFrm_Main::ConnectCommands() {
  connect(dxRibbon1, &plat::ui::Ribbon::CommandTriggered, this,
          [this](const QString& name) { RunCommand(name); });
  // F12 locks from anywhere in the window, not only from the open menu.
  if (QAction* lock = dxRibbon1->Command(QStringLiteral("B_S_Lock"))) {
    lock->setShortcutContext(Qt::WindowShortcut);
    addAction(lock);
  }
}

void TFrm_Main::UpdateCommandStates() {
  for (const RibbonCommand& command : RibbonCommands()) {
    dxRibbon1->SetCommandEnabled(command.name, CommandAvailable(command));
  }
}

void TFrm_Main::StartWorker(void (TFrm_Main::*body)()) {
  // The main window lives until the program ends; the exit drains its workers.
  plat::ui::TMyAnonymousProcedure(static_cast<plat::ui::WorkerHost*>(nullptr), [this, body] {
    (this->*body)();
  }).Start();
}

// ---- start-up ------------------------------------------------------------------------------

void TFrm_Main::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (m_shown || event->spontaneous()) return;
  m_shown = true;
  FormShow();
}

void TFrm_Main::FormShow() { StartStartupThread(); }

void TFrm_Main::StartStartupThread() { StartWorker(&TFrm_Main::StartupThread); }

// Each step is logged when it fails and the start goes on: the caption,
// the status bar and the idle lock come last in every case.
void TFrm_Main::StartupThread() {
  using plat::ui::TMySyncProcedure2;
  try {
    TMySyncProcedure2<bool, QString>(this, &TFrm_Main::ShowWaitOverlay, true, core::WaitTextLoading).Sync();
  } catch (const std::exception& e) {
    ui::LogStepFailure(kMainFormErrorCode, e);
  }
  {
    std::lock_guard<std::mutex> lock(m_loadMutex);
    try {
      settings::LoadSystemSettings(FDM_SysSet, FDM_RegUser);
    } catch (const std::exception& e) {
      ui::LogStepFailure(kMainFormErrorCode, e);
    }
    // Also after a new login or a settings change: the handler proposed for
    // new bills follows the operator now logged in.
    try {
      settings::LoadDefaultBillValues(FDM_DefaultData);
    } catch (const std::exception& e) {
      ui::LogStepFailure(kMainFormErrorCode, e);
    }
  }
  try {
    if (ReloadFlag == 0) plat::ui::MakeSyncProc(this, &TFrm_Main::OpenNavigatorWindow).Sync();
  } catch (const std::exception& e) {
    ui::LogStepFailure(kMainFormErrorCode, e);
  }
  try {
    TMySyncProcedure2<bool, QString>(this, &TFrm_Main::ShowWaitOverlay, false, QString()).Sync();
  } catch (const std::exception& e) {
    ui::LogStepFailure(kMainFormErrorCode, e);
  }
  // Caption, status bar and the idle lock in every case: one bad settings row
  // must never leave the program without its lock.
  plat::ui::MakeSyncProc(this, &TFrm_Main::ShowStartupStatus).Sync();
  // What the last run could not tell anybody (the exit backup's failed copies).
  if (ReloadFlag == 0) ShowStartNotice();
}

void TFrm_Main::ShowStartNotice() {
  const ShellRoutines routines = FormRegistry::Routines();
  if (!routines.TakeStartNotice) return;
  try {
    const QString notice = routines.TakeStartNotice();
    if (!notice.isEmpty()) plat::ui::Prompt::Info(notice);
  } catch (const std::exception&) {
    // A notice that cannot be shown (exit under way) is dropped: the record is read.
  }
}

void TFrm_Main::ShowWaitOverlay(bool show, QString text) { plat::ui::ShowWaitOverlay(this, show, text); }

void TFrm_Main::ShowStepOverlay(bool show, QString text) { plat::ui::ShowStepOverlay(this, show, text); }

void TFrm_Main::ShowWaitProgress(QString step, int permille) {
  plat::ui::ShowWaitProgress(this, step, permille);
}

void TFrm_Main::OpenNavigatorWindow() {
  MdiHost1->RemoveAllTabs();
  if (ActivateOpenWindow(kNavigatorCaption)) return;
  auto* page = new TFrm_XT_Welcome(this);
  plat::ui::MdiChildWindow* child = MdiHost1->AddChild(page);
  child->showMaximized();
  AddWindowTab();
}

TFrm_XT_Welcome* TFrm_Main::StartPage() const {
  for (plat::ui::MdiChildWindow* child : MdiHost1->Children()) {
    if (auto* page = qobject_cast<TFrm_XT_Welcome*>(child->Form())) return page;
  }
  return nullptr;
}

bool TFrm_Main::ActivateOpenWindow(const QString& caption) { return MdiHost1->ActivateOpenWindow(caption); }

void TFrm_Main::AddWindowTab() { MdiHost1->AddWindowTab(); }

// ---- size ----------------------------------------------------------------------------------

void TFrm_Main::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TFrm_Main::FormResize() {
  // The status-bar panels follow their row's own resize (LayOutStatusPanels).
  UpdateClientSize();
}

void TFrm_Main::UpdateClientSize() {
  MainClientWidth = MdiHost1->Area()->viewport()->width();
  MainClientHeight = MdiHost1->Area()->viewport()->height();
}

// ---- the window commands -------------------------------------------------------------------

void TFrm_Main::B_C_CdClick() { MdiHost1->Cascade(); }

void TFrm_Main::B_C_PpClick() { MdiHost1->Tile(); }

void TFrm_Main::B_C_PltbClick() { MdiHost1->ArrangeIcons(); }

void TFrm_Main::B_C_QbzxhClick() { MdiHost1->MinimizeAll(); }

}  // namespace shell

#include "moc_TFrm_Main.cpp"
