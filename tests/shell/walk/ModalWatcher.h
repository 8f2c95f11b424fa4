#pragma once
// Watches the modal windows that open while the window walk runs: each one is
// recorded (its class, title and, for a message box, its text), offered to a
// screenshot hook once it has loaded, and closed the way the walk asks: its
// 退出 button when it has one, else Esc. A message box is answered with Esc
// unless a button was named for its text. Every action is queued, so the
// watcher's own poll never waits inside a nested modal loop.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QAbstractButton;
class QWidget;

namespace walktest {

enum class CloseBy { ExitButton, Escape };

struct ModalSeen {
  QString className;
  QString title;
  QString text;  // a message box's text; empty for other windows
  bool messageBox = false;
};

class ModalWatcher : public QObject {
  Q_OBJECT
 public:
  explicit ModalWatcher(QObject* parent = nullptr);

  // A box's text as the operator reads it: without the marks that keep a
  // size or a path whole on its line (a no-break space, word joiners).
  static QString AsRead(QString shown);

  void SetCloseBy(CloseBy how) { m_closeBy = how; }
  // A message box with exactly this text is answered with the button of this caption.
  void Answer(const QString& text, const QString& buttonCaption) { m_answers.insert(text, buttonCaption); }
  // Called once per modal window, after it loaded and before it is closed.
  void OnShown(std::function<void(QWidget*)> hook) { m_onShown = std::move(hook); }
  // The modal windows seen since the last call.
  QList<ModalSeen> TakeSeen();
  // Modal windows that did not close after repeated attempts (closed by force).
  QStringList TakeStuck();
  // Windows that had no 退出 button when one was asked for (closed with Esc instead).
  static QStringList& WithoutExitButton();

  // The 退出 button of `window` ("退出", "退出(&C)", "取消退出(&C)"), shown and enabled.
  static QAbstractButton* ExitButton(QWidget* window);
  // Esc, as the keyboard gives it, to the focused widget inside `window` (or `window`).
  static void PressEscape(QWidget* window);

 private:
  void Poll();
  void Act(QWidget* modal);

  QTimer m_timer;
  CloseBy m_closeBy = CloseBy::ExitButton;
  QHash<QString, QString> m_answers;
  std::function<void(QWidget*)> m_onShown;
  QPointer<QWidget> m_current;
  QElapsedTimer m_sinceAct;
  int m_attempts = 0;
  QList<ModalSeen> m_seen;
  QStringList m_stuck;
};

}  // namespace walktest
