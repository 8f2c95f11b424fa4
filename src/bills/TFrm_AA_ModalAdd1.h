#pragma once
// The new-bill tab window (收入开单 / 支出开单): bills are entered one after
// another in its bill frame. Its hidden menu item "复制单据" lets the main
// window make an open window copy the bill the bill query chose.
#include <QWidget>

#include "platform/ui/WorkerHost.h"

class QMenu;

namespace bills {

class TFrm_SS_SaleInfo1;

class TFrm_AA_ModalAdd1 : public QWidget, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  // Takes the bill type from shell::NewBillType.
  explicit TFrm_AA_ModalAdd1(QWidget* owner = nullptr);

  TFrm_SS_SaleInfo1* BillFrame = nullptr;
  QMenu* Pop_CopyData;

  void N1Click();  // 复制单据

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int m_type = -1;
  bool m_shown = false;
};

}  // namespace bills
