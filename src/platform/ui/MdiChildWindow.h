#pragma once
// The frame of one tab window in the MDI area. When the window inside accepts
// its close, the frame tells its host (which removes the tab), hands the window
// to ReleaseWindow and goes away together with it.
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

 private:
  QWidget* m_form;
  bool m_closed = false;
};

}  // namespace plat::ui
