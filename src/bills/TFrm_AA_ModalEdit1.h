#pragma once
// The modal window of one saved bill: for change (修改单据) or only for
// reading (单据明细). The opener sets SaleId, SaleType and ViewOnly, runs it
// and reads BillSaved afterwards (1 once a save succeeded).
#include <QDialog>

#include "platform/ui/WorkerHost.h"

namespace bills {

class TFrm_SS_SaleInfo1;

class TFrm_AA_ModalEdit1 : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_AA_ModalEdit1(QWidget* owner = nullptr);

  int SaleId = 0;
  int BillSaved = 0;
  int SaleType = 0;
  int ViewOnly = 0;
  TFrm_SS_SaleInfo1* BillFrame = nullptr;

  // Builds the frame and starts its loading; exec() calls it through showEvent.
  void FormShow();

  // Runs the window modally over `owner` and returns its BillSaved; the window is released afterwards.
  static int OpenBill(QWidget* owner, int saleId, int saleType, int viewOnly);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool m_shown = false;
};

}  // namespace bills
