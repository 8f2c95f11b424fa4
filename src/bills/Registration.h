#pragma once
// The windows of the bills part that the main window opens.
namespace bills {

// Registers the new-bill window (收入开单, 支出开单), the bill query
// (收入查询, 支出查询) and the modal bill window used by the drill-down
// reports ("TFrm_AA_ModalEdit1" with the members SaleId, SaleType, ViewOnly),
// the invoice query (开票查询, 收票查询) and the invoice dialog (开票登记,
// 收票登记 and the ledger reports: "TFrm_SS_InvoiceInfo1" with the members
// InvoiceId, EditFlag, StateFlag and InvoiceMode).
void RegisterWindows();

}  // namespace bills
