#pragma once
// The wait window: a borderless form (designed 451 x 182) whose blue rounded
// panel GridPanel1 holds the activity indicator AID_Content, the message
// LB_Content with dots that grow every half second (Timer_Run) and the "X"
// button SpeedButton1. The panel stays centred in the form whatever its size.
// The overlays that cover a working window use the same panel; this form shows
// it on its own, as a window of its own or as a child filling a parent.
#include <QWidget>

namespace plat::ui {
class WaitPanel;
}

namespace ui {

class TFrm_WaitLoading1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kDesignSize{451, 182};

  // Without a parent the form is a top-level window that stays on top;
  // with one it fills the parent's client area.
  explicit TFrm_WaitLoading1(QWidget* parent = nullptr);

  plat::ui::WaitPanel* GridPanel1() const { return m_panel; }
  // Indicator on, dot run restarted.
  void StartWaitAnimation();
  void SetMessage(const QString& text);
  QString Message() const;

  // The "X" button: hides the window; the work that showed it goes on.
  void SpeedButton1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void FormResize();

  plat::ui::WaitPanel* m_panel;
};

}  // namespace ui
