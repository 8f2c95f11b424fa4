/*
 * Fills a BillInput from the table's current row, shared document values first and then the bill's
 * own columns.
 */
#include "bills/BillInput.h"

#include "bills/DocumentValues.h"
#include "platform/dataset/MemTable.h"

namespace bills {

BillInput BillInputFromRow(plat::db::MemTable& table) {
  BillInput bill;
  // Has to run before the company name is chosen, as the fallback reads storedCompanyName from
  // `bill`.
  ReadDocumentRow(table, bill);
  bill.refund = RowInt(table, "useflag") != 0;
  // Only a missing column or a NULL falls back to the stored name; an empty but non-NULL
  // by_companyname is taken as it is.
  bill.companyName = table.FindField(QStringLiteral("by_companyname")) != nullptr &&
                             !table.FieldByName(QStringLiteral("by_companyname")).IsNull()
                         ? RowText(table, "by_companyname")
                         : bill.storedCompanyName;
  bill.categoryName = RowText(table, "jsfs_name");
  bill.accountName = RowText(table, "jszh_name");
  bill.summary = RowText(table, "m_summary");
  bill.itemName = RowText(table, "ywxm_name");
  bill.invoiceId = RowInt(table, "invoicebillid");
  bill.invoiceCode = RowText(table, "by_fp_billcode");
  bill.capitalText = RowText(table, "cnamt");
  bill.printCount = RowInt(table, "printqty");
  return bill;
}

}  // namespace bills
