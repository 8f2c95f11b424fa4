#include "platform/ui/MdiChildWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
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
  // The frame watches the window's events (QMdiSubWindow does too; one filter entry).
  form->installEventFilter(this);
}

QString MdiChildWindow::Caption() const { return m_form->windowTitle(); }

void MdiChildWindow::closeEvent(QCloseEvent* event) {
  if (m_closed) return;
  m_formDeciding = true;
  QMdiSubWindow::closeEvent(event);  // asks the window inside first
  m_formDeciding = false;
  if (!event->isAccepted()) return;
  m_closed = true;
  emit Closing(this);
  hide();
  ReleaseWindow(m_form);
}

bool MdiChildWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_form || event->type() != QEvent::Close || m_formDeciding || m_closed) {
    return QMdiSubWindow::eventFilter(watched, event);
  }
  // The window closes itself. It decides as always; once it has agreed, the
  // frame closes too (the window is already closing, so it is not asked twice).
  m_formDeciding = true;
  QCoreApplication::sendEvent(m_form, event);
  m_formDeciding = false;
  if (event->isAccepted()) close();
  return true;
}

}  // namespace plat::ui

#include "moc_MdiChildWindow.cpp"
