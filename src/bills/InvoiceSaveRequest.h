#pragma once
// Turning what the invoice dialog shows into one request of the save engine,
// and sending it. A new invoice sends its insert lists with its staged
// attachments; a saved invoice sends only the columns that differ from the row
// loaded when the dialog opened, and nothing at all when none differs. Library
// code: runs on the dialog's save worker with values read on the window thread.
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "bills/BillSaveRequest.h"
#include "bills/DocumentInput.h"
#include "records/SaveRequestBuilder.h"

namespace bills {

// What the invoice dialog shows of one ss_invoicebill row: the shared
// document values and the invoice's own.
struct InvoiceInput : DocumentInput {
  QString categoryName;  // fplb_name
  QString number;        // fplb_no

  // Of a loaded row only.
  double settled = 0;  // yj_amt
};

// The current row of a table with the columns of the invoice list (InvoiceListFields).
InvoiceInput InvoiceInputFromRow(plat::db::MemTable& table);

// The insert column list and values of a new invoice (without billcode and invoicebillid).
InsertLists InvoiceInsertLists(const InvoiceInput& invoice, int kind, const QString& operatorName);

// The SET list of a saved invoice: one pair per column that differs from
// `loaded`, in the fixed column order; a changed amount also rewrites the
// unsettled amount, the capital text and the digit columns. Empty when nothing differs.
QString InvoiceSetList(const InvoiceInput& invoice, const InvoiceInput& loaded);

struct InvoiceSave {
  int editMode = 0;  // 0 new invoice, else saved invoice `invoiceId`
  int kind = 0;      // 0 issued, 1 received
  int invoiceId = 0;
  InvoiceInput invoice;
  InvoiceInput loaded;
  QString operatorName;
  QList<records::SaveAttachment> attachments;  // staged for a new invoice
  QDate codeDay;                               // the day a made code is of; invalid: the day of the save
};

// The request of a save, or an empty object for an edit with nothing to send.
QJsonObject BuildInvoiceRequest(const InvoiceSave& save);

struct InvoiceSaveResult {
  QString reply;      // "" saved, "no" nothing to save, else the message
  int invoiceId = 0;  // the new key after a new invoice was saved
  QString billCode;   // the code a new invoice was stored under
};

// Sends the request to the save engine. A saved invoice that is no longer
// normal answers kBillStateChangedText without a request; one that a bill has
// settled part of since the dialog opened is refused with the same text by the
// engine, inside its transaction; any failure answers the engine's message or
// "保存失败！".
InvoiceSaveResult SaveInvoiceBill(const InvoiceSave& save);

}  // namespace bills
