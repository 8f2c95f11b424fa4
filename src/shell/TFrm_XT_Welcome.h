#pragma once
// The start page "导航窗口", the main window's first tab: a page of command
// links (each runs the ribbon command of the same name, with its right check)
// and the reminder panel with the version state and today's counters. The
// counters and the version state are fetched on a worker when the page is
// created and on every click on "系统提醒"; the counters alone again after
// a save, void, unvoid or delete of a bill or invoice, at most once a second
// (the last change always counted). One refresh runs at a time; a change
// noted meanwhile is counted once that one has ended. The page file is
// written on the refresh's worker; the window thread only shows it.
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/dataset/MemTable.h"
#include "platform/ui/RefreshGate.h"
#include "platform/ui/WorkerHost.h"
#include "shell/StartPageData.h"

class QTimer;

namespace plat::ui {
class ActivityIndicator;
}
namespace records {
class DocumentChangeFollower;
}

namespace shell {

class StartPageBrowser;
class TFrm_Main;

class TFrm_XT_Welcome : public QWidget, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_XT_Welcome(TFrm_Main* owner);
  ~TFrm_XT_Welcome() override;

  StartPageBrowser* CppWebBrowser1;
  plat::ui::ActivityIndicator* AID_Tree;
  const QString& Memo_Sample;  // the page template
  plat::db::MemTable FDM_Warn;

  // Values of the last refresh, written by its worker before the page is built.
  int VersionStatus = 0;
  double TodayIncomeAmount = 0;
  double TodayExpenseAmount = 0;
  int TodayIncomeCount = 0;
  int TodayExpenseCount = 0;

  void FormCreate();
  // False when a refresh is already running (this one is not started).
  bool StartPageRefresh();
  void PageRefreshThread();
  // A bill or invoice changed: today's counters are counted again (now, or
  // once the refresh under way has ended).
  void DocumentsChanged();
  void CountersRefreshThread();
  void ShowBusyIndicator(bool show);
  void CountTodayBills();
  // The page with the values of the last refresh: written to PagePath() (on
  // any thread) and shown (on the window's).
  void WriteNavigatorPage();
  void ShowNavigatorPage();
  // A link target of the page: runs its command, if it names one.
  void CppWebBrowser1BeforeNavigate2(const QString& url);
  bool RefreshRunning() const { return m_refresh.Running(); }

  // The page file: AppBaseDir + "/Navigator/index.html".
  static QString PagePath();

 protected:
  // The start page stays open for the life of the main window.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RunLinkCommand(const QString& command);
  void OpenUpdateWindow();

  void StartCountersRefresh();

  TFrm_Main* m_main;
  plat::ui::RefreshGate m_refresh;
  bool m_countersStale = false;     // a change is noted that no count has seen yet
  QTimer* m_countersRetry;          // asks again once a second has passed, or another refresh has ended
  QElapsedTimer m_countersStarted;  // since the last count of the counters began
  std::unique_ptr<records::DocumentChangeFollower> m_documents;
};

}  // namespace shell
