#pragma once
// Opening the bill or invoice behind a statistics row for reading, in the
// windows of the bill and invoice parts (through the form registry). Main thread.
class QWidget;

namespace reports {

// False when the bill window is not part of this build (a message says so).
bool OpenBillForReading(QWidget* owner, int saleId, int billType);
bool OpenInvoiceForReading(QWidget* owner, int invoiceId, int billType);

}  // namespace reports
