#include "attachments/AttachmentDialog.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/RunModal.h"
#include "platform/ui/Synchronize.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "platform/ui/WindowGuard.h"

namespace attachments {

AttachmentDialog::AttachmentDialog(QWidget* owner) : QDialog(owner) {
  setMinimumSize(835, 500);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
}

void AttachmentDialog::StartWorker(const std::function<void()>& body) {
  plat::ui::TMyAnonymousProcedure(static_cast<plat::ui::WorkerHost*>(this), body).Start();
}

void AttachmentDialog::RunStep(const std::function<void()>& step) {
  plat::ui::WindowGuard guard(this);
  plat::ui::SynchronizeCall([&] {
    if (guard.Alive()) step();
  });
}

void AttachmentDialog::ShowOverlay(bool show, const QString& text) { plat::ui::ShowWaitOverlay(this, show, text); }

void AttachmentDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    resize(area.width() / 4 * 3, area.height() / 4 * 3);
    move(area.center() - rect().center());
  }
  FormShow();
}

void AttachmentDialog::done(int result) {
  if (!CloseAllowed()) return;
  QDialog::done(result);
}

int RunAttachmentDialog(AttachmentDialog* dialog) {
  const int result = plat::ui::RunModal(dialog);
  plat::ui::ReleaseWindow(dialog);
  return result;
}

}  // namespace attachments
