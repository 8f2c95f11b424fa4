#pragma once
// The checks of the invoice dialog's save button: the operator's right, then
// the counterparty, the amount's sign and the invoice category. Messages name
// each field by the current caption of its label without the closing "：".
#include <QString>

namespace bills {

// Right code and refusal text of 保存: new (editMode 0) or saved invoice,
// issued (kind 0) or received (any other kind).
QString InvoiceSaveRightCode(int editMode, int kind);
QString InvoiceSaveRefusalText(int editMode, int kind);

struct InvoiceCheck {
  QString companyText;
  double amount = 0;
  bool allowNegative = false;
  QString categoryText;
  QString companyCaption;   // current caption of the counterparty label
  QString amountCaption;    // of the amount label
  QString categoryCaption;  // of the invoice-category label
};

// The first failing check's message, or the empty text when the invoice may
// be saved. Texts are compared as they stand: blanks are not empty.
QString ValidateInvoiceBill(const InvoiceCheck& check);

}  // namespace bills
