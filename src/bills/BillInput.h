#pragma once
// What the bill entry frame shows of one ss_sale row: the shared document
// values and the bill's own.
#include "bills/DocumentInput.h"

namespace bills {

struct BillInput : DocumentInput {
  bool refund = false;   // useflag
  QString categoryName;  // jsfs_name
  QString accountName;   // jszh_name
  QString summary;       // m_summary
  QString itemName;      // ywxm_name
  int invoiceId = 0;     // invoicebillid
  QString invoiceCode;   // the linked invoice's code, shown only

  // Of a loaded row only.
  QString capitalText;  // cnamt as stored
  int printCount = 0;   // printqty
};

// The current row of a table with the columns of the bill list (SaleListFields):
// the counterparty shown by its current name (by_companyname, else the stored
// name), the linked invoice by its code.
BillInput BillInputFromRow(plat::db::MemTable& table);

}  // namespace bills
