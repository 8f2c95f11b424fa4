#pragma once
// What every attachment window shares: a modal dialog that keeps itself
// alive while its workers run, sizes itself to three quarters of the work
// area when first shown, never gets smaller than 835 × 500, closes on Esc,
// and hands worker steps to the GUI thread only while it is still open.
#include <QDialog>
#include <QStyle>
#include <functional>

#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerBody.h"
#include "platform/ui/WorkerHost.h"

class QAction;
class QTextEdit;
class QToolBar;
class QVBoxLayout;

namespace attachments {

class AttachmentDialog : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit AttachmentDialog(QWidget* owner);

  // Starts one worker running `body`; its steps come back through the HandBack
  // it is given, and are skipped once the window was closed and released.
  void StartWorker(plat::ui::WorkerBody body);
  // From a worker: runs `work`, then `finish`, each with whatever it throws
  // swallowed, so that `finish` (which takes the overlay down and reports the
  // end) runs even when the work failed half-way.
  static void WorkThenFinish(const std::function<void()>& work, const std::function<void()>& finish);
  // The wait overlay over this window; GUI thread.
  void ShowOverlay(bool show, const QString& text);

 protected:
  // The pieces the viewers and the list are built of: the window's column
  // (no margins, no spacing); a tool bar named `name` whose buttons show their
  // text under the icon; a named button on it with a standard icon; the
  // read-only details pane "RichEdit1", 265 wide.
  QVBoxLayout* MakeColumn();
  QToolBar* MakeToolBar(const QString& name);
  QAction* AddTool(QToolBar* bar, const char* name, const QString& text, QStyle::StandardPixmap icon);
  QTextEdit* MakeDetailsPane();
  // Ends the tool bar with a separator and "退出" ("ToolButton4") and puts
  // the bar into the window's column; the caller connects the button.
  QAction* AddExitTool(QToolBar* bar, QVBoxLayout* column);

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
