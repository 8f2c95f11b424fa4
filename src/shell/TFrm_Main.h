#pragma once
// The program's main window: the ribbon with every command, the tab windows in
// the MDI area with their tab strip, the status bar, the idle lock, the
// operator change, the maintenance tools and the exit.
//
// Start-up thread (first show, and again after a login over the running
// program or a settings change): behind the wait overlay the settings and the
// defaults for new bills are loaded, the first run opens the start page, and
// after the overlay the caption and status bar are written and the idle lock
// is armed, whatever failed before.
#include <QMainWindow>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "book/BookStepGate.h"
#include "platform/dataset/MemTable.h"

class QLabel;
class QTimer;

namespace plat::os {
class IdleSource;
}
namespace plat::ui {
class MdiHost;
class Ribbon;
}  // namespace plat::ui

namespace shell {

struct RibbonCommand;
class TFrm_XT_Welcome;

// The error-log code of the main window's start-up and exit steps.
inline const QString kMainFormErrorCode = QStringLiteral("MainForm_10000");

class TFrm_Main : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFrm_Main(QWidget* owner = nullptr);
  ~TFrm_Main() override;

  // ---- components ----------------------------------------------------------------------
  plat::ui::Ribbon* dxRibbon1;
  plat::ui::MdiHost* MdiHost1;  // MDI area and the tab strip cxPageControl1
  QLabel* StatusPanels[5];      // the five panels of dxRibbonStatusBar1
  QWidget* StatusPanelBox;      // the row inside the status bar that holds them
  QTimer* LockTM;
  plat::db::MemTable FDM_SysSet;
  plat::db::MemTable FDM_RegUser;
  plat::db::MemTable FDM_DefaultData;

  // ---- own members -----------------------------------------------------------------------
  std::atomic<int> ReloadFlag{0};
  std::atomic<int> MaintenanceMode{0};
  bool NewBillWindowExisted = false;

  // ---- start-up and window management ---------------------------------------------------
  void FormShow();
  void StartStartupThread();
  void StartupThread();
  // Shows, on the start-up worker, what the last run left for the operator.
  void ShowStartNotice();
  void OpenNavigatorWindow();
  bool ActivateOpenWindow(const QString& caption);
  void AddWindowTab();
  void FormResize();
  // MainClientWidth and MainClientHeight from the MDI area.
  void UpdateClientSize();
  TFrm_XT_Welcome* StartPage() const;

  // Main-thread steps of the workers.
  void ShowWaitOverlay(bool show, QString text);
  // The overlay of a step on the whole book: no "X", it goes with the hide.
  void ShowStepOverlay(bool show, QString text);
  // The bar of the overlay: what the work is doing and the part done (0 to 1000).
  void ShowWaitProgress(QString step, int permille);
  void ShowInfoBox(QString text);
  void ShowStartupStatus();
  // Writes a status-bar panel's whole text and lays the panels out again.
  void SetStatusText(int panel, const QString& text);
  // The panels share the bar's width: each shows its whole text while they
  // all fit, the data folder giving way first (shortened in the middle, the
  // whole folder in its tip); when even the others do not fit, each is
  // shortened in proportion and shows its whole text in its tip.
  void LayOutStatusPanels();
  void SetLockTimerEnabled(bool enabled);
  void FinishExit();

  // ---- exit, idle lock, operator change ------------------------------------------------
  // False when the exit is refused while a step rewrites the book (the
  // operator was told which); the exit then does not start.
  bool StartExitThread();
  void ExitThread();
  void LockTMTimer();
  void B_S_LockClick();
  void B_S_ChangeOPClick();
  void B_B_Close1Click();
  void B_S_Close2Click();
  static void ClearTempFolder();

  // The open list of what an import of `importKind` stores (往来单位目录 for
  // counterparties, 收入查询 or 支出查询 and 往来单位目录 for bills) shows what the book now
  // holds. The wizard asks for it whenever a run ends, while it stays open.
  void ReloadImportedLists(int importKind);

  // ---- ribbon commands -----------------------------------------------------------------
  void B_B_BaseListClick();
  void B_B_DepartmentListClick();
  void B_B_StaffListClick();
  void B_B_CustomerTypeClick();
  void B_B_CustomerListClick();
  void B_B_CustomerInputClick();
  void B_Y_Input_SRClick();
  void B_Y_Input_ZCClick();
  void B_Y_SRKDClick();
  void B_Y_SRCXClick();
  void B_Y_ZCKDClick();
  void B_Y_ZCCXClick();
  void B_Y_KPDJClick();
  void B_Y_KPCXClick();
  void B_Y_SPDJClick();
  void B_Y_SPCXClick();
  void B_T_JZHZTJClick();
  void B_T_SZMXZClick();
  void B_T_FPMXZClick();
  void B_T_SZYDTClick();
  void B_T_SZLBTJClick();
  void B_T_SZZHTJClick();
  void B_T_YGTJClick();
  void B_T_WLDWTJClick();
  void B_T_BMTJClick();
  void B_T_YWXMTJClick();
  void B_T_WdszClick();
  void B_T_DypzClick();
  void B_T_BfpzClick();
  void B_T_SdbfClick();
  void B_T_BfrzClick();
  void B_T_HfsjClick();
  void B_T_CshsjClick();
  void B_T_AzmlClick();
  void B_T_JsqClick();
  void B_M_UpdateClick();
  void B_M_ZswjClick();
  void B_M_URLClick();
  void B_M_AboutClick();
  void B_S_ConCfgClick();
  void B_S_SysSetClick();
  void B_S_SysLogClick();
  void B_S_EditMyPWDClick();
  void B_C_CdClick();
  void B_C_PpClick();
  void B_C_PltbClick();
  void B_C_QbgbClick();
  void B_C_QbzxhClick();
  void CopyBillToNewWindow(int billType);
  // Runs the handler of a command by its name; false for an unknown name.
  bool RunCommand(const QString& name);
  // Whether a command can do its work in this build (its window or routine is there).
  static bool CommandAvailable(const RibbonCommand& command);

  // ---- maintenance tools ---------------------------------------------------------------
  void B_T_SxdnsjClick();
  void B_T_SxzjzClick();
  void B_T_SxspmClick();
  void B_T_XfsjClick();
  void B_T_YssjClick();
  void B_T_CwrzClick();
  void StartClockRefreshThread();
  void StartMaintenanceThread();
  void StartCompactThread();
  void ClockRefreshThread();
  void MaintenanceThread();
  void CompactThread();

  // ---- status bar ------------------------------------------------------------------------
  void dxRibbonStatusBar1Panels1Click();
  void dxRibbonStatusBar1Panels4Click();

  // ---- replaceable for tests ---------------------------------------------------------------
  // Where the idle time comes from (the desktop by default).
  void SetIdleSource(std::unique_ptr<plat::os::IdleSource> source);
  // What ends the application at exit (QCoreApplication::exit by default).
  std::function<void()> Terminate;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildStatusBar();
  void ConnectCommands();
  void UpdateCommandStates();
  // Starts one worker on a body of this window.
  void StartWorker(void (TFrm_Main::*body)());

  // The shared shape of a command: the right check, then nothing when its
  // window is not available in this build. True when the command may go on.
  bool CommandAllowed(const QString& name);
  // A tab window of another part, one per caption.
  void OpenTabWindow(const QString& name);
  // A modal dialog of another part; returns its saved flag (0 when not run).
  int RunDialog(const QString& name, const QVariantMap& members = {}, QWidget* owner = nullptr);
  void RunImport(const QString& name, int importKind);
  void RunInvoiceDialog(const QString& name, int mode);
  void ReloadAfterSave();
  // The login dialog over the running program; true after a successful login.
  bool RunLoginDialog(int mode, bool* exitRequested);
  void LockProgram();
  // One maintenance tool: lock timer off, overlay, operation, overlay off, result box, lock timer on.
  // A tool on the whole book holds `turn` (an empty ticket with a refusal: the
  // refusal is shown and nothing runs) and gives it back after its result box.
  void RunToolThread(const QString& waitText, const QString& failureText,
                     const std::function<QString()>& operation, data::BookStepGate::Ticket turn);
  // The book's step gate for a command: false (the operator told which step
  // runs) when another holds it; else the turn waits in m_stepTicket for the
  // command's worker.
  bool TakeBookStep(data::BookStep step);
  // True (the operator told which step runs) while a step holds the book.
  bool BookStepRunning(data::BookStep wanted);

  std::unique_ptr<plat::os::IdleSource> m_idle;
  // One start-up load at a time. Workers only: their loads hand tables to the
  // GUI thread, which therefore never waits for this lock.
  std::mutex m_loadMutex;
  // Room between two status-bar panels.
  static constexpr int kStatusPanelGap = 6;
  bool m_shown = false;
  QString m_statusTexts[5];  // the panels' whole texts
  // Wakes at the next midnight (and at least once a minute, for a clock set
  // by hand): the status bar's day follows the date.
  QTimer* m_dayTimer = nullptr;
  void FollowToday();
  bool m_exiting = false;
  // The turn a tool command took, handed to its worker when it starts.
  data::BookStepGate::Ticket m_stepTicket;
  // The exit's claim on the book, from its question to the program's end.
  data::BookStepGate::Ticket m_exitTicket;
};

}  // namespace shell
