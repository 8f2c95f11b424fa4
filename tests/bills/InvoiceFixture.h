#pragma once
// The bill test's program folder with a few invoices besides its bills:
//   1 KP-001 issued 1000.00 today, 甲公司, 专用发票 NO-8801
//   2 KP-002 issued 300.00 yesterday, voided
//   3 SP-001 received 200.00 today, 甲公司
// and helpers that drive the invoice dialog and read settled amounts.
#include <memory>

class QWidget;

#include "BillFixture.h"

namespace bills {
class TFrm_SS_InvoiceInfo1;
}

namespace billtest {

// With BILL_SCREENSHOTS set to a folder, the window is grabbed there as a PNG
// (resized to a list window's size when `resize` is set).
void Shot(QWidget* window, const char* name, bool resize);

class InvoiceTest : public BillTest {
 protected:
  void SetUp() override;

  // A dialog prepared as its opener sets it, with its first load done.
  std::unique_ptr<bills::TFrm_SS_InvoiceInfo1> OpenInvoice(int id, int editMode, int viewOnly, int kind);
  // Presses 保存 and waits for the save to end.
  static void Save(bills::TFrm_SS_InvoiceInfo1* dialog);
  // "yj_amt|wj_amt|tk_amt" of an invoice, two decimals each.
  QString Settled(int invoiceId);
};

}  // namespace billtest
