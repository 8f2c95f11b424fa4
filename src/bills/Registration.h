#pragma once
// The windows of the bills part that the main window opens.
namespace bills {

// Registers the new-bill window (收入开单, 支出开单), the bill query
// (收入查询, 支出查询) and the modal bill window used by the drill-down
// reports ("TFrm_AA_ModalEdit1" with the members SaleId, SaleType, ViewOnly).
void RegisterWindows();

}  // namespace bills
