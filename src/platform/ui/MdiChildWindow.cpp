#include "platform/ui/MdiChildWindow.h"

#include <QCloseEvent>
#include <QPixmap>

#include "platform/ui/WorkerHost.h"

namespace plat::ui {

MdiChildWindow::MdiChildWindow(QWidget* form) : m_form(form) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  setWidget(form);
  // Without a program icon the frame would show the toolkit's logo.
  if (form->windowIcon().isNull()) {
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    setWindowIcon(QIcon(blank));
  }
  // The frame lives exactly as long as the window inside it.
  connect(form, &QObject::destroyed, this, &QObject::deleteLater);
}

QString MdiChildWindow::Caption() const { return m_form->windowTitle(); }

void MdiChildWindow::closeEvent(QCloseEvent* event) {
  if (m_closed) return;
  QMdiSubWindow::closeEvent(event);  // asks the window inside first
  if (!event->isAccepted()) return;
  m_closed = true;
  emit Closing(this);
  hide();
  ReleaseWindow(m_form);
}

}  // namespace plat::ui
