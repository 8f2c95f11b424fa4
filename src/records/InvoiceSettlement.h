#pragma once
// Settled, unsettled and refunded amounts of an invoice, recomputed from the
// valid bills linked to it.
#include <QString>

namespace plat::db {
class Connection;
}

namespace records {

// Error-log code of a failed recompute.
inline const QString kErrorCodeInvoiceSettlement = QStringLiteral("B_10000");

// Recomputes the invoice that bill `saleid` is linked to (ss_sale.invoicebillid),
// as the caller's transaction sees it: yj_amt = sum of t_amt of the linked bills
// with billstate 0 (refunds, which are negative, included), wj_amt = the
// invoice's t_amt - yj_amt, tk_amt = minus the sum over those bills that are
// refunds (useflag 1). The three figures are rounded to cents before they are
// written. Nothing happens for a bill that does not exist, is linked to no
// invoice, or to an invoice that does not exist. The bill row must still exist:
// to delete a bill, void it, recompute, then delete. Runs on the caller's
// connection and transaction; a failure writes one "B_10000" line and is raised
// again, so the caller's save or status change fails and rolls back.
void RecalcInvoiceAmounts(int saleid, plat::db::Connection& connection);

}  // namespace records
