/*
 * Runs a small modal dialog that picks one value for a batch update. Pick creates it, sets
 * PatchMode and reads the result fields after the modal run. On the first show, FormShow either
 * fills a fixed pair of flag values for a negative mode or starts a worker that loads a dictionary
 * table. That worker queries into FDM_Master1 and has the combo box filled by a synchronous step,
 * so worker and window use the table in turn. PatchConfirmed becomes 1 only through 确定 with an
 * item selected.
 */
#include "basedata/TFrm_AA_PatchEdit1.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace basedata {

TFrm_AA_PatchEdit1::TFrm_AA_PatchEdit1(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_AA_PatchEdit1"));
  setWindowTitle(QStringLiteral("批量更新"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(352, 165);
  RefuseCloseWhileBusy = true;

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setGeometry(8, 8, 336, 96);
  Label4 = new QLabel(QStringLiteral("名称："), Panel1);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(14, 12, 308, 20);
  BoxGoodsFlag = new QComboBox(Panel1);
  BoxGoodsFlag->setObjectName(QStringLiteral("BoxGoodsFlag"));
  BoxGoodsFlag->setEditable(false);
  BoxGoodsFlag->setMaxVisibleItems(20);
  BoxGoodsFlag->setGeometry(14, 44, 308, 26);
  BoxGoodsFlag->installEventFilter(this);

  BitBtn2 = new QPushButton(QStringLiteral("确定(&O)"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(150, 118, 90, 36);
  BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setGeometry(254, 118, 90, 36);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

void TFrm_AA_PatchEdit1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can receive further show events, and filling the box again would discard the
  // operator's selection.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

void TFrm_AA_PatchEdit1::FormShow() {
  if (PatchMode < 0) {
    BoxGoodsFlag->clear();
    if (PatchMode == -11 || PatchMode == -10) {
      BoxGoodsFlag->addItem(QStringLiteral("启用"), 0);
      BoxGoodsFlag->addItem(QStringLiteral("停用"), 1);
    } else if (PatchMode == -13 || PatchMode == -12) {
      BoxGoodsFlag->addItem(QStringLiteral("否"), 0);
      BoxGoodsFlag->addItem(QStringLiteral("是"), 1);
    }
    switch (PatchMode) {
      case -11:
        Label4->setText(QStringLiteral("更新往来单位停用标志为："));
        break;
      case -10:
        Label4->setText(QStringLiteral("更新产品停用标志为："));
        break;
      case -12:
        Label4->setText(QStringLiteral("更新往来单位客户标志为："));
        break;
      case -13:
        Label4->setText(QStringLiteral("更新往来单位厂商标志为："));
        break;
      default:
        break;
    }
    // The known flag modes have two items, so index 1 (停用 or 是) is preselected. Any other negative
    // mode leaves the box empty, and index -1 makes 确定 close without a choice.
    BoxGoodsFlag->setCurrentIndex(BoxGoodsFlag->count() > 1 ? 1 : -1);
    return;
  }
  if (PatchMode == 2) {
    SourceTable = QStringLiteral("aa_unit");
    SourceKeyField = QStringLiteral("unitid");
    TargetNameField = QStringLiteral("unit_name");
    Label4->setText(QStringLiteral("更新产品单位为："));
  }
  SourceFilter = QStringLiteral("useflag=0");
  // A list mode without a source table offers nothing.
  if (SourceTable.isEmpty()) return;
  StartLoadList();
}

void TFrm_AA_PatchEdit1::StartLoadList() {
  m_loadTable = SourceTable;
  m_loadKey = SourceKeyField;
  m_loadFilter = SourceFilter;
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_PatchEdit1::LoadListThread).Start();
}

void TFrm_AA_PatchEdit1::LoadListThread() {
  using plat::ui::TMySyncProcedure;
  using plat::ui::TMySyncProcedure2;
  TMySyncProcedure2<bool, QString>(this, &TFrm_AA_PatchEdit1::ShowWaitOverlay, true, core::WaitTextLoading)
      .Sync();
  try {
    QueryList();
    // The combo box may only be touched on the window's thread, so the filling is handed over; the
    // worker waits for it before lifting the overlay.
    TMySyncProcedure(this, &TFrm_AA_PatchEdit1::FillValueList).Sync();
  } catch (...) {
    // The query logged its failure; the list keeps only the empty entry.
  }
  // Also reached after a failed load, because the catch above ends normally; otherwise the overlay
  // would stay up.
  TMySyncProcedure2<bool, QString>(this, &TFrm_AA_PatchEdit1::ShowWaitOverlay, false, QString()).Sync();
}

void TFrm_AA_PatchEdit1::QueryList() {
  // In mode 2 this reads name and unitid from aa_unit where useflag=0, sorted by name.
  core::OpenQueryToMemTable(&FDM_Master1, m_loadTable, QStringLiteral("name,") + m_loadKey,
                            QStringLiteral(" name asc"), m_loadKey, m_loadFilter);
}

void TFrm_AA_PatchEdit1::FillValueList() {
  BoxGoodsFlag->clear();
  // The empty entry is a real choice: confirming it returns 0 with an empty text, whereas index -1
  // confirms nothing.
  BoxGoodsFlag->addItem(QString(), 0);
  if (!FDM_Master1.Active()) {
    // A failed load: only the empty entry, and nothing selected, so that
    // 确定 chooses nothing.
    BoxGoodsFlag->setCurrentIndex(-1);
    return;
  }
  const int name = FDM_Master1.FieldIndex(QStringLiteral("name"));
  const int key = FDM_Master1.FieldIndex(m_loadKey);
  for (int r = 0; r < FDM_Master1.RecordCount(); ++r) {
    BoxGoodsFlag->addItem(FDM_Master1.Value(r, name).toString(), FDM_Master1.Value(r, key).toInt());
  }
  // The box holds its own copies of names and keys by now, so the table is no longer needed.
  FDM_Master1.Close();
  BoxGoodsFlag->setCurrentIndex(0);
}

void TFrm_AA_PatchEdit1::ShowWaitOverlay(bool show, QString text) {
  plat::ui::ShowWaitOverlay(this, show, text);
}

void TFrm_AA_PatchEdit1::BitBtn2Click() {
  // Nothing selected (an empty list): nothing is chosen, as with 退出.
  if (BoxGoodsFlag->currentIndex() < 0) {
    close();
    return;
  }
  // The results are set before close(), because Pick reads them as soon as the modal run ends.
  PickedValueId = BoxGoodsFlag->currentData().toInt();
  PickedValueText = BoxGoodsFlag->currentText();
  PatchConfirmed = 1;
  close();
}

bool TFrm_AA_PatchEdit1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == BoxGoodsFlag && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) BitBtn2->setFocus();
  }
  return QDialog::eventFilter(watched, event);
}

// Esc, the title bar's close button and close() all arrive here, since QDialog's close event calls
// reject() on a visible dialog. When CloseAllowed refuses, the dialog stays open.
void TFrm_AA_PatchEdit1::reject() {
  if (!CloseAllowed()) return;
  QDialog::reject();
}

bool TFrm_AA_PatchEdit1::Pick(QWidget* owner, int mode, Choice* choice) {
  auto* picker = new TFrm_AA_PatchEdit1(owner);
  picker->PatchMode = mode;
  plat::ui::RunModal(picker);
  // The results are copied out before ReleaseWindow gives the picker up. Without a confirmation
  // the caller's choice is left untouched.
  const bool confirmed = picker->PatchConfirmed == 1;
  if (confirmed && choice != nullptr) {
    choice->valueId = picker->PickedValueId;
    choice->valueText = picker->PickedValueText;
    choice->targetNameField = picker->TargetNameField;
  }
  plat::ui::ReleaseWindow(picker);
  return confirmed;
}

}  // namespace basedata

#include "moc_TFrm_AA_PatchEdit1.cpp"
