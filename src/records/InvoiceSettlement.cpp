/*
 * Goes from a bill to its invoice, sums the linked bills twice and writes three derived figures
 * back to the invoice row. The figures are computed afresh, not adjusted, so a repeated call gives
 * the same result. The bill must already hold its new amount, state and link when this runs, and
 * only the invoice it then names is updated.
 */
#include "records/InvoiceSettlement.h"

#include "core/ErrorLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtl/Delphi.h"

namespace records {
namespace {

// The condition becomes part of the SQL text, so it must be a fixed fragment. The query is closed
// first because one object serves both sums.
double SumOfBills(plat::db::Query& query, const QString& condition, int invoiceId) {
  query.Close();
  query.SetSQL(QStringLiteral("select sum(t_amt) as by_t_amt from ss_sale where ") + condition +
               QStringLiteral(" and invoicebillid=?"));
  query.Bind(1, invoiceId);
  query.Open();
  return query.FieldByName(QStringLiteral("by_t_amt")).AsFloat();
}

}  // namespace

void RecalcInvoiceAmounts(int saleid, plat::db::Connection& connection) {
  plat::db::Query bill(connection);
  plat::db::Query invoice(connection);
  plat::db::Query sums(connection);
  plat::db::Query update(connection);
  try {
    bill.SetSQL(QStringLiteral("select invoicebillid from ss_sale where saleid=?"));
    bill.Bind(1, saleid);
    bill.Open();
    if (bill.Data().IsEmpty()) return;
    const int invoiceId = bill.FieldByName(QStringLiteral("invoicebillid")).AsInteger();

    invoice.SetSQL(QStringLiteral("select invoicebillid,t_amt from ss_invoicebill where invoicebillid=?"));
    invoice.Bind(1, invoiceId);
    invoice.Open();
    if (invoice.Data().IsEmpty()) return;
    const double invoiceAmount = invoice.FieldByName(QStringLiteral("t_amt")).AsFloat();

    // With an invoice of 1000 and valid bills of 600, 500 and a refund of -100, settled is 1000
    // and refunds -100: stored are 1000 settled, 0 open and 100 refunded.
    const double settled = SumOfBills(sums, QStringLiteral("billstate=0"), invoiceId);
    const double refunds = SumOfBills(sums, QStringLiteral("useflag=1 and billstate=0"), invoiceId);

    // Sums of doubles leave residues (0.3 - 3 x 0.1 = -5.55E-17); the stored
    // figures are whole cents so that a settled invoice shows exactly 0 open.
    update.SetSQL(
        QStringLiteral("update ss_invoicebill set yj_amt=?,wj_amt=?,tk_amt=? where invoicebillid=?"));
    update.Bind(1, plat::rtl::RoundToCents(settled));
    update.Bind(2, plat::rtl::RoundToCents(invoiceAmount - settled));
    update.Bind(3, plat::rtl::RoundToCents(0 - refunds));
    update.Bind(4, invoiceId);
    update.ExecSQL();
  } catch (const std::exception& e) {
    core::WriteErrorLog(kErrorCodeInvoiceSettlement, core::ExceptionText(e));
    throw;
  }
}

}  // namespace records
