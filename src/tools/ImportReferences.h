#pragma once
// Turning the names and codes in a bill row into keys: a counterparty by its
// name (created when no counterparty in use carries it) and an invoice by its
// code. Runs on the import worker; every query opens its own connection.
#include <QString>

#include "tools/ImportContext.h"

namespace tools {

// The failures of a look-up that could not run; the row that asked fails with them.
inline const QString kCompanyLookupFailed = QStringLiteral("往来单位查询失败！");
inline const QString kInvoiceLookupFailed = QStringLiteral("关联发票查询失败！");

enum ImportReferenceKind : int {
  kReferenceCompanyByName = 0,
  kReferenceInvoiceByCode = 1,
};

// Company: the lowest companyid of a counterparty in use (useflag 0) named
// `text`; when there is none a new counterparty is created (pinyin initials,
// today's startdate, updatetime now, the run's operator, a code of numbering
// rule 2) and its key returned; 0 when the creation fails. Invoice: the lowest
// invoicebillid among the invoices whose code is `text`, 0 when none; nothing
// is created. Any other kind: 0 without a query. The text is used as given.
// Raises kCompanyLookupFailed / kInvoiceLookupFailed (DbError) when the
// look-up query fails, so nothing is created then, and raises when the
// created row cannot be read back.
int LookupImportReference(ImportContext& context, int kind, const QString& text);

}  // namespace tools
