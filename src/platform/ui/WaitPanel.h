#pragma once
// The blue message panel of the wait overlay (GridPanel1): an activity
// indicator, the message with growing dots and a small "X" button. Work that
// reports how far it has got shows a bar with what it is doing below the
// message; such a panel has no "X": it goes only when the work ends.
#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;

namespace plat::ui {

class ActivityIndicator;

class WaitPanel : public QWidget {
  Q_OBJECT
 public:
  // Designed size of the panel, and of the window that carried it.
  static constexpr QSize kPanelSize{450, 180};
  static constexpr QSize kWindowSize{451, 182};

  explicit WaitPanel(QWidget* parent = nullptr);

  // Indicator on, dot run emptied, dot timer on.
  void StartWaitAnimation();
  // One tick of the dot timer (every 500 ms while the timer runs).
  void Timer_RunTimer();
  void SetContent(const QString& text);
  QString Content() const;
  // The bar at permille thousandths with the step's text; hides the "X".
  void SetProgress(const QString& step, int permille);
  // No "X" from now on: the panel goes only when the work ends.
  void KeepOpen();
  // True while the "X" may take the panel away (no bar shown, not kept open).
  bool Closable() const { return !m_progressShown && !m_keptOpen; }

  QLabel* LB_Content() const { return m_content; }
  ActivityIndicator* AID_Content() const { return m_indicator; }
  QToolButton* SpeedButton1() const { return m_close; }
  QProgressBar* PB_Progress() const { return m_bar; }
  QString ProgressStep() const;
  QTimer* Timer_Run() { return &m_timer; }

  // The dot step on a caption: the caption without its dots plus the next dot
  // run (1 to 6 dots, then 1 again). Nothing when the caption holds only dots.
  static std::optional<QString> AdvanceDots(const QString& caption, QString& dotSuffix);

 signals:
  // The "X" button was pressed.
  void CloseClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ActivityIndicator* m_indicator;
  QLabel* m_content;
  QLabel* m_bigContent;
  QToolButton* m_close;
  QProgressBar* m_bar;
  bool m_progressShown = false;
  bool m_keptOpen = false;
  QTimer m_timer;
  QString m_dotSuffix;
};

}  // namespace plat::ui
