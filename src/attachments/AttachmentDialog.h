#pragma once
// What every attachment window shares: a modal dialog that keeps itself
// alive while its workers run, sizes itself to three quarters of the work
// area when first shown, never gets smaller than 835 × 500, closes on Esc,
// and hands worker steps to the GUI thread only while it is still open.
#include <QDialog>
#include <functional>

#include "platform/ui/WorkerHost.h"

namespace attachments {

class AttachmentDialog : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit AttachmentDialog(QWidget* owner);

  // Starts one worker running `body`.
  void StartWorker(const std::function<void()>& body);
  // From a worker: runs `step` on the GUI thread and waits; skipped once the
  // window was closed and released.
  void RunStep(const std::function<void()>& step);
  // The wait overlay over this window; GUI thread.
  void ShowOverlay(bool show, const QString& text);

 protected:
  // Runs once, at the first showing, after the window got its size.
  virtual void FormShow() {}
  void showEvent(QShowEvent* event) override;
  // Closing is held off while a worker that must not stop half-way runs.
  void done(int result) override;

 private:
  bool m_shown = false;
};

// Runs a modal attachment window to its end and releases it afterwards.
int RunAttachmentDialog(AttachmentDialog* dialog);

}  // namespace attachments
