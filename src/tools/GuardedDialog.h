#pragma once
// The base of the tools' modal dialogs that run their work on workers: Esc,
// the close box and reject() are refused while a worker that must not stop
// half-way runs or while the dialog says it is busy. A dialog hooks in what
// it does on the way out through Rejecting() and Closing().
#include <QDialog>
#include <QSize>
#include <QString>

#include "platform/ui/WorkerHost.h"

class QCloseEvent;
class QPushButton;

namespace tools {

class GuardedDialog : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  // The flags of a small dialog of fixed size with only a close box.
  static constexpr Qt::WindowFlags kFixedSizeFlags =
      Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

  explicit GuardedDialog(QWidget* owner, Qt::WindowFlags flags = {});

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

  // True while the dialog's own work keeps it open, besides a running worker.
  virtual bool HoldsOpen() const { return false; }
  // Run just before the dialog leaves by reject() or by a close event.
  virtual void Rejecting() {}
  virtual void Closing() {}

 private:
  bool MayClose() const { return !HoldsOpen() && CloseAllowed(); }
};

// A button of a tools dialog: named `name`, never pressed by Enter, of the
// given fixed size when one is given (else the caller places it).
QPushButton* DialogButton(QWidget* parent, const QString& name, const QString& text, QSize fixedSize = {});

}  // namespace tools
