#include "bills/BillInput.h"

#include "bills/DocumentValues.h"
#include "platform/dataset/MemTable.h"

namespace bills {

BillInput BillInputFromRow(plat::db::MemTable& table) {
  BillInput bill;
  bill.storedBillDate = RowText(table, "billdate");
  bill.storedActDate = RowText(table, "actdate");
  bill.billDate = StoredDate(bill.storedBillDate);
  bill.actDate = StoredDate(bill.storedActDate);
  bill.billCode = RowText(table, "billcode");
  bill.refund = RowInt(table, "useflag") != 0;
  bill.companyName = table.FindField(QStringLiteral("by_companyname")) != nullptr &&
                             !table.FieldByName(QStringLiteral("by_companyname")).IsNull()
                         ? RowText(table, "by_companyname")
                         : RowText(table, "company_name");
  bill.storedCompanyName = RowText(table, "company_name");
  bill.companyId = RowInt(table, "companyid");
  bill.categoryName = RowText(table, "jsfs_name");
  bill.accountName = RowText(table, "jszh_name");
  bill.handlerName = RowText(table, "jbr_name");
  bill.summary = RowText(table, "m_summary");
  bill.remark = RowText(table, "m_remark");
  bill.departmentName = RowText(table, "department_name");
  bill.itemName = RowText(table, "ywxm_name");
  bill.invoiceId = RowInt(table, "invoicebillid");
  bill.invoiceCode = RowText(table, "by_fp_billcode");
  bill.amount = RowFloat(table, "t_amt");
  bill.capitalText = RowText(table, "cnamt");
  bill.billState = RowInt(table, "billstate");
  bill.operatorName = RowText(table, "op_name");
  bill.printCount = RowInt(table, "printqty");
  return bill;
}

}  // namespace bills
