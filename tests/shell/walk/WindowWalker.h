#pragma once
// Drives the real program from inside its own run: logs in at the login dialog
// as the administrator, puts the company prompt off with Esc, then, once the
// main window runs its message loop, opens every window of the ribbon in turn.
// Each is closed once with its 退出 button (Esc where it has none) and once
// with Esc; after each close no empty sub-window, no tab but the start page and
// no other window may remain, no message box may have come and the error log
// must be empty; each window must fit the screen and show its buttons, boxes
// and texts whole. Then 收入开单, opened again after its 退出, saves a bill;
// three tab windows open together close one by one with Esc, front first;
// 修复数据 is refused at once while another program holds the book, and on the
// sound book shows its result, with the kept book's name, until 确定 is
// pressed; and the program is left through 退出系统. Findings are test failures;
// screenshots of every window go to $WALK_SCREENSHOTS when set.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "ModalWatcher.h"

namespace shell {
class TFrm_Main;
struct RibbonCommand;
}  // namespace shell

namespace walktest {

class WindowWalker : public QObject {
  Q_OBJECT
 public:
  explicit WindowWalker(QObject* parent = nullptr);

  // Names of the commands whose windows were walked, and whether the exit was asked for.
  static QStringList& Walked();
  static bool& ExitRequested();
  // Where the version checks ask, in place of the program's own address.
  static QString& UpdateInfoUrl();
  // Error-log lines a step of the walk wrote on purpose (the repair names the book it kept).
  static QStringList& ExpectedLogLines();

 private:
  void PollStart();
  void Walk();
  void WalkCommand(shell::TFrm_Main& main, const shell::RibbonCommand& command, CloseBy how);
  void EnterABillAfterExit(shell::TFrm_Main& main);
  void WalkTwoOpenWindows(shell::TFrm_Main& main);
  // The result box of 修复数据 as it was seen.
  struct RepairBox {
    QString text;
    QWidget* owner = nullptr;  // the window it belongs to
    bool stayed = false;       // still shown and in front after a while
    bool gone = false;         // closed or destroyed before its 确定 was pressed
  };
  RepairBox PressRepair(shell::TFrm_Main& main, const QString& result);
  void RepairTheBook(shell::TFrm_Main& main);
  void CheckClean(shell::TFrm_Main& main);
  void Screenshot(const QString& name);
  QStringList NewLogLines();
  void ExpectNoLogLines(const char* when);

  static bool WaitFor(const std::function<bool()>& done, int ms);
  static void Settle();
  static void Activate(QWidget& window);

  QTimer m_startPoll;
  QElapsedTimer m_sinceStart;
  bool m_loginSent = false;
  bool m_promptSent = false;
  ModalWatcher* m_watcher = nullptr;
  QString m_shotDir;
  int m_shots = 0;
  int m_logLines = 0;
};

}  // namespace walktest
