#include "shell/TFrm_XT_Welcome.h"

#include <QCloseEvent>
#include <QDir>
#include <QHash>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppPaths.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "platform/fs/Files.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/StartPageFile.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "records/DocumentChangeFollower.h"
#include "shell/FormRegistry.h"
#include "shell/ShellGlobals.h"
#include "shell/StartPageBrowser.h"
#include "shell/StartPageTemplate.h"
#include "shell/TFrm_Main.h"
#include "shell/VersionCheck.h"
#include "ui/common/StepFailure.h"

namespace shell {
namespace {

constexpr int kCountersRetryMs = 100;
// Today's counters are counted again at most once a second: an import that
// saves hundreds of bills a second would otherwise keep the window thread
// rendering the page after every bill, and the import waiting on it. The
// change noted last is always counted, a second at most after it.
constexpr int kCountersIntervalMs = 1000;

using MainHandler = void (TFrm_Main::*)();

const QHash<QString, MainHandler>& LinkHandlers() {
  static const QHash<QString, MainHandler> handlers = {
      {QStringLiteral("ShowForm_WLDWML"), &TFrm_Main::B_B_CustomerListClick},
      {QStringLiteral("ShowForm_DRWLDW"), &TFrm_Main::B_B_CustomerInputClick},
      {QStringLiteral("ShowForm_SRKD"), &TFrm_Main::B_Y_SRKDClick},
      {QStringLiteral("ShowForm_SRCX"), &TFrm_Main::B_Y_SRCXClick},
      {QStringLiteral("ShowForm_ZCKD"), &TFrm_Main::B_Y_ZCKDClick},
      {QStringLiteral("ShowForm_ZCCX"), &TFrm_Main::B_Y_ZCCXClick},
      {QStringLiteral("ShowForm_SZMXZ"), &TFrm_Main::B_T_SZMXZClick},
      {QStringLiteral("ShowForm_SZYDT"), &TFrm_Main::B_T_SZYDTClick},
      {QStringLiteral("ShowForm_SZZHTJ"), &TFrm_Main::B_T_SZZHTJClick},
      {QStringLiteral("ShowForm_XTSZ"), &TFrm_Main::B_S_SysSetClick},
      {QStringLiteral("ShowForm_WDSZ"), &TFrm_Main::B_T_WdszClick},
      {QStringLiteral("ShowForm_DYPZ"), &TFrm_Main::B_T_DypzClick},
  };
  return handlers;
}

}  // namespace

TFrm_XT_Welcome::TFrm_XT_Welcome(TFrm_Main* owner)
    : QWidget(nullptr), Memo_Sample(NavigatorPageTemplate()), m_main(owner) {
  setObjectName(QStringLiteral("Frm_XT_Welcome"));
  setWindowTitle(kNavigatorCaption);
  // No least size of its own: maximised in an MDI area smaller than the
  // window's least size (a small or scaled screen) it would give the area a
  // scroll bar; the page scrolls inside its browser instead.

  CppWebBrowser1 = new StartPageBrowser(this);
  CppWebBrowser1->SetCommands(NavigatorCommands());
  connect(CppWebBrowser1, &plat::ui::StartPageView::Command, this, &TFrm_XT_Welcome::RunLinkCommand);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(CppWebBrowser1);

  AID_Tree = new plat::ui::ActivityIndicator(this);
  AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
  AID_Tree->SetColor(QColor(0x18, 0x90, 0xFF));
  AID_Tree->setGeometry(8, 8, 32, 32);
  AID_Tree->hide();

  resize(MainClientWidth, MainClientHeight);

  m_countersRetry = new QTimer(this);
  m_countersRetry->setSingleShot(true);
  connect(m_countersRetry, &QTimer::timeout, this, &TFrm_XT_Welcome::StartCountersRefresh);
  m_documents = std::make_unique<records::DocumentChangeFollower>(this, [this] { DocumentsChanged(); });
  FormCreate();
}

TFrm_XT_Welcome::~TFrm_XT_Welcome() = default;

QString TFrm_XT_Welcome::PagePath() {
  return core::AppBaseDir.Get() + QStringLiteral("/Navigator/index.html");
}

void TFrm_XT_Welcome::FormCreate() { StartPageRefresh(); }

bool TFrm_XT_Welcome::StartPageRefresh() {
  if (!m_refresh.TryBegin()) return false;
  try {
    plat::ui::TMyAnonymousProcedure(this, &TFrm_XT_Welcome::PageRefreshThread).Start();
  } catch (...) {
    m_refresh.End();
    throw;
  }
  return true;
}

void TFrm_XT_Welcome::PageRefreshThread() {
  try {
    plat::ui::TMySyncProcedure1<bool>(this, &TFrm_XT_Welcome::ShowBusyIndicator, true).Sync();
    CountTodayBills();
    VersionStatus = CheckNewVersion();
    WriteNavigatorPage();
    plat::ui::MakeSyncProc(this, &TFrm_XT_Welcome::ShowNavigatorPage).Sync();
  } catch (const std::exception&) {
    // Each step has logged its own failure; the page keeps what it showed.
  }
  try {
    plat::ui::TMySyncProcedure1<bool>(this, &TFrm_XT_Welcome::ShowBusyIndicator, false).Sync();
  } catch (const std::exception& e) {
    ui::LogStepFailure(QStringLiteral("Welcome_10000"), e);
  }
  m_refresh.End();
}

void TFrm_XT_Welcome::DocumentsChanged() {
  m_countersStale = true;
  if (m_countersRetry->isActive()) return;  // a count is due already and will see this change
  StartCountersRefresh();
}

void TFrm_XT_Welcome::StartCountersRefresh() {
  if (!m_countersStale) return;
  const qint64 wait = m_countersStarted.isValid() ? kCountersIntervalMs - m_countersStarted.elapsed() : 0;
  if (wait > 0) {
    m_countersRetry->start(int(wait));
    return;
  }
  if (!m_refresh.TryBegin()) {
    m_countersRetry->start(kCountersRetryMs);
    return;
  }
  m_countersStale = false;  // what is committed from now on is counted by this run
  m_countersStarted.start();
  try {
    plat::ui::TMyAnonymousProcedure(this, &TFrm_XT_Welcome::CountersRefreshThread).Start();
  } catch (...) {
    m_refresh.End();
    throw;
  }
}

void TFrm_XT_Welcome::CountersRefreshThread() {
  // One indexed statement and the page written again; no busy mark, no version check.
  try {
    CountTodayBills();
    WriteNavigatorPage();
    plat::ui::MakeSyncProc(this, &TFrm_XT_Welcome::ShowNavigatorPage).Sync();
  } catch (const std::exception&) {
    // The count has logged its own failure, and a dropped step is the exit; the page keeps what it showed.
  }
  m_refresh.End();
}

void TFrm_XT_Welcome::ShowBusyIndicator(bool show) {
  AID_Tree->setVisible(show);
  AID_Tree->SetAnimate(show);
  if (show) AID_Tree->raise();
}

void TFrm_XT_Welcome::CountTodayBills() {
  const TodayCounters counters = shell::CountTodayBills(FDM_Warn);
  TodayIncomeCount = counters.incomeCount;
  TodayIncomeAmount = counters.incomeAmount;
  TodayExpenseCount = counters.expenseCount;
  TodayExpenseAmount = counters.expenseAmount;
}

void TFrm_XT_Welcome::ShowNavigatorPage() { CppWebBrowser1->ShowPage(PagePath()); }

void TFrm_XT_Welcome::WriteNavigatorPage() {
  const QString path = PagePath();
  QString text;
  try {
    text = FillNavigatorPage(Memo_Sample, VersionStatus,
                             {TodayIncomeCount, TodayIncomeAmount, TodayExpenseCount, TodayExpenseAmount});
  } catch (const std::exception& e) {
    text.clear();
    core::WriteErrorLog(QStringLiteral("Welcome_10000"), core::ExceptionText(e));
  }
  // The folder comes with the installation; a data folder without it (or
  // without its style and script) gets them from the install folder.
  try {
    plat::fs::ForceDirectories(QFileInfo(path).absolutePath());
    app::RestoreMissingFiles(data::InstallDataDir() + QStringLiteral("/Navigator"),
                             QFileInfo(path).absolutePath());
  } catch (const std::exception& e) {
    core::WriteErrorLog(QStringLiteral("Welcome_10000"), core::ExceptionText(e));
  }
  try {
    plat::ui::WriteStartPage(path, text);
  } catch (const std::exception& e) {
    // A full disk or a folder that cannot be written: the page keeps what it
    // showed, and the cause is in the error log.
    core::WriteErrorLog(QStringLiteral("Welcome_10000"), core::ExceptionText(e));
  }
}

void TFrm_XT_Welcome::CppWebBrowser1BeforeNavigate2(const QString& url) { CppWebBrowser1->Dispatch(url); }

void TFrm_XT_Welcome::RunLinkCommand(const QString& command) {
  if (command == QLatin1String("ShowForm_XTTX")) {
    StartPageRefresh();
  } else if (command == QLatin1String("ShowForm_CheckNewVer")) {
    OpenUpdateWindow();
  } else if (const MainHandler handler = LinkHandlers().value(command);
             handler != nullptr && m_main != nullptr) {
    (m_main->*handler)();
  }
}

void TFrm_XT_Welcome::OpenUpdateWindow() {
  const ModalDialogRunner runner = FormRegistry::ModalDialog(QStringLiteral("TFrm_PC_UpdateVer"));
  if (!runner) return;
  UpdateStartMode = 1;
  runner(this, {});
}

void TFrm_XT_Welcome::closeEvent(QCloseEvent* event) { event->ignore(); }

void TFrm_XT_Welcome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AID_Tree->move(8, 8);
}

}  // namespace shell

#include "moc_TFrm_XT_Welcome.cpp"
