#pragma once
// The frame of one tab window in the MDI area. When the window inside accepts
// its close, the frame tells its host (which removes the tab), hands the window
// to ReleaseWindow and goes away together with it. A window that closes itself
// (its 退出 button, Esc) closes its frame the same way: no empty frame and no
// tab stay behind.
#include <QMdiSubWindow>

namespace plat::ui {

class MdiChildWindow : public QMdiSubWindow {
  Q_OBJECT
 public:
  explicit MdiChildWindow(QWidget* form);

  QWidget* Form() const { return m_form; }
  QString Caption() const;
  bool Closed() const { return m_closed; }

 signals:
  void Closing(plat::ui::MdiChildWindow* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_form;
  bool m_closed = false;
  bool m_formDeciding = false;  // the window inside is answering a close request
};

}  // namespace plat::ui
