#pragma once
// The blue message panel of the wait overlay (GridPanel1): an activity
// indicator, the message with growing dots and a small "X" button.
#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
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

  QLabel* LB_Content() const { return m_content; }
  ActivityIndicator* AID_Content() const { return m_indicator; }
  QToolButton* SpeedButton1() const { return m_close; }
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
  QTimer m_timer;
  QString m_dotSuffix;
};

}  // namespace plat::ui
