#pragma once
// Voiding, restoring and deleting one stored bill (ss_sale) or invoice
// (ss_invoicebill). Each call is one unit of work on a private connection of
// the data database: inside one write transaction it checks that the document
// still has the state the operation expects (and that no bill refers to an
// invoice that is to be voided or deleted), changes the row, brings the
// settled amounts of the invoice a bill is linked to up to date, appends the
// operation-log row and commits. Library code, called from a worker thread.
#include <QString>

namespace bills {

// The document kind, also the logflag of the operation-log row.
enum DocumentKind : int { kDocumentBill = 0, kDocumentInvoice = 1 };

// The operation of the list's command.
enum BillOperation : int { kOperationVoid = 0, kOperationUnvoid = 1, kOperationDelete = 2 };

// Result: "" once the change is committed; otherwise the sentence for the
// operator and nothing changed:
//   "单据状态已改变或已删除！" / "单据已作废或已删除！" the document is not in the
//   state the operation needs (or is gone);
//   "单据已被【<code>】引用，请先删除！" a bill refers to the invoice;
//   "作废失败！" / "反作废失败！" / "删除失败！" any failure, written to the
//   error log with the code "B_10014".
QString ChangeBillState(int kind, int operation, int id);

// The failure text of an operation ("作废失败！" ...).
QString BillOperationFailureText(int operation);

}  // namespace bills
