#include "bills/TFrm_AA_ModalAdd1.h"

#include <QCloseEvent>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "bills/TFrm_SS_SaleInfo1.h"
#include "shell/ShellGlobals.h"
#include "ui/common/MessageSteps.h"

namespace bills {

TFrm_AA_ModalAdd1::TFrm_AA_ModalAdd1(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frm_AA_ModalAdd1"));
  setWindowTitle(QStringLiteral("新增单据"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  RefuseCloseWhileBusy = true;
  // As low as the command bar and a few rows of fields: a taller least height
  // than the tab area has on a small screen would push the buttons under its
  // lower edge, where the fields scroll instead.
  setMinimumSize(835, TFrm_SS_SaleInfo1::kCommandBarHeight + 180);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Pop_CopyData = new QMenu(this);
  Pop_CopyData->setObjectName(QStringLiteral("Pop_CopyData"));
  QAction* n1 = Pop_CopyData->addAction(QStringLiteral("复制单据"));
  n1->setObjectName(QStringLiteral("N1"));
  connect(n1, &QAction::triggered, this, &TFrm_AA_ModalAdd1::N1Click);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);

  m_type = shell::NewBillType;
  if (m_type != 0 && m_type != 1) return;
  setWindowTitle(m_type == 1 ? QStringLiteral("支出开单") : QStringLiteral("收入开单"));
  BillFrame = new TFrm_SS_SaleInfo1(this, this);
  layout->addWidget(BillFrame);
  BillFrame->EditMode = 0;
  BillFrame->SaleId = 0;
  BillFrame->SaleType = m_type;
}

void TFrm_AA_ModalAdd1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_shown || BillFrame == nullptr) return;
  m_shown = true;
  BillFrame->PrepareBillFrame();
  BillFrame->StartLabelCaptions();
}

void TFrm_AA_ModalAdd1::N1Click() {
  if (BillFrame != nullptr && (shell::NewBillType == 0 || shell::NewBillType == 1))
    BillFrame->PrepareBillFrame();
}

void TFrm_AA_ModalAdd1::closeEvent(QCloseEvent* event) {
  // A bill being saved is never cut off half-way.
  if (!CloseAllowed()) {
    event->ignore();
    QTimer::singleShot(50, this, &QWidget::close);
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace bills

#include "moc_TFrm_AA_ModalAdd1.cpp"
