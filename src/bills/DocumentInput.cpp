/*
 * Copies the current row of a memory table into a DocumentInput, one column at a time, for callers
 * that need the document as it was stored.
 */
#include "bills/DocumentInput.h"

#include "bills/DocumentValues.h"

namespace bills {

void ReadDocumentRow(plat::db::MemTable& table, DocumentInput& document) {
  document.storedBillDate = RowText(table, "billdate");
  document.storedActDate = RowText(table, "actdate");
  // Parsed from the text read just above, so the raw strings must be filled first; both forms are
  // kept.
  document.billDate = StoredDate(document.storedBillDate);
  document.actDate = StoredDate(document.storedActDate);
  document.billCode = RowText(table, "billcode");
  document.storedCompanyName = RowText(table, "company_name");
  document.companyId = RowInt(table, "companyid");
  document.handlerName = RowText(table, "jbr_name");
  document.remark = RowText(table, "m_remark");
  document.departmentName = RowText(table, "department_name");
  document.amount = RowFloat(table, "t_amt");
  document.operatorName = RowText(table, "op_name");
  document.billState = RowInt(table, "billstate");
}

}  // namespace bills
