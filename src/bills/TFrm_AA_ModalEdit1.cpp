/*
 * Shows one saved bill in a modal dialog and reports whether it was saved. OpenBill hands over the
 * bill's id, type and view flag before the window runs, because the first show builds the bill
 * frame from them. On closing, the frame's BillSaved is copied into the window, where OpenBill
 * reads it.
 */
#include "bills/TFrm_AA_ModalEdit1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "bills/TFrm_SS_SaleInfo1.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"

namespace bills {

TFrm_AA_ModalEdit1::TFrm_AA_ModalEdit1(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_AA_ModalEdit1"));
  setWindowTitle(QStringLiteral("修改单据"));
  RefuseCloseWhileBusy = true;
  setMinimumSize(835, 500);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  BillSaved = 0;
}

void TFrm_AA_ModalEdit1::FormShow() {
  // A later show must not build a second frame.
  if (m_shown) return;
  m_shown = true;
  if (SaleType == 0 || SaleType == 1) {
    BillFrame = new TFrm_SS_SaleInfo1(this, this);
    layout()->addWidget(BillFrame);
    BillFrame->EditMode = 1;
    BillFrame->SaleId = SaleId;
    BillFrame->SaleType = SaleType;
    BillFrame->ViewOnly = ViewOnly;
    BillFrame->PrepareBillFrame();
    BillFrame->StartLabelCaptions();
  }
  setWindowTitle(ViewOnly != 0 ? QStringLiteral("单据明细") : QStringLiteral("修改单据"));
  // Three quarters of the screen's work area, at least 835 x 500 and the
  // whole bill, never more than the work area; a smaller window scrolls.
  QSize want(835, 500);
  if (BillFrame != nullptr) {
    want = want.expandedTo(TFrm_SS_SaleInfo1::kFieldsFullSize +
                           QSize(8, 8 + TFrm_SS_SaleInfo1::kCommandBarHeight));
  }
  const QScreen* screen =
      parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    // The division comes first, so a width of 1366 gives 341 * 3 = 1023. The minimum size is
    // applied last and wins over the bound.
    want = want.expandedTo(QSize(area.width() / 4 * 3, area.height() / 4 * 3))
               .boundedTo(area.size())
               .expandedTo(minimumSize());
  }
  resize(want);
}

void TFrm_AA_ModalEdit1::showEvent(QShowEvent* event) {
  // QDialog::showEvent places the dialog by its current size, so the resize must come first.
  FormShow();
  QDialog::showEvent(event);
}

void TFrm_AA_ModalEdit1::done(int result) {
  if (BillFrame != nullptr) BillSaved = BillFrame->BillSaved;
  if (!CloseAllowed()) {
    // A save still running is never cut off: the window closes when it has ended.
    QTimer::singleShot(50, this, [this, result] { done(result); });
    return;
  }
  // Read again, so that a save which ended during the wait counts.
  if (BillFrame != nullptr) BillSaved = BillFrame->BillSaved;
  QDialog::done(result);
}

void TFrm_AA_ModalEdit1::closeEvent(QCloseEvent* event) {
  if (BillFrame != nullptr) BillSaved = BillFrame->BillSaved;
  QDialog::closeEvent(event);
}

int TFrm_AA_ModalEdit1::OpenBill(QWidget* owner, int saleId, int saleType, int viewOnly) {
  auto* window = new TFrm_AA_ModalEdit1(owner);
  window->SaleId = saleId;
  window->SaleType = saleType;
  window->ViewOnly = viewOnly;
  plat::ui::RunModal(window);
  // Must be read before the window is released.
  const int saved = window->BillSaved;
  plat::ui::ReleaseWindow(window);
  return saved;
}

}  // namespace bills

#include "moc_TFrm_AA_ModalEdit1.cpp"
