/*
 * Carries the behaviour that the attachment windows inherit. The first showEvent sizes and centres
 * the window and then calls the virtual FormShow, so a subclass starts its work with the final
 * geometry. Work off the GUI thread goes through StartWorker, and WorkThenFinish keeps the closing
 * step running when the work fails. Ending the dialog passes through done, which can refuse.
 */
#include "attachments/AttachmentDialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "attachments/AttachmentStore.h"
#include "core/ErrorLog.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace attachments {

AttachmentDialog::AttachmentDialog(QWidget* owner) : QDialog(owner) {
  setMinimumSize(835, 500);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
}

void AttachmentDialog::StartWorker(plat::ui::WorkerBody body) {
  plat::ui::TMyAnonymousProcedure(this, std::move(body)).Start();
}

void AttachmentDialog::WorkThenFinish(const std::function<void()>& work,
                                      const std::function<void()>& finish) {
  // Work and finish have separate try blocks, so an error in the first cannot skip the second.
  // StepDropped is caught ahead of the general handler, which keeps closing the program out of the
  // error log.
  try {
    work();
  } catch (const plat::ui::StepDropped&) {
    // The program is closing; the finishing step below is dropped as well.
  } catch (...) {
    // The finishing step still runs, so the window is never left busy.
    core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
  }
  try {
    finish();
  } catch (const plat::ui::StepDropped&) {
    // The program is closing: nothing is left to show.
  } catch (...) {
    core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
  }
}

void AttachmentDialog::ShowOverlay(bool show, const QString& text) {
  plat::ui::ShowWaitOverlay(this, show, text);
}

QVBoxLayout* AttachmentDialog::MakeColumn() {
  // Constructing the layout with the window installs it there; Qt accepts one layout per widget,
  // so call this once.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

QToolBar* AttachmentDialog::MakeToolBar(const QString& name) {
  auto* bar = new QToolBar(this);
  bar->setObjectName(name);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  return bar;
}

QAction* AttachmentDialog::AddTool(QToolBar* bar, const char* name, const QString& text,
                                   QStyle::StandardPixmap icon) {
  QAction* action = bar->addAction(style()->standardIcon(icon), text);
  action->setObjectName(QLatin1String(name));
  return action;
}

// Call this after the other AddTool calls, because a button added later would stand behind the
// exit button.
QAction* AttachmentDialog::AddExitTool(QToolBar* bar, QVBoxLayout* column) {
  bar->addSeparator();
  QAction* exit = AddTool(bar, "ToolButton4", QStringLiteral("    退出    "), QStyle::SP_DialogCloseButton);
  column->addWidget(bar);
  return exit;
}

QTextEdit* AttachmentDialog::MakeDetailsPane() {
  auto* pane = new QTextEdit(this);
  pane->setObjectName(QStringLiteral("RichEdit1"));
  pane->setReadOnly(true);
  pane->setFixedWidth(265);
  return pane;
}

void AttachmentDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window hidden and shown again keeps the size and place the user gave it, and FormShow does
  // not run twice.
  if (m_shown) return;
  m_shown = true;
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    // Divides before multiplying: a width of 1366 gives 341 * 3 = 1023. On a small screen the
    // minimum size wins, so 1024 / 4 * 3 = 768 becomes 835.
    resize(area.width() / 4 * 3, area.height() / 4 * 3);
    // Has to follow the resize, since rect() supplies the size being centred.
    move(area.center() - rect().center());
  }
  FormShow();
}

// QDialog's accept and reject both end here, so this one test also covers Esc and the close box.
void AttachmentDialog::done(int result) {
  if (!CloseAllowed()) return;
  QDialog::done(result);
}

int RunAttachmentDialog(AttachmentDialog* dialog) {
  // The result is taken before the release, after which the dialog pointer must not be used.
  const int result = plat::ui::RunModal(dialog);
  plat::ui::ReleaseWindow(dialog);
  return result;
}

}  // namespace attachments

#include "moc_AttachmentDialog.cpp"
